/*
 * Draws leave requests as cards under a status filter and lets the user decide them, file a new
 * one or edit the yearly entitlements. rebuild() redraws the whole screen from the members, so a
 * handler changes a member first and then calls it. _load() replaces employees, requests and
 * entitlements together, and a decision that returns an outcome ends with such a reload. Both
 * sheets pick the person through LeaveEmployeePicker and share _submitting, so a second sheet
 * write is turned away while one runs. Waiting code keeps the screen in a QPointer, since it may
 * be destroyed meanwhile.
 */
#include "app/screens/hr/leave_screen.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/screen_scaffold.h"

#include "app/core/widgets/number_field.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/hr/hr_kit.h"
#include "app/screens/hr/people_ui.h"
#include "app/screens/hr/schedule_kit.h"
#include "app/theme/area_colors.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/status_chip.h"
#include "platform/clock/clock.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace app {

namespace {

// Maps the stored lower-case status to the colour of the card and its status pill. Anything that
// is not one of the three named words, "pending" and an unknown status included, falls through to
// the warning colour.
QColor leaveStatusColor(const QString& status)
{
    if (status == QLatin1String("approved"))
        return colmera::success;
    if (status == QLatin1String("rejected"))
        return colmera::danger;
    if (status == QLatin1String("cancelled"))
        return colmera::mutedText;
    return colmera::warning;
}

// The date picker's range: two years back to four ahead of the business year.
std::pair<QDate, QDate> leavePickerRange()
{
    // The year comes from the business date, not the machine's own calendar. With a business year
    // of 2025 the pair is 2023-01-01 and 2029-01-01.
    const int year = cairoBusinessDateOf(platform::clock().nowUtc()).year();
    return { QDate(year - 2, 1, 1), QDate(year + 4, 1, 1) };
}

QPushButton* leaveTextButton(const QString& label, const QColor& color, QWidget* parent)
{
    auto* b = new QPushButton(label, parent);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedHeight(32);
    hrTextButtonLook(
        b, color, QStringLiteral("padding:0 10px;min-height:30px;max-height:30px;background:transparent;"));
    return b;
}

// The employee choice of both leave sheets: a search with the first six matches, or
// the chosen name with "Change".
class LeaveEmployeePicker : public QWidget {
public:
    // _col and _hint must be set before redraw(), which fills the column and uses the hint as the
    // search placeholder. The employees are taken by value, so a picker in an open sheet keeps its
    // list even when the screen reloads its own.
    LeaveEmployeePicker(Rows employees, const QString& hint, QWidget* parent)
        : QWidget(parent)
        , _employees(std::move(employees))
    {
        setObjectName(QStringLiteral("employeePicker"));
        _col = new QVBoxLayout(this);
        _col->setContentsMargins(0, 0, 0, 0);
        _col->setSpacing(4);
        _hint = hint;
        redraw();
    }
    // The owner's hook, run after each choice and also when the choice is cleared, so a listener
    // has to handle an empty chosenId(). It holds one listener: assigning again replaces the
    // former one.
    std::function<void()> onChanged;
    const QString& chosenId() const { return _id; }
    const QString& chosenName() const { return _name; }
    // Both strings are copied into the members before redraw(), because the references may belong
    // to the click handler of a match button that redraw() takes out. The hook runs last, so it
    // sees the new id and the new look.
    void choose(const QString& id, const QString& name)
    {
        _id = id;
        _name = name;
        redraw();
        if (onChanged)
            onChanged();
    }

private:
    // Shows one of two states, picked by _id: the chosen name, or the search with its matches.
    // _search is a member and not a local, so after "Change" the search field comes back with the
    // text typed before.
    void redraw()
    {
        scheduleClear(_col);
        const colmera::Scheme& s = colmera::scheme();
        if (!_id.isEmpty()) {
            auto* box = new QWidget(this);
            box->setObjectName(QStringLiteral("chosenEmployee"));
            hrBandLook(box, s.raised, 10);
            auto* row = new QHBoxLayout(box);
            row->setContentsMargins(12, 6, 6, 6);
            row->addWidget(peopleText(_name, 14, QFont::DemiBold, s.ink, box), 1);
            auto* change = leaveTextButton(trFor(u"LeaveScreen", QStringLiteral("Change")), colmera::accentInk(), box);
            change->setObjectName(QStringLiteral("change"));
            // Choosing an empty id is how a choice is undone: redraw() then takes the search
            // branch, and onChanged tells the sheet that nobody is chosen.
            connect(change, &QPushButton::clicked, this, [this] { choose({}, {}); });
            row->addWidget(change);
            _col->addWidget(box);
            return;
        }
        auto* search = new QLineEdit(_search, this);
        search->setObjectName(QStringLiteral("employeeSearch"));
        search->setPlaceholderText(_hint);
        search->setMinimumHeight(36);
        _col->addWidget(search);
        auto* matches = new QWidget(this);
        auto* mcol = new QVBoxLayout(matches);
        mcol->setContentsMargins(0, 0, 0, 0);
        mcol->setSpacing(2);
        _col->addWidget(matches);
        // Refills the matches alone and leaves the search field in place, so typing does not lose
        // focus or cursor position. The lambda is copied into the textChanged connection and
        // therefore captures pointers by value, not references to locals of redraw().
        auto fill = [this, mcol, matches] {
            scheduleClear(mcol);
            const QString q = _search.toLower();
            int shown = 0;
            for (const Json& e : _employees) {
                if (shown >= 6)
                    break;
                const QString name = rowText(e, "name");
                // Case is ignored by lowering both sides. An empty search is contained in every
                // name, so an untouched field lists the first six employees in their loaded order.
                if (!name.toLower().contains(q))
                    continue;
                ++shown;
                auto* b = new QPushButton(matches);
                b->setObjectName(QStringLiteral("match"));
                b->setFlat(true);
                b->setCursor(Qt::PointingHandCursor);
                const QString role = app::tr(rowText(e, "role"));
                b->setFixedHeight(30);
                paintBareButton(b);
                auto* inner = new QHBoxLayout(b);
                inner->setContentsMargins(8, 0, 8, 0);
                // A right-to-left mark first keeps the name before the role in Arabic.
                const QString mark = b->layoutDirection() == Qt::RightToLeft ? QString(QChar(0x200F)) : QString();
                auto* label = new QLabel(mark + (role.isEmpty() ? name : name + QStringLiteral("  ·  ") + role), b);
                label->setTextFormat(Qt::PlainText);
                // The label lies on top of the button and would otherwise take the mouse events;
                // passing them through lets a click on the text reach the button.
                label->setAttribute(Qt::WA_TransparentForMouseEvents);
                // A name in Latin letters would turn a leading alignment left in Arabic: the
                // side follows the layout, not the text.
                label->setAlignment((b->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft)
                    | Qt::AlignAbsolute | Qt::AlignVCenter);
                hrLinkLook(label, colmera::scheme().ink, 600);
                inner->addWidget(label);
                const QString id = rowText(e, "id");
                // Id and name are captured as copies, so the handler does not depend on the row
                // the loop was visiting.
                connect(b, &QPushButton::clicked, this, [this, id, name] { choose(id, name); });
                mcol->addWidget(b);
            }
        };
        fill();
        connect(search, &QLineEdit::textChanged, this, [this, fill](const QString& t) {
            _search = t;
            fill();
        });
    }

    Rows _employees;
    QString _hint;
    QString _search;
    QString _id, _name;
    QVBoxLayout* _col = nullptr;
};

// Adds a caption and a date button to the given column. "Pick" is the starting text; the sheet's
// refresh step later replaces it with the chosen date.
QPushButton* leaveDateBtn(const QString& label, QWidget* parent, QVBoxLayout* col)
{
    col->addWidget(peopleText(label, 12, QFont::DemiBold, colmera::scheme().mutedText, parent));
    auto* b = new QPushButton(app::tr(QStringLiteral("Pick")), parent);
    b->setObjectName(QStringLiteral("date:") + label);
    b->setFixedHeight(38);
    hrPillButtonLook(b, colmera::scheme().raised, colmera::scheme().ink, 10,
        QStringLiteral("padding:0 10px;min-height:36px;max-height:36px;"));
    col->addWidget(b);
    return b;
}

} // namespace

LeaveScreen::LeaveScreen(QWidget* parent)
    : QWidget(parent)
{
    // The column has to exist before rebuild() fills it. _loading starts as true, so this first
    // rebuild() shows the loading widget and _load() then fetches the data. The returned task is
    // dropped on purpose: a QCoro task starts at once and runs on without its handle.
    _col = hrScreenColumn(this, QStringLiteral("LeaveScreen"), [this] { _load(); });
    rebuild();
    _load();
}

// Switching the filter fetches nothing: rebuild() picks the matching rows out of the requests
// already held.
void LeaveScreen::setFilter(const QString& f)
{
    _filter = f;
    rebuild();
}

QCoro::Task<LoadOutcome> LeaveScreen::_load()
{
    // runSettled gets the loading flag, the redraw method, the text for a failure and the loader;
    // the last lambda stores the result. It moves all three lists in one go, so the cards and the
    // balances come from the same load.
    return _loads.runSettled(this, &LeaveScreen::_loading, &LeaveScreen::rebuild,
        QStringLiteral("Could not load leave: "), loadLeaveData, [](LeaveScreen& s, LeaveData data) {
            s._employees = std::move(data.employees);
            s._requests = std::move(data.requests);
            s._entitlements = std::move(data.entitlements);
        });
}

// The request and the status are taken by value because a coroutine goes on after its caller has
// returned; references to a card's row could dangle after the first wait.
QCoro::Task<bool> LeaveScreen::_decide(Json request, QString status)
{
    const QString id = rowText(request, "id");
    if (id.isEmpty() || _deciding.contains(id))
        co_return false;
    // The id goes into _deciding before rebuild(), so the card is redrawn with its buttons
    // disabled before the write starts. Each path below that still has a screen takes the id out
    // again; a path that forgot to would leave the request locked.
    QPointer<LeaveScreen> self(this);
    _deciding.insert(id);
    rebuild();
    // A copy, since a reload during the wait may replace _entitlements while decideLeave still
    // works with the rows it was given.
    const Rows entitlements = _entitlements;
    try {
        const LeaveDecisionOutcome outcome = co_await decideLeave(request, status, entitlements);
        // With the screen gone no member may be touched, but the caller still learns whether the
        // decision was written.
        if (!self)
            co_return outcome == LeaveDecisionOutcome::Decided;
        self->_deciding.remove(id);
        if (outcome == LeaveDecisionOutcome::AlreadyDecided)
            platform::ui::showSnackBar(self,
                app::tr(QStringLiteral("This request was already decided; the list is refreshed")),
                colmera::warning);
        else if (outcome == LeaveDecisionOutcome::BalanceChanged)
            platform::ui::showSnackBar(self,
                app::tr(QStringLiteral("This employee's leave balance changed meanwhile; the list is refreshed")),
                colmera::warning);
        // The reload follows all outcomes, not just a written decision: after AlreadyDecided or
        // BalanceChanged the rows held here are known to be out of date.
        co_await self->_load();
        co_return outcome == LeaveDecisionOutcome::Decided;
    } catch (const LeaveRefused& refused) {
        // A refusal carries its own message, which is translated and shown as it is. No reload is
        // awaited in this handler, so rebuild() has to be called to enable the buttons again.
        if (self) {
            self->_deciding.remove(id);
            self->rebuild();
            platform::ui::showSnackBar(self, app::tr(QString::fromUtf8(refused.what())), colmera::danger);
        }
        co_return false;
    } catch (...) {
        // The reason is read first, while the exception is still being handled;
        // std::current_exception() gives a null pointer outside a handler.
        const QString why = friendlyError(std::current_exception());
        if (self) {
            self->_deciding.remove(id);
            self->rebuild();
            platform::ui::showSnackBar(
                self, failureLine(QStringLiteral("Could not update leave: "), why), colmera::danger);
        }
        co_return false;
    }
}

// Clears the column and builds it anew: top bar, filter band, then the loading widget, the empty
// text or the cards, and last the button for a new request. Nothing is patched in place, so state
// that must survive a redraw belongs in a member.
void LeaveScreen::rebuild()
{
    scheduleClear(_col);
    QPointer<LeaveScreen> self(this);
    const colmera::Scheme& s = colmera::scheme();
    _col->addWidget(new AppTopBar(
        app::tr(QStringLiteral("Leave")), app::tr(QStringLiteral("Requests & balances")), nullptr, this));

    // Status chips and the entitlements button.
    auto* band = new QWidget(this);
    auto* chips = new QHBoxLayout(band);
    chips->setContentsMargins(16, 10, 16, 6);
    chips->setSpacing(8);
    static const std::pair<const char*, const char*> kChips[] = { { "pending", "Pending" },
        { "approved", "Approved" }, { "rejected", "Rejected" }, { "all", "All" } };
    for (const auto& [key, label] : kChips) {
        // The key, such as "pending", is what _filter is compared with and set to; the label is
        // for display and gets translated. Mixing them up would break the filter in another
        // language.
        const QString k = QString::fromLatin1(key);
        auto* chip = new QPushButton(app::tr(QString::fromLatin1(label)), band);
        chip->setObjectName(QStringLiteral("chip:") + k);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFixedHeight(32);
        const bool on = _filter == k;
        hrChoiceChipLook(chip, on, s.raised, s.mutedText, 14,
            QStringLiteral("padding:0 14px;min-height:30px;max-height:30px;font-weight:600;"));
        connect(chip, &QPushButton::clicked, this, [self, k] {
            if (self)
                self->setFilter(k);
        });
        chips->addWidget(chip);
    }
    chips->addStretch();
    auto* ent = peopleToolButton(
        platform::ui::Glyph::Calendar, app::tr(QStringLiteral("Entitlements")), band, [self] {
            if (self)
                self->_editBalances();
        });
    ent->setObjectName(QStringLiteral("entitlements"));
    chips->addWidget(ent);
    _col->addWidget(band);

    // Returning here also leaves out the new-request button, so that button cannot open its sheet
    // while _loading is set.
    if (_loading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
        return;
    }
    const Rows rows = _filtered();
    if (rows.empty()) {
        _col->addWidget(peopleCentred(app::tr(QStringLiteral("No leave requests")), this), 1);
    } else {
        auto* host = new QWidget;
        auto* list = new QVBoxLayout(host);
        list->setContentsMargins(16, 6, 16, 16);
        list->setSpacing(8);
        auto* scroll = static_cast<QScrollArea*>(peopleScroll(host, this));
        // The card builder captures by value and fetches the scheme again instead of using the
        // outer s, so it does not rely on locals of rebuild() if it is called after that method
        // has returned.
        feedRowsAsSeen(scroll, list, rows, [this, self, host](const Json& r) -> QWidget* {
            const colmera::Scheme& s = colmera::scheme();
            const QString status = leaveStatusOf(r);
            const QColor sc = leaveStatusColor(status);
            auto* w = new QWidget;
            auto* col = new QVBoxLayout(w);
            col->setContentsMargins(4, 4, 4, 4);
            col->setSpacing(4);
            auto* top = new QHBoxLayout;
            auto* left = new QVBoxLayout;
            left->addWidget(peopleText(rowText(rowField(r, "employees"), "name"), 15, QFont::Bold, s.ink, w));
            left->addWidget(peopleText(app::tr(rowText(r, "leave_type")) + QStringLiteral(" · ")
                    + scheduleLtr(rowText(r, "from_date") + QStringLiteral(" → ") + rowText(r, "to_date")),
                12, QFont::Normal, s.mutedText, w));
            top->addLayout(left, 1);
            auto* right = new QVBoxLayout;
            // Rounding comes before the cast because a bare cast to qint64 cuts the fraction off:
            // 2.9 days would show as 2.
            auto* days = peopleText(
                fmtDaysShort(qint64(roundHalfAway(rowNumber(r, "days")))), 16, QFont::Bold, s.ink, w);
            days->setObjectName(QStringLiteral("days"));
            right->addWidget(days, 0, Qt::AlignRight);
            const bool paid = rowFlag(r, "paid");
            right->addWidget(schedulePill(app::tr(paid ? QStringLiteral("PAID") : QStringLiteral("UNPAID")),
                                 paid ? colmera::success : colmera::alertRed.current(), w),
                0, Qt::AlignRight);
            top->addLayout(right);
            col->addLayout(top);
            const QString notes = rowText(r, "notes");
            if (!notes.trimmed().isEmpty())
                col->addWidget(peopleText(notes, 12, QFont::Normal, s.mutedText, w));
            auto* bottom = new QHBoxLayout;
            bottom->addWidget(schedulePill(statusText(status).toUpper(), sc, w), 0, Qt::AlignVCenter);
            bottom->addStretch();
            // Read once, when the card is built. _decide() redraws the screen after changing
            // _deciding, which is what keeps the buttons in step with it.
            const bool busy = _deciding.contains(rowText(r, "id"));
            // Capturing by reference is fine for this helper, as it is called just below while the
            // card is being built. The click handler it connects runs much later and so takes its
            // own copies of the row and the target status.
            auto decideBtn = [&](QPushButton* b, const QString& to) {
                b->setEnabled(!busy);
                connect(b, &QPushButton::clicked, this, [self, r, to] {
                    if (self)
                        self->_decide(r, to);
                });
                bottom->addWidget(b);
            };
            if (status == QLatin1String("pending")) {
                auto* reject
                    = leaveTextButton(app::tr(QStringLiteral("Reject")), colmera::alertRed.current(), w);
                reject->setObjectName(QStringLiteral("reject"));
                decideBtn(reject, QStringLiteral("rejected"));
                auto* approve = scheduleAccentButton(app::tr(QStringLiteral("Approve")), w, colmera::success);
                approve->setObjectName(QStringLiteral("approve"));
                decideBtn(approve, QStringLiteral("approved"));
            } else {
                auto* cancel = leaveTextButton(app::tr(QStringLiteral("Cancel")), s.mutedText, w);
                cancel->setObjectName(QStringLiteral("cancel"));
                decideBtn(cancel, QStringLiteral("cancelled"));
            }
            col->addLayout(bottom);
            QWidget* card = peopleCard(w, host, {}, sc);
            card->setObjectName(QStringLiteral("leaveCard"));
            return card;
        });
        list->addStretch();
        _col->addWidget(scroll, 1);
    }
    _col->addWidget(scheduleFab(app::tr(QStringLiteral("Leave")), QStringLiteral("newLeave"), this, [self] {
        if (self)
            self->_newRequest();
    }));
}

// Builds the sheet, wires it and opens it. The employee list is fixed when the sheet opens,
// whereas the balance line reads the screen's current entitlements each time it is refreshed.
platform::ui::BottomSheet* LeaveScreen::_newRequest()
{
    QVBoxLayout* col = nullptr;
    QWidget* body = nullptr;
    auto* sheet = scheduleSheet(
        this, QStringLiteral("newLeaveSheet"), app::tr(QStringLiteral("New leave request")), &col, &body);
    const colmera::Scheme& s = colmera::scheme();
    struct State {
        QString type = QStringLiteral("Annual");
        QDate from, to;
    };
    // Shared, because the handlers below outlive this function and must all see the same type and
    // dates; a captured copy would give each its own.
    auto st = std::make_shared<State>();

    col->addWidget(peopleText(app::tr(QStringLiteral("Employee")), 12, QFont::DemiBold, s.mutedText, body));
    auto* picker = new LeaveEmployeePicker(_employees, app::tr(QStringLiteral("Search name...")), body);
    col->addWidget(picker);

    col->addWidget(peopleText(app::tr(QStringLiteral("Type")), 12, QFont::DemiBold, s.mutedText, body));
    auto* typeRow = new QHBoxLayout;
    typeRow->setSpacing(6);
    // A button group is exclusive by default, so checking one type unchecks the one before. The
    // chip that matches the starting type, "Annual", is checked when it is created.
    auto* group = new QButtonGroup(body);
    QList<QPushButton*> typeChips;
    for (const QString& t : kLeaveTypes()) {
        auto* c = new QPushButton(app::tr(t), body);
        c->setObjectName(QStringLiteral("type:") + t);
        // The untranslated type is kept as a property because the caption is translated; the click
        // handler reads the property and so stores the same word in any language.
        c->setProperty("leaveType", t);
        c->setCheckable(true);
        c->setFixedHeight(28);
        c->setChecked(t == st->type);
        hrCheckChipLook(c, s.raised, s.mutedText, QColor(), 12,
            QStringLiteral("padding:0 10px;min-height:26px;max-height:26px;"));
        group->addButton(c);
        typeRow->addWidget(c);
        typeChips.push_back(c);
    }
    typeRow->addStretch();
    col->addLayout(typeRow);

    auto* dates = new QHBoxLayout;
    auto* fromCol = new QVBoxLayout;
    auto* toCol = new QVBoxLayout;
    QPushButton* fromBtn = leaveDateBtn(app::tr(QStringLiteral("From")), body, fromCol);
    QPushButton* toBtn = leaveDateBtn(app::tr(QStringLiteral("To")), body, toCol);
    dates->addLayout(fromCol, 1);
    dates->addLayout(toCol, 1);
    col->addLayout(dates);

    QLineEdit* days
        = peopleNumberField(app::tr(QStringLiteral("Days")), QStringLiteral("0"), NumberRules::amount(), body, col)
              ->edit();
    days->setObjectName(QStringLiteral("days"));
    auto* paid = new QCheckBox(app::tr(QStringLiteral("Paid")), body);
    paid->setObjectName(QStringLiteral("paid"));
    setKindInkStyle(paid, colmera::scheme().ink);
    paid->setChecked(true);
    col->addWidget(paid);
    auto* balance = peopleText({}, 12, QFont::DemiBold, s.mutedText, body);
    balance->setObjectName(QStringLiteral("balanceLine"));
    col->addWidget(balance);
    col->addWidget(peopleText(app::tr(QStringLiteral("Notes")), 12, QFont::DemiBold, s.mutedText, body));
    auto* notes = new QPlainTextEdit(body);
    notes->setObjectName(QStringLiteral("notes"));
    notes->setPlaceholderText(app::tr(QStringLiteral("Optional")));
    notes->setFixedHeight(60);
    col->addWidget(notes);
    auto* submit = scheduleAccentButton(app::tr(QStringLiteral("Submit request")), body);
    submit->setObjectName(QStringLiteral("submit"));
    col->addWidget(submit);

    QPointer<LeaveScreen> self(this);
    // Brings the date captions, the submit button and the balance line in step with the current
    // input. It also ends up inside picker->onChanged while holding the picker itself; that is a
    // plain pointer, so no ownership cycle arises.
    auto refresh = [self, st, picker, fromBtn, toBtn, balance, submit] {
        if (!self)
            return;
        fromBtn->setText(st->from.isValid() ? st->from.toString(Qt::ISODate) : app::tr(QStringLiteral("Pick")));
        toBtn->setText(st->to.isValid() ? st->to.toString(Qt::ISODate) : app::tr(QStringLiteral("Pick")));
        submit->setEnabled(!picker->chosenId().isEmpty() && st->from.isValid() && st->to.isValid());
        // A balance needs an employee and the From date, not the To date, because the year comes
        // from From. Leave from 2025-12-30 to 2026-01-02 is shown against the 2025 balance.
        if (picker->chosenId().isEmpty() || !st->from.isValid()) {
            balance->setText({});
            balance->setVisible(false);
            return;
        }
        balance->setVisible(true);
        const double rem = leaveRemaining(self->_entitlements, picker->chosenId(), st->from.year(), st->type);
        // NaN means that no entitlement exists, which is different from a balance of 0. It has to
        // be caught by isnan(), since a test such as rem < 0 is false for NaN and would let it
        // through as an ordinary number.
        if (std::isnan(rem)) {
            balance->setText(app::tr(QStringLiteral("No entitlement set for this type/year")));
            balance->setColor(colmera::scheme().mutedText);
        } else {
            balance->setText(app::tr(QStringLiteral("Balance before this request:")) + QLatin1Char(' ')
                + fmtNum(roundHalfAway(rem)) + QLatin1Char(' ') + app::tr(QStringLiteral("days")));
            balance->setColor(rem < 0 ? colmera::alertRed.current() : colmera::scheme().mutedText);
        }
    };
    picker->onChanged = refresh;
    for (QPushButton* c : typeChips) {
        const QString t = c->property("leaveType").toString();
        connect(c, &QPushButton::clicked, sheet, [st, t, paid, refresh] {
            st->type = t;
            // Each click on a type sets the paid box to that type's default, so a tick changed by
            // hand lasts until the next type click.
            paid->setChecked(leavePaidDefault(t));
            refresh();
        });
    }
    // Fills in the day count once both dates are set and runs after a date pick. The field stays
    // editable: a typed number is what gets submitted, until another date pick overwrites it.
    auto recompute = [st, days] {
        if (st->from.isValid() && st->to.isValid())
            days->setText(QString::number(leaveDayCount(st->from, st->to)));
    };
    connect(fromBtn, &QPushButton::clicked, sheet, [sheet, st, refresh, recompute] {
        const auto [first, last] = leavePickerRange();
        const QDate initial = st->from.isValid() ? st->from : platform::clock().nowLocal().date();
        const std::optional<QDate> d = platform::ui::pickDate(sheet, initial, first, last,
            app::tr(QStringLiteral("From")), app::tr(QStringLiteral("OK")), app::tr(QStringLiteral("Cancel")));
        // No date came back, so the earlier date, the day count and the balance stay as they were.
        if (!d)
            return;
        st->from = *d;
        recompute();
        refresh();
    });
    connect(toBtn, &QPushButton::clicked, sheet, [sheet, st, refresh, recompute] {
        const auto [first, last] = leavePickerRange();
        // The calendar opens on the To date already set, else on From, else on today. With From at
        // 2025-03-10 and To still empty it opens on 10 March, close to the likely end.
        const QDate initial = st->to.isValid() ? st->to
            : st->from.isValid()               ? st->from
                                               : platform::clock().nowLocal().date();
        const std::optional<QDate> d = platform::ui::pickDate(sheet, initial, first, last,
            app::tr(QStringLiteral("To")), app::tr(QStringLiteral("OK")), app::tr(QStringLiteral("Cancel")));
        if (!d)
            return;
        st->to = *d;
        recompute();
        refresh();
    });
    // The handler checks both screen and sheet before use. The draft is put together at the click,
    // so it holds the fields as they stand then, with the days still as text.
    QPointer<platform::ui::BottomSheet> guard(sheet);
    connect(submit, &QPushButton::clicked, sheet, [self, guard, st, picker, days, paid, notes] {
        if (!self || !guard)
            return;
        LeaveDraft d;
        d.employeeId = picker->chosenId();
        d.leaveType = st->type;
        d.from = st->from;
        d.to = st->to;
        d.daysText = days->text();
        d.paid = paid->isChecked();
        d.notes = notes->toPlainText();
        self->_submit(d, guard);
    });
    // Run once before opening, so the sheet starts with submit disabled and the balance line
    // hidden.
    refresh();
    sheet->open();
    return sheet;
}

QCoro::Task<bool> LeaveScreen::_submit(LeaveDraft draft, QPointer<platform::ui::BottomSheet> sheet)
{
    // The flag is shared with _saveEntitlements(), so either write blocks the other. hrSheetWrite
    // gets its address below.
    if (_submitting)
        co_return false;
    QPointer<LeaveScreen> self(this);
    // Messages appear on the sheet while it exists, otherwise on the screen.
    QWidget* anchor = sheet ? static_cast<QWidget*>(sheet) : this;
    // A trial run: the row is built just to learn whether the draft is refused, and the result is
    // thrown away. A refused draft thus ends here with its own message, before any write is begun.
    try {
        (void)leaveRequestRow(draft);
    } catch (const LeaveRefused& refused) {
        platform::ui::showSnackBar(anchor, app::tr(QString::fromUtf8(refused.what())), colmera::danger);
        co_return false;
    }
    // The captures of a coroutine lambda live in the lambda object, not in the coroutine's frame.
    // write therefore has to stay alive until its task ends, which holds here because it is a
    // local of this coroutine and the co_await below finishes first.
    const std::function<QCoro::Task<>()> write
        = [draft]() -> QCoro::Task<> { co_await submitLeaveRequest(draft); };
    const std::function<QCoro::Task<>()> reread = hrRereadLater(self);
    co_return co_await hrSheetWrite(
        this, &_submitting, sheet, write, reread, QStringLiteral("Could not submit leave request: "), false);
}

// The year is fixed when the sheet opens; the title, the lookup and the save all use that same
// value, even if the sheet stays open past New Year.
platform::ui::BottomSheet* LeaveScreen::_editBalances()
{
    const int year = platform::clock().nowLocal().date().year();
    QVBoxLayout* col = nullptr;
    QWidget* body = nullptr;
    auto* sheet = scheduleSheet(this, QStringLiteral("entitlementsSheet"),
        app::tr(QStringLiteral("Entitlements")) + QStringLiteral(" · ") + QString::number(year), &col, &body);
    const colmera::Scheme& s = colmera::scheme();
    auto* picker = new LeaveEmployeePicker(_employees, app::tr(QStringLiteral("Search employee...")), body);
    col->addWidget(picker);
    auto* fieldsHost = new QWidget(body);
    auto* fcol = new QVBoxLayout(fieldsHost);
    fcol->setContentsMargins(0, 0, 0, 0);
    // One field for each leave type, in the order of kLeaveTypes(). Position is the sole link
    // between a field and its type, both when the fields are filled and when their texts are
    // saved, so the order must not differ.
    QList<QLineEdit*> edits;
    for (const QString& t : kLeaveTypes()) {
        auto* row = new QHBoxLayout;
        row->addWidget(peopleText(app::tr(t), 13, QFont::DemiBold, s.ink, fieldsHost), 1);
        auto* e = new QLineEdit(fieldsHost);
        e->setObjectName(QStringLiteral("ent:") + t);
        e->setPlaceholderText(app::tr(QStringLiteral("days")));
        e->setFixedWidth(110);
        auto* entitled = new NumberField(e, NumberRules::amount(), fieldsHost);
        entitled->setText(QStringLiteral("0"));
        row->addWidget(entitled, 0, Qt::AlignTop);
        fcol->addLayout(row);
        fcol->addWidget(entitled->takeMessage());
        edits.push_back(e);
    }
    auto* save = scheduleAccentButton(app::tr(QStringLiteral("Save entitlements")), fieldsHost);
    save->setObjectName(QStringLiteral("saveEntitlements"));
    fcol->addWidget(save);
    col->addWidget(fieldsHost);
    // The fields and the save button stay hidden until an employee is chosen, as there is no one
    // to save for before that.
    fieldsHost->setVisible(false);
    QPointer<LeaveScreen> self(this);
    picker->onChanged = [self, picker, fieldsHost, edits, year] {
        if (!self)
            return;
        // Clearing the choice hides the fields and stops here. Choosing an employee refills them
        // all from the stored rows, so numbers typed for the previous person and not saved are
        // dropped.
        fieldsHost->setVisible(!picker->chosenId().isEmpty());
        if (picker->chosenId().isEmpty())
            return;
        const QStringList& types = kLeaveTypes();
        // A type without a row shows 0. The pattern strips a trailing ".0" and nothing else:
        // "21.0" becomes "21", while "10.5" is left alone.
        for (int i = 0; i < types.size(); ++i) {
            const std::optional<Json> row
                = leaveEntitlementFor(self->_entitlements, picker->chosenId(), year, types[i]);
            // A fractional value is shown as stored, so saving untouched keeps it.
            edits[i]->setText(row ? toText(Json(rowNumber(*row, "entitled_days")))
                                        .remove(QRegularExpression(QStringLiteral("\\.0$")))
                                  : QStringLiteral("0"));
        }
    };
    QPointer<platform::ui::BottomSheet> guard(sheet);
    connect(save, &QPushButton::clicked, sheet, [self, guard, picker, edits, year] {
        if (!self || !guard)
            return;
        // The texts are collected in field order, which is type order, and handed over unparsed.
        QStringList texts;
        for (QLineEdit* e : edits)
            texts.push_back(e->text());
        self->_saveEntitlements(picker->chosenId(), year, texts, guard);
    });
    sheet->open();
    return sheet;
}

QCoro::Task<bool> LeaveScreen::_saveEntitlements(
    QString employeeId, int year, QStringList texts, QPointer<platform::ui::BottomSheet> sheet)
{
    if (_submitting || employeeId.isEmpty())
        co_return false;
    QPointer<LeaveScreen> self(this);
    // Captures by value, and stays a local of this coroutine until hrSheetWrite is done, for the
    // same lifetime reason as in _submit().
    const std::function<QCoro::Task<>()> write = [employeeId, year, texts]() -> QCoro::Task<> {
        co_await saveLeaveEntitlements(employeeId, year, texts);
    };
    // A refused entitlement is said as the refusal names it.
    const HrRefusal refusal = [](const std::exception_ptr& e) {
        // The exception arrives as a pointer, so it is thrown again to find out its type. A
        // LeaveRefused gives its translated text; anything else gives an empty string.
        try {
            std::rethrow_exception(e);
        } catch (const LeaveRefused& refused) {
            return app::tr(QString::fromUtf8(refused.what()));
        } catch (...) {
            return QString();
        }
    };
    const std::function<QCoro::Task<>()> reread = hrRereadLater(self);
    co_return co_await hrSheetWrite(this, &_submitting, sheet, write, reread,
        QStringLiteral("Could not save entitlements: "), false, refusal);
}

QUILLORA_REGISTER_SCREEN(LeaveScreen)

} // namespace app
