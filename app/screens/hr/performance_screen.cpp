/*
 * Reads the tenant's performance reviews, shows them as cards with a coloured figure and stars,
 * and records new ones through a dialog. Reading fills the shared row list, and rebuild then
 * redraws the whole column from that list and the loading flag. The button under the list starts a
 * chain: _add fetches staff names, _openDialog collects the input, _save stores it and _load reads
 * the list again. Several steps wait on the backend, so the screen and dialog are held through
 * QPointer and tested again after each wait. The free functions turn dates and ratings into text
 * and colour and touch no screen state.
 */
#include "app/screens/hr/performance_screen.h"
#include "app/screens/hr/hr_kit.h"

#include "app/app_state.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/hr/people_ui.h"
#include "app/screens/hr/schedule_kit.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace app {

namespace {

// The bright amber of filled stars.

QString performanceOneDecimal(double v)
{
    // Rounding comes before formatting, so the digit shown follows roundHalfAway and not the
    // formatter's own treatment of ties.
    return QString::number(roundHalfAway(v, 1), 'f', 1);
}

// Star k is filled when the rating reaches k, so there are no half stars: 3.5 fills three and
// leaves two muted.
QLabel* performanceStars(double rating, QWidget* parent)
{
    auto* l = new QLabel(parent);
    QString stars;
    // The first star stands at the start edge: on the right in Arabic.
    const bool rtl = appIsArabic();
    for (int i = 1; i <= 5; ++i) {
        // In Arabic the loop writes star 5 first and star 1 last. With a rating of 3 the string is
        // then two muted stars followed by three filled ones, which puts the filled ones at the
        // right edge.
        const int k = rtl ? 6 - i : i;
        stars += QStringLiteral("<span style='color:%1'>★</span>")
                     .arg((rating >= k ? colmera::warning : colmera::scheme().mutedText).name());
    }
    l->setTextFormat(Qt::RichText);
    l->setText(stars);
    l->setObjectName(QStringLiteral("stars"));
    return l;
}

} // namespace

QString performanceQuarterOf(const QDate& date)
{
    // Integer division groups the months in threes: March gives (3 - 1) / 3 = 0, so Q1, April
    // gives 3 / 3 = 1, so Q2, and December gives 11 / 3 = 3, so Q4.
    return QStringLiteral("Q%1 %2").arg((date.month() - 1) / 3 + 1).arg(date.year());
}

double performanceAverage(const Rows& rows)
{
    // Without this an empty list would divide zero by zero and the subtitle would print a NaN.
    if (rows.empty())
        return 0;
    double sum = 0;
    for (const Json& r : rows)
        sum += rowNumber(r, "rating");
    return sum / static_cast<double>(rows.size());
}

QColor performanceRatingColor(double rating)
{
    // The limits are tested on the unrounded rating, so 3.96 is printed as 4.0 and still gets the
    // amber colour. The tests must run from the highest limit down, as a 4 would also pass the
    // second one.
    if (rating >= 4)
        return colmera::success;
    if (rating >= 3)
        return colmera::warning;
    return colmera::danger;
}

QString performanceSubtitle(const Rows& rows)
{
    // The average covers just the rows passed in, which for the screen means the loaded ones.
    // Ratings of 4, 3.5 and 4 sum to 11.5, and 11.5 / 3 is shown as 3.8.
    return app::tr(QStringLiteral("Avg rating")) + QStringLiteral(": ") + performanceOneDecimal(performanceAverage(rows))
        + QStringLiteral(" / 5");
}

PerformanceScreen::PerformanceScreen(QWidget* parent)
    : HrRegisterScreen(QStringLiteral("PerformanceScreen"), parent)
{
    // Both calls belong in this constructor: during the base constructor the overrides of this
    // class could not be reached yet. The task from _load is not awaited, so the constructor
    // returns while the read is still under way.
    rebuild();
    _load();
}

void PerformanceScreen::refresh()
{
    // An empty screen ignores a refresh, but _save calls _load directly, so the first review
    // stored still appears.
    if (!_rows.empty())
        _load();
}

QCoro::Task<LoadOutcome> PerformanceScreen::_load()
{
    // The reading lambda captures nothing. It is a coroutine, and captures would live in the
    // lambda object and not in the coroutine frame, so they could be gone after the first wait.
    return loadRows(
        []() -> QCoro::Task<Rows> {
            // Sorting newest first before the limit makes the limit cut off the oldest reviews.
            // The employee's name and role arrive as a nested object, which rebuild reads through
            // the "employees" field.
            co_return rowsOf(co_await platform::backend::BackendClient::instance()
                    .from(QStringLiteral("performance_reviews"))
                    .select(QStringLiteral("id, rating, quarter, notes, employees(name, role)"))
                    .eq(QStringLiteral("tenant_id"), AppState::tenantId())
                    .order(QStringLiteral("created_at"), platform::backend::SortOrder::Descending)
                    .limit(50)
                    .execute());
        },
        QStringLiteral("Could not load performance reviews: "), {}, &failureOwnText);
}

void PerformanceScreen::rebuild()
{
    // The column is emptied and built anew on each call, so no widget pointer from an earlier
    // build may be kept across it.
    scheduleClear(_col);
    QPointer<PerformanceScreen> self(this);
    const colmera::Scheme& s = colmera::scheme();
    _col->addWidget(new AppTopBar(
        app::tr(QStringLiteral("Performance Reviews")), performanceSubtitle(_rows), nullptr, this));
    // Loading is tested before the rows, so a list still held from an earlier read is not drawn
    // while a new one is on its way.
    if (_loading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
    } else if (_rows.empty()) {
        auto* w = new QWidget(this);
        auto* c = new QVBoxLayout(w);
        // The equal stretches above and below keep the star and the text in the middle of the free
        // height.
        c->addStretch();
        auto* star = peopleText(QStringLiteral("☆"), 56, QFont::Normal, s.mutedText, w);
        star->setHAlign(Qt::AlignHCenter);
        c->addWidget(star);
        auto* t = peopleText(app::tr(QStringLiteral("No reviews yet")), 15, QFont::DemiBold, s.mutedText, w);
        t->setObjectName(QStringLiteral("emptyText"));
        t->setHAlign(Qt::AlignHCenter);
        c->addWidget(t);
        c->addStretch();
        _col->addWidget(w, 1);
    } else {
        auto* host = new QWidget;
        auto* list = new QVBoxLayout(host);
        list->setContentsMargins(16, 10, 16, 16);
        list->setSpacing(8);
        for (const Json& r : _rows) {
            const Json& emp = rowField(r, "employees");
            const QString name = rowText(emp, "name");
            const double rating = rowNumber(r, "rating");
            auto* w = new QWidget;
            w->setObjectName(QStringLiteral("reviewCard"));
            auto* col = new QVBoxLayout(w);
            col->setContentsMargins(4, 2, 4, 2);
            auto* row = new QHBoxLayout;
            row->setSpacing(10);
            // The name is trimmed for the initial only: " sara" gives "S", and a blank name gives
            // "?" so that the avatar is not left empty.
            const QString initial
                = name.trimmed().isEmpty() ? QStringLiteral("?") : name.trimmed().left(1).toUpper();
            auto* avatar = new QLabel(initial, w);
            avatar->setFixedSize(40, 40);
            avatar->setAlignment(Qt::AlignCenter);
            hrInitialLook(avatar, s.accentTint, scheduleInk(colmera::accent), 20);
            row->addWidget(avatar);
            auto* mid = new QVBoxLayout;
            mid->setSpacing(2);
            mid->addWidget(peopleText(name, 14, QFont::DemiBold, s.ink, w));
            // The role goes through translation, while the quarter is shown just as it was stored.
            mid->addWidget(peopleText(app::tr(rowText(emp, "role")) + QStringLiteral(" · ") + rowText(r, "quarter"), 12,
                QFont::Normal, s.mutedText, w));
            row->addLayout(mid, 1);
            auto* right = new QVBoxLayout;
            right->setSpacing(0);
            // The figure and the stars read the same rating but show it differently: 3.5 gives an
            // amber "3.5" above three filled stars.
            auto* figure = peopleText(performanceOneDecimal(rating), 20, QFont::Bold,
                scheduleInk(performanceRatingColor(rating)), w);
            figure->setObjectName(QStringLiteral("rating"));
            figure->setHAlign(Qt::AlignHCenter);
            right->addWidget(figure);
            right->addWidget(performanceStars(rating, w));
            row->addLayout(right);
            col->addLayout(row);
            // A review without notes gets no label, so its card stays at the height of the top
            // row.
            if (const QString notes = rowText(r, "notes"); !notes.isEmpty()) {
                auto* n = peopleText(notes, 12, QFont::Normal, s.secondaryText, w);
                n->setWrap(true);
                col->addWidget(n);
            }
            list->addWidget(peopleCard(w, nullptr));
        }
        list->addSpacing(64);
        list->addStretch();
        _col->addWidget(peopleScroll(host, this), 1);
    }
    // The button is added after the branches because the clearing above removed it too. This keeps
    // it available while loading and when there are no reviews.
    _col->addWidget(
        scheduleFab(app::tr(QStringLiteral("Add Review")), QStringLiteral("addReview"), this, [self] {
            if (self)
                self->_add();
        }));
}

QCoro::Task<QDialog*> PerformanceScreen::_add()
{
    // The screen can be closed while the staff names are being read, so this pointer and not
    // "this" is used after the wait.
    QPointer<PerformanceScreen> self(this);
    Rows employees;
    // A failed read is reported but does not end the method. The dialog still opens, with no
    // employees to choose, and _save then refuses because no employee is picked.
    try {
        Rows rows = co_await hrActiveStaffNames();
        employees = std::move(rows);
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (self)
            platform::ui::showSnackBar(
                self, failureLine(QStringLiteral("Could not load employees: "), why), colmera::danger);
    }
    if (!self)
        co_return nullptr;
    co_return self->_openDialog(employees);
}

QDialog* PerformanceScreen::_openDialog(const Rows& employees)
{
    const colmera::Scheme& s = colmera::scheme();
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("addReviewDialog"));
    // The dialog deletes itself once closed, which is why the click handler and _save hold it
    // through a QPointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(app::tr(QStringLiteral("Add Review")));
    dialog->setMinimumWidth(380);
    auto* col = new QVBoxLayout(dialog);
    col->setContentsMargins(20, 16, 20, 16);
    col->setSpacing(8);
    col->addWidget(peopleText(app::tr(QStringLiteral("Add Review")), 18, QFont::Bold, s.ink, dialog));
    col->addWidget(peopleText(app::tr(QStringLiteral("Employee")), 12, QFont::DemiBold, s.mutedText, dialog));
    auto* employee = new QComboBox(dialog);
    employee->setObjectName(QStringLiteral("employee"));
    // The id travels as item data beside the visible name, so two employees with the same name
    // remain distinct.
    for (const Json& e : employees)
        employee->addItem(rowText(e, "name"), rowText(e, "id"));
    // Adding the first item to an empty combo box selects it. Clearing the selection forces a
    // deliberate choice, and an untouched box yields an empty id, which _save refuses.
    employee->setCurrentIndex(-1);
    col->addWidget(employee);
    // The quarter the device's date falls in, as a reviewer most often means it.
    QLineEdit* quarter = peopleField(app::tr(QStringLiteral("Quarter")),
        performanceQuarterOf(platform::clock().nowLocal().date()), dialog, col);
    quarter->setObjectName(QStringLiteral("quarter"));
    auto* ratingRow = new QHBoxLayout;
    ratingRow->addWidget(peopleText(app::tr(QStringLiteral("Rating: ")), 13, QFont::Normal, s.ink, dialog));
    auto* slider = new QSlider(Qt::Horizontal, dialog);
    slider->setObjectName(QStringLiteral("rating"));
    slider->setRange(2, 10); // halves of a point: 1.0 .. 5.0 in steps of 0.5
    // Qt's default page step of 10 would cross the whole range of 8 in one jump, so a page step
    // here is half a point.
    slider->setPageStep(1);
    // The middle position 6 stands for 3.0. It is set before the signal is connected, so the label
    // below has to start with the matching text.
    slider->setValue(6);
    ratingRow->addWidget(slider, 1);
    auto* value = peopleText(QStringLiteral("3.0"), 14, QFont::Bold, s.ink, dialog);
    value->setObjectName(QStringLiteral("ratingValue"));
    ratingRow->addWidget(value);
    col->addLayout(ratingRow);
    // Dividing by 2.0 and not 2 keeps the half: position 7 shows 3.5, where integer division would
    // show 3.0.
    connect(slider, &QSlider::valueChanged, value,
        [value](int v) { value->setText(QString::number(v / 2.0, 'f', 1)); });
    col->addWidget(peopleText(app::tr(QStringLiteral("Notes")), 12, QFont::DemiBold, s.mutedText, dialog));
    auto* notes = new QPlainTextEdit(dialog);
    notes->setObjectName(QStringLiteral("notes"));
    notes->setFixedHeight(60);
    col->addWidget(notes);
    QPushButton* save = hrDialogSaveRow(dialog, col);
    QPointer<PerformanceScreen> self(this);
    QPointer<QDialog> guard(dialog);
    // The captured field pointers are children of the dialog, so they are valid exactly as long as
    // the guard is not null. The values are read at the click, not earlier.
    connect(save, &QPushButton::clicked, dialog, [self, guard, employee, quarter, slider, notes] {
        if (!self || !guard)
            return;
        PerformanceDraft d;
        d.employeeId = employee->currentData().toString();
        d.quarter = quarter->text();
        d.rating = slider->value() / 2.0;
        d.notes = notes->toPlainText();
        self->_save(d, guard);
    });
    // Unlike exec, open returns at once, so the caller gets the dialog while it is still on
    // screen.
    dialog->open();
    return dialog;
}

// The draft and the dialog pointer are taken by value because the click handler's own copies end
// as soon as this coroutine first waits.
QCoro::Task<bool> PerformanceScreen::_save(PerformanceDraft draft, QPointer<QDialog> dialog)
{
    if (draft.employeeId.isEmpty() || _saving)
        co_return false;
    QPointer<PerformanceScreen> self(this);
    // The button is found by its object name. If none is found the save goes ahead, and the flag
    // alone keeps out a second one.
    QPushButton* save = dialog ? dialog->findChild<QPushButton*>(QStringLiteral("save")) : nullptr;
    QPointer<QPushButton> saveGuard(save);
    // Set before the first wait, so a second click handled in the meantime already sees it.
    _saving = true;
    if (saveGuard)
        saveGuard->setEnabled(false);
    try {
        Json row;
        row["tenant_id"] = platform::toUtf8(AppState::tenantId());
        row["employee_id"] = platform::toUtf8(draft.employeeId);
        row["quarter"] = platform::toUtf8(draft.quarter);
        row["rating"] = draft.rating;
        row["notes"] = platform::toUtf8(draft.notes);
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("performance_reviews"))
            .insert(std::move(row))
            .execute();
        // The flag is dropped before the dialog closes and the list is read again, so another
        // review can be saved during that read.
        if (self)
            self->_saving = false;
        if (dialog)
            dialog->accept();
        // This read is awaited, so true is returned only after the list has been read again.
        if (self)
            co_await self->_load();
        co_return true;
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (self)
            self->_saving = false;
        // After a failure the dialog stays open with its input, and enabling the button lets the
        // user try again.
        if (saveGuard)
            saveGuard->setEnabled(true);
        // The message is shown on the dialog, which is in front of the screen. If the dialog has
        // been closed, the failure is told only by the returned false.
        if (dialog)
            platform::ui::showSnackBar(
                dialog, failureLine(QStringLiteral("Could not save review: "), why), colmera::danger);
        co_return false;
    }
}

QUILLORA_REGISTER_SCREEN(PerformanceScreen)

} // namespace app
