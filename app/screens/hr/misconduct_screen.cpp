/*
 * Lists misconduct cases as cards under a status filter, lets a pending case be resolved or
 * escalated, and files new reports from a sheet. rebuild() redraws everything from _rows, _filter,
 * _loading and _busy. Loading, deciding and adding go through loadCases, decideCase and
 * addFromSheet, to which this code supplies the table, the columns and the messages. A new report
 * is stored as pending, and that status is what gives its card the two decision buttons.
 */
#include "app/screens/hr/misconduct_screen.h"
#include "app/screens/hr/hr_kit.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/hr/hr_cases_ui.h"
#include "app/screens/hr/people_ui.h"
#include "app/screens/hr/schedule_kit.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/values.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/core/utf8.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/format.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

// The caption is translated but the object name keeps the label as given, so a lookup by name
// works in any language.
QPushButton* misconductChip(const QString& label, bool on, QWidget* parent)
{
    const colmera::Scheme& s = colmera::scheme();
    auto* c = new QPushButton(app::tr(label), parent);
    c->setObjectName(QStringLiteral("filter:") + label);
    c->setCursor(Qt::PointingHandCursor);
    hrChoiceChipLook(c, on, s.raised, s.mutedText, 14, QStringLiteral("padding:5px 14px;font-weight:600;"));
    return c;
}

} // namespace

// A function-local static: built on the first call and kept, so the returned reference stays
// valid. The entries are plain English, and the cards translate a row's type when they show it.
const QStringList& kMisconductTypes()
{
    static const QStringList types { QStringLiteral("Late Arrival"), QStringLiteral("No Show"),
        QStringLiteral("Uniform Violation"), QStringLiteral("Insubordination"), QStringLiteral("Theft"),
        QStringLiteral("Fighting"), QStringLiteral("Policy Violation"), QStringLiteral("Other") };
    return types;
}

const QStringList& kMisconductFilters()
{
    // These words are both the chip labels and the values _filter is compared with, so a changed
    // spelling here has to be changed wherever a filter is set.
    static const QStringList f { QStringLiteral("All"), QStringLiteral("Pending"), QStringLiteral("Resolved"),
        QStringLiteral("Escalated") };
    return f;
}

Rows misconductFiltered(const Rows& rows, const QString& filter)
{
    return hrRowsByStatus(rows, filter);
}

int misconductPendingCount(const Rows& rows)
{
    // Counts over the rows it is given. rebuild() passes all loaded rows and not the filtered
    // ones, so the number in the top bar stays the same when the filter changes: pending, pending,
    // resolved gives 2 under each chip.
    int n = 0;
    for (const Json& r : rows)
        n += rowText(r, "status") == QLatin1String("pending") ? 1 : 0;
    return n;
}

QColor misconductStatusColor(const QString& status)
{
    if (status == QLatin1String("pending"))
        return colmera::warning;
    if (status == QLatin1String("resolved"))
        return colmera::success;
    // Reached by "escalated" and by any status not named above.
    return colmera::danger;
}

MisconductScreen::MisconductScreen(QWidget* parent)
    : HrCaseScreen(QStringLiteral("MisconductScreen"), parent)
{
    // Draws the screen once before the load is started, so it is not blank while the answer is
    // awaited.
    rebuild();
    _load();
}

QCoro::Task<LoadOutcome> MisconductScreen::_load()
{
    // The column list has to cover what the cards and _updateStatus() read from a row. Leaving out
    // status, for instance, would make each case look pending, because rebuild() treats an empty
    // status that way.
    return loadCases(QStringLiteral("misconducts"),
        QStringLiteral("id, type, status, description, created_at, employees(name, role)"),
        QStringLiteral("created_at"),
        QStringLiteral("Could not load misconduct records: "));
}

// Rebuilds the column from nothing: top bar, filter chips, then loading widget, empty state or
// cards, and the report button at the end. Unlike the middle part, the report button is added in
// all three cases.
void MisconductScreen::rebuild()
{
    casesClear(_col);
    QPointer<MisconductScreen> self(this);
    const colmera::Scheme& s = colmera::scheme();
    _col->addWidget(new AppTopBar(app::tr(QStringLiteral("Misconducts")),
        QString::number(misconductPendingCount(_rows)) + QLatin1Char(' ') + app::tr(QStringLiteral("pending")), nullptr, this));
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("filterStrip"));
    auto* chips = new QHBoxLayout(strip);
    chips->setContentsMargins(16, 8, 16, 8);
    chips->setSpacing(8);
    for (const QString& f : kMisconductFilters()) {
        QPushButton* c = misconductChip(f, f == _filter, strip);
        hrFilterOnClick(c, this, f);
        chips->addWidget(c);
    }
    chips->addStretch();
    _col->addWidget(strip);
    const Rows shown = misconductFiltered(_rows, _filter);
    // One handler for both ways into the sheet, the "Report First" link and the floating button.
    // It checks the QPointer because a click may come long after this method has returned.
    auto report = [self] {
        if (self)
            self->_addMisconduct();
    };
    if (_loading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
    } else if (shown.empty()) {
        auto* w = new QWidget(this);
        w->setObjectName(QStringLiteral("emptyState"));
        auto* col = new QVBoxLayout(w);
        // This stretch and the one at the end share the spare height, which centres the content
        // vertically.
        col->addStretch();
        col->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::Warning, s.mutedText, 64, w), 0,
            Qt::AlignHCenter);
        auto* t = peopleText(
            app::tr(QStringLiteral("No misconducts recorded")), 15, QFont::DemiBold, s.mutedText, w);
        t->setHAlign(Qt::AlignHCenter);
        col->addWidget(t);
        auto* first = new QPushButton(app::tr(QStringLiteral("Report First")), w);
        first->setObjectName(QStringLiteral("reportFirst"));
        first->setFlat(true);
        hrLinkLook(first, s.accent, 600);
        connect(first, &QPushButton::clicked, w, report);
        col->addWidget(first, 0, Qt::AlignHCenter);
        col->addStretch();
        _col->addWidget(w, 1);
    } else {
        QWidget* host = nullptr;
        QVBoxLayout* list = hrListColumn(&host, 10);
        for (const Json& r : shown) {
            // A row without a status is treated as pending, so it gets that badge, that colour and
            // the decision buttons.
            const QString stored = rowText(r, "status");
            const QString status = stored.isEmpty() ? QStringLiteral("pending") : stored;
            const QColor c = misconductStatusColor(status);
            const HrCaseCard card = hrCaseCard(r);
            QWidget* body = card.body;
            QVBoxLayout* col = card.col;
            card.head->addWidget(casesBadge(status, c, body));
            col->addWidget(peopleText(card.role + QStringLiteral(" · ") + app::tr(rowText(r, "type")), 12,
                QFont::Normal, s.mutedText, body));
            col->addWidget(peopleText(rowText(r, "description"), 13, QFont::Normal, s.secondaryText, body));
            // The first ten characters of a timestamp such as 2025-03-10T08:15:00 are its date,
            // 2025-03-10.
            col->addWidget(peopleText(rowText(r, "created_at").left(10), 12, QFont::Normal, s.mutedText, body));
            // Resolved and escalated cases get no buttons, so a decision cannot be changed from
            // this list.
            if (status == QLatin1String("pending")) {
                hrDecisionRow(col, body, 8, _busy,
                    { { app::tr(QStringLiteral("Resolve")), colmera::success, false,
                          QStringLiteral("resolve"), QStringLiteral("resolved") },
                        { app::tr(QStringLiteral("Escalate")), colmera::danger, false,
                            QStringLiteral("escalate"), QStringLiteral("escalated") } },
                    [self, r](const QString& to) {
                        // The argument is the stored word of the pressed button, "resolved" or
                        // "escalated", not its translated caption. The row was captured as a copy
                        // and still carries the status it was drawn with.
                        if (self)
                            self->_updateStatus(r, to);
                    });
            }
            list->addWidget(peopleCard(body, host, {}, c));
        }
        list->addStretch();
        _col->addWidget(peopleScroll(host, this), 1);
    }
    _col->addWidget(scheduleFab(app::tr(QStringLiteral("Report")), QStringLiteral("report"), this, report));
}

QCoro::Task<bool> MisconductScreen::_updateStatus(Json row, QString status)
{
    Json values;
    values["status"] = platform::toUtf8(status);
    // The status the user saw is sent along with the new one. casesDecide returns a number, and
    // zero counts as not decided, which is the case the "already decided" text is for. All three
    // captures are copies, as the lambda's work may still be running after the card is gone.
    const QString id = rowText(row, "id");
    const QString seen = rowText(row, "status");
    return decideCase(
        [id, seen, values]() -> QCoro::Task<bool> {
            co_return co_await casesDecide(QStringLiteral("misconducts"), id, seen, values) > 0;
        },
        app::tr(QStringLiteral("This case was already decided")), QStringLiteral("Could not update: "));
}

// Opens the report sheet. hrCaseSheet supplies the frame with the employee and type pickers; the
// description and the submit button are added below them.
platform::ui::BottomSheet* MisconductScreen::_addMisconduct()
{
    const HrCaseSheet form = hrCaseSheet(this, QStringLiteral("reportSheet"),
        app::tr(QStringLiteral("Report Misconduct")), _employees, true, kMisconductTypes());
    // The widgets are taken out of form into plain pointers because form is a local, while the
    // click handler runs after this function has returned.
    auto* sheet = form.sheet;
    QVBoxLayout* col = form.col;
    QWidget* body = form.body;
    QComboBox* picker = form.picker;
    QComboBox* type = form.type;
    auto* description = new QPlainTextEdit(body);
    description->setObjectName(QStringLiteral("description"));
    description->setPlaceholderText(app::tr(QStringLiteral("Describe the incident…")));
    description->setFixedHeight(80);
    col->addWidget(description);
    auto* submit = casesButton(app::tr(QStringLiteral("Submit")), colmera::accent, true, body);
    submit->setObjectName(QStringLiteral("submit"));
    submit->setMinimumHeight(46);
    col->addWidget(submit);
    QPointer<MisconductScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    // Input is read at the click, not when the sheet is built. The type comes from the entry's
    // data instead of its visible text.
    connect(submit, &QPushButton::clicked, sheet, [self, guard, picker, type, description] {
        if (self && guard)
            self->_submit(casesPickedId(picker), type->currentData().toString(), description->toPlainText(), guard);
    });
    sheet->open();
    return sheet;
}

QCoro::Task<bool> MisconductScreen::_submit(
    QString employeeId, QString type, QString description, QPointer<platform::ui::BottomSheet> sheet)
{
    // Without an employee or a description, or while _busy is set, nothing is sent and no message
    // appears; the sheet stays as it is.
    if (employeeId.isEmpty() || description.isEmpty() || _busy)
        co_return false;
    // The same four columns the CCTV review writes.
    Json row;
    row["employee_id"] = platform::toUtf8(employeeId);
    row["type"] = platform::toUtf8(type);
    row["description"] = platform::toUtf8(description.trimmed());
    row["status"] = "pending";
    // addFromSheet gets the address of _busy, the same flag that rebuild() hands to the decision
    // buttons and that the check above reads.
    co_return co_await addFromSheet(QStringLiteral("misconducts"), std::move(row), sheet, &_busy,
        QStringLiteral("Could not submit: "), true);
}

QUILLORA_REGISTER_SCREEN(MisconductScreen)

} // namespace app
