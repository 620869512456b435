/*
 * Sends an SMS offer, or a newly created voucher for each recipient, to chosen delivery guests and
 * typed numbers. The free functions work out the audience, the recipient list and the result of
 * select-all from plain rows; the tab holds the mode, the brand and branch filters and the
 * selection, and draws its rows from them. The selection is a list of phones kept apart from the
 * filters, so a guest hidden by a filter stays picked. Chip and row taps change that state through
 * queued calls, because a redraw deletes the widget that was tapped. _send checks the form, awaits
 * the voucher and SMS calls and reports through sent; a voucher run ends with the screen's load.
 */
#include "app/screens/operations/delivery_sms.h"

#include "app/app_state.h"
#include "app/core/widgets/tappable.h"
#include "app/l10n/translations.h"
#include "app/screens/operations/delivery_kit.h"
#include "app/screens/operations/delivery_screen.h"
#include "app/screens/operations/delivery_vouchers.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/sms_segments.h"
#include "app/utils/values.h"
#include "app/widgets/list_place.h"
#include "platform/clock/clock.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/format.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace app {

namespace {

// The set has already dropped duplicates and sorted the names, so the chips keep a steady order
// whatever the order of the guests: "B", "A", "B" gives "All", "A", "B".
QStringList dlvAllThen(const std::set<QString>& values)
{
    QStringList out { QStringLiteral("All") };
    for (const QString& v : values)
        out << v;
    return out;
}

// A tap on a chip or row of the tab, run once the tap is over (it may rebuild what was
// tapped), and only while the tab lives.
std::function<void()> dlvAfterTap(QPointer<DeliverySmsTab> tab, std::function<void(DeliverySmsTab*)> f)
{
    // The guard is tested twice: at the tap, since invokeMethod needs a living object, and again
    // when the queued call runs, since the tab can go in between.
    return [tab, f = std::move(f)] {
        if (tab)
            QMetaObject::invokeMethod(
                tab,
                [tab, f] {
                    if (tab)
                        f(tab);
                },
                Qt::QueuedConnection);
    };
}

} // namespace

// --- rules

DlvAudience dlvAudience(const Rows& customers, const QString& brand, const QString& branch)
{
    // Each guest's brand and branch are read once; the guests are not copied until listed.
    const bool anyBrand = brand == QLatin1String("All");
    const bool anyBranch = branch == QLatin1String("All");
    // The order of the steps in the loop decides what each chip row offers: brands are gathered
    // before any filter, branches after the brand filter but before the branch filter. With guests
    // A/North, A/South and B/East, brand "A" and branch "North" give brands All, A, B, branches
    // All, North, South, and one listed guest. Gathering them later would leave no chip to switch
    // to.
    std::set<QString> brands, branches;
    DlvAudience a;
    for (const Json& c : customers) {
        // A guest without a phone cannot get an SMS, so they add neither a row nor a brand or
        // branch chip.
        if (rowText(c, "phone").trimmed().isEmpty())
            continue;
        const QString b = rowText(c, "last_brand").trimmed();
        if (!b.isEmpty())
            brands.insert(b);
        if (!anyBrand && b != brand)
            continue;
        const QString place = rowText(c, "last_branch").trimmed();
        if (!place.isEmpty())
            branches.insert(place);
        // The cap limits the listed guests only. The loop runs on past it, so brands and branches
        // found further down still get their chips.
        if ((anyBranch || place == branch) && a.listed.size() < std::size_t(kDlvAudienceCap))
            a.listed.push_back(c);
    }
    a.brands = dlvAllThen(brands);
    a.branches = dlvAllThen(branches);
    return a;
}

// Picked phones come first in the order they were picked, then the typed ones, trimmed, with empty
// parts and repeats dropped. Picked "010", "011" and typed "011, 012,," give "010", "011", "012".
// Phones are compared as exact text, so one number written in two ways counts as two recipients.
QStringList dlvRecipients(const QStringList& selection, const QString& extra)
{
    QStringList out;
    for (const QString& p : selection)
        if (!out.contains(p))
            out << p;
    for (const QString& part : extra.split(QLatin1Char(','))) {
        const QString p = part.trimmed();
        if (!p.isEmpty() && !out.contains(p))
            out << p;
    }
    return out;
}

// Works on the listed guests alone and leaves other picks as they are. With "1" and "9" picked and
// "1" and "2" listed, not all are picked, so the result is "1", "9", "2"; a second call finds both
// listed phones picked and leaves just "9".
QStringList dlvToggleAll(const QStringList& selection, const Rows& listed)
{
    QStringList phones;
    for (const Json& c : listed)
        phones << rowText(c, "phone");
    // all_of is true for an empty list, hence the first test. With nobody listed the selection
    // comes back unchanged.
    const bool all = !phones.isEmpty()
        && std::all_of(phones.begin(), phones.end(), [&](const QString& p) { return selection.contains(p); });
    QStringList out = selection;
    if (all) {
        for (const QString& p : phones)
            out.removeAll(p);
    } else {
        for (const QString& p : phones)
            if (!out.contains(p))
                out << p;
    }
    return out;
}

// Adds the number the service reports when the answer is an object with "sent": a value of 12
// gives "Broadcast sent (12)". An answer of another shape gives the plain sentence.
QString dlvBroadcastDone(const Json& answer)
{
    QString done = app::tr(QStringLiteral("Broadcast sent"));
    if (answer.is_object() && answer.contains("sent"))
        done += QStringLiteral(" (") + toText(answer["sent"]) + QLatin1Char(')');
    return done;
}

// --- the tab

DeliverySmsTab::DeliverySmsTab(DeliveryScreen* screen)
    : QWidget(nullptr)
    , _screen(screen)
{
    setObjectName(QStringLiteral("smsTab"));
    const QStringList brands = AppState::brands();
    // The first brand is picked from the start; with no brands the voucher brand stays empty.
    _voucherBrand = brands.isEmpty() ? QString() : brands.front();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = platform::ui::clearScrollArea(this);
    _scroll = scroll;
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget;
    _col = new QVBoxLayout(page);
    _col->setContentsMargins(16, 12, 16, 24);
    _col->setSpacing(10);
    scroll->setWidget(page);
    outer->addWidget(scroll);
    // Runs last because it adds its widgets to _col.
    _buildForm();
}

// Worked out anew on each call from the screen's guests and the two filters, so it follows a
// reload of the guests. Without a screen the audience is empty.
DlvAudience DeliverySmsTab::audience() const
{
    return dlvAudience(_screen ? _screen->customers() : Rows {}, _brand, _branch);
}

// Makes the lasting widgets once, in the order they appear. The mode, brand, scope and audience
// containers are left empty here; setVoucherMode fills them at the end and again at each change,
// while the typed fields are never remade and so keep their text.
void DeliverySmsTab::_buildForm()
{
    const auto& s = colmera::scheme();
    _col->addWidget(dlvText(app::tr(QStringLiteral("Broadcast an offer")), 17, QFont::Bold, s.ink, this));
    auto* hint
        = dlvText(app::tr(QStringLiteral(
                      "Sent via SMS (VictoryLink). Filter by brand/branch, pick guests or type numbers.")),
            12, QFont::Normal, s.mutedText, this);
    hint->setWrap(true);
    _col->addWidget(hint);

    _modeRow = new QWidget(this);
    // A layout made with a widget as its parent installs itself on that widget, which then owns
    // it; the later calls reach it through layout().
    new QHBoxLayout(_modeRow);
    _modeRow->layout()->setContentsMargins(0, 0, 0, 0);
    _col->addWidget(_modeRow);

    // Message mode.
    _messageBox = new QWidget(this);
    auto* mv = new QVBoxLayout(_messageBox);
    mv->setContentsMargins(0, 0, 0, 0);
    _message = new QPlainTextEdit(_messageBox);
    _message->setObjectName(QStringLiteral("offerMessage"));
    _message->setPlaceholderText(app::tr(QStringLiteral("Your offer message…")));
    dlvPaintField(_message);
    _message->setFixedHeight(96);
    mv->addWidget(_message);
    auto* parts = dlvText({}, 11, QFont::Normal, s.mutedText, _messageBox);
    parts->setObjectName(QStringLiteral("messageParts"));
    mv->addWidget(parts);
    QPointer<platform::ui::TextBlock> partsGuard(parts);
    QPointer<QPlainTextEdit> messageGuard(_message);
    connect(_message, &QPlainTextEdit::textChanged, this, [partsGuard, messageGuard] {
        if (!partsGuard || !messageGuard)
            return;
        // Trimmed in the same way as in _send, so the counter describes the text that will go out.
        const QString t = messageGuard->toPlainText().trimmed();
        const int n = smsSegments(t);
        // size() counts UTF-16 units, so an emoji outside the basic plane adds two to the first
        // number. A message of spaces alone shows no counter.
        partsGuard->setText(t.isEmpty()
                ? QString()
                : QString::number(t.size()) + QStringLiteral(" · ") + QString::number(n) + QLatin1Char(' ')
                    + app::tr(n == 1 ? QStringLiteral("SMS part") : QStringLiteral("SMS parts")));
    });
    _col->addWidget(_messageBox);

    // Voucher mode.
    _voucherBox = new QWidget(this);
    auto* vv = new QVBoxLayout(_voucherBox);
    vv->setContentsMargins(0, 0, 0, 0);
    vv->setSpacing(8);
    auto* brandRow = new QWidget(_voucherBox);
    new QHBoxLayout(brandRow);
    brandRow->layout()->setContentsMargins(0, 0, 0, 0);
    // setVoucherMode finds this row and the scope row by their object names and uses the result
    // without a null test, so a name changed here must be changed there too.
    brandRow->setObjectName(QStringLiteral("smsVoucherBrands"));
    vv->addWidget(brandRow);
    auto* numbers = new QHBoxLayout;
    // The voucher's discount and valid days are typed numbers; each says what is wrong
    // under itself.
    _discount = new NumberField(dlvDiscountRules(), _voucherBox);
    _discount->setText(QStringLiteral("20"));
    _discount->edit()->setObjectName(QStringLiteral("smsDiscount"));
    _discount->setPlaceholderText(QStringLiteral("Discount %"));
    dlvPaintField(_discount->edit());
    _days = new NumberField(dlvDaysRules(), _voucherBox);
    _days->setText(QStringLiteral("14"));
    _days->edit()->setObjectName(QStringLiteral("smsDays"));
    _days->setPlaceholderText(QStringLiteral("Valid days"));
    dlvPaintField(_days->edit());
    numbers->addWidget(_discount, 1, Qt::AlignTop);
    numbers->addWidget(_days, 1, Qt::AlignTop);
    vv->addLayout(numbers);
    auto* scopeRow = new QWidget(_voucherBox);
    new QHBoxLayout(scopeRow);
    scopeRow->layout()->setContentsMargins(0, 0, 0, 0);
    scopeRow->setObjectName(QStringLiteral("smsScopes"));
    vv->addWidget(scopeRow);
    _col->addWidget(_voucherBox);

    _extra = new QLineEdit(this);
    _extra->setObjectName(QStringLiteral("extraNumbers"));
    _extra->setPlaceholderText(app::tr(QStringLiteral("Extra numbers (comma-separated)")));
    dlvPaintField(_extra);
    _col->addWidget(_extra);

    _audienceBox = new QWidget(this);
    auto* av = new QVBoxLayout(_audienceBox);
    av->setContentsMargins(0, 0, 0, 0);
    av->setSpacing(6);
    _col->addWidget(_audienceBox);

    _sendButton = dlvButton({}, true, this);
    _sendButton->setObjectName(QStringLiteral("sendBroadcast"));
    QPointer<DeliverySmsTab> self(this);
    // A QCoro task starts at once and runs on after its Task object is dropped, so the click
    // handler need not wait for it.
    connect(_sendButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->_send();
    });
    _col->addWidget(_sendButton);
    _col->addStretch();
    // Must stay last: it reaches the message and voucher boxes and the send button, and through
    // _rebuildAudience the audience box, so all of them have to exist.
    setVoucherMode(false);
}

// Switches the mode and is also the general redraw: called with the current mode it remakes the
// mode, brand and scope chips from the state. It ends in a rebuild of the audience, which leaves
// the selection as it was.
void DeliverySmsTab::setVoucherMode(bool on)
{
    _voucherMode = on;
    QPointer<DeliverySmsTab> self(this);
    // The mode chips.
    auto redoRow = [](QWidget* row) {
        // takeAt hands over the layout item but not the widget inside it, so the two are released
        // separately. The item without a widget is the stretch at the end of the row.
        while (QLayoutItem* item = row->layout()->takeAt(0)) {
            if (item->widget())
                item->widget()->deleteLater();
            delete item;
        }
    };
    redoRow(_modeRow);
    for (const bool voucher : { false, true }) {
        auto* chip = dlvChip(app::tr(voucher ? QStringLiteral("Voucher") : QStringLiteral("Message")),
            voucher == _voucherMode ? DlvChipLook::Filled : DlvChipLook::Plain,
            dlvAfterTap(self, [voucher](DeliverySmsTab* t) { t->setVoucherMode(voucher); }));
        chip->setObjectName(QStringLiteral("modeChip"));
        chip->setProperty("selected", voucher == _voucherMode);
        _modeRow->layout()->addWidget(chip);
    }
    static_cast<QHBoxLayout*>(_modeRow->layout())->addStretch();
    _messageBox->setVisible(!on);
    _voucherBox->setVisible(on);
    // The voucher brand and scope chips.
    auto* brandRow = _voucherBox->findChild<QWidget*>(QStringLiteral("smsVoucherBrands"));
    auto* scopeRow = _voucherBox->findChild<QWidget*>(QStringLiteral("smsScopes"));
    redoRow(brandRow);
    redoRow(scopeRow);
    // A picked chip redraws the voucher rows once the click is over.
    auto redrawLater = dlvAfterTap(self, [](DeliverySmsTab* t) { t->setVoucherMode(t->_voucherMode); });
    for (const QString& b : AppState::brands()) {
        auto* chip = dlvChip(
            b, b == _voucherBrand ? DlvChipLook::Tinted : DlvChipLook::Plain, [self, b, redrawLater] {
                if (!self)
                    return;
                // The choice is stored at once and just the redraw is queued, so a send started
                // right after the click already uses the new brand. The scope chips below work the
                // same way.
                self->_voucherBrand = b;
                redrawLater();
            });
        chip->setProperty("selected", b == _voucherBrand);
        brandRow->layout()->addWidget(chip);
    }
    static_cast<QHBoxLayout*>(brandRow->layout())->addStretch();
    for (const char* key : kDlvScopes) {
        const QString k = QString::fromLatin1(key);
        auto* chip = dlvChip(
            app::tr(dlvScopeLabel(k)), k == _scope ? DlvChipLook::Tinted : DlvChipLook::Plain, [self, k, redrawLater] {
                if (!self)
                    return;
                self->_scope = k;
                redrawLater();
            });
        chip->setProperty("selected", k == _scope);
        scopeRow->layout()->addWidget(chip);
    }
    static_cast<QHBoxLayout*>(scopeRow->layout())->addStretch();
    // "&&": a single "&" on a button.
    _sendButton->setText(on ? app::tr(QStringLiteral("Create & send vouchers")).replace(QLatin1Char('&'), QStringLiteral("&&"))
                            : app::tr(QStringLiteral("Send broadcast")));
    _rebuildAudience();
}

// The branch goes back to "All" because the branch chips belong to the chosen brand; a branch kept
// from the former brand could match no guest and leave the list empty.
void DeliverySmsTab::setBrandFilter(const QString& brand)
{
    _brand = brand;
    _branch = QStringLiteral("All");
    _rebuildAudience();
}

void DeliverySmsTab::setBranchFilter(const QString& branch)
{
    _branch = branch;
    _rebuildAudience();
}

// Adds the phone at the end of the selection or removes it, then patches the widgets in place.
// Rows not made yet need no patch, since they read the selection when they are made.
void DeliverySmsTab::toggle(const QString& phone)
{
    if (_selection.contains(phone))
        _selection.removeAll(phone);
    else
        _selection << phone;
    // One guest changed: their row and the counter are redrawn, the list stays.
    const bool on = _selection.contains(phone);
    // The loop does not stop at the first match: two guests can share a phone, and both rows must
    // show the same state.
    for (QWidget* row : _audienceBox->findChildren<QWidget*>(QStringLiteral("audienceRow"))) {
        if (row->property("phone").toString() != phone)
            continue;
        row->setProperty("selected", on);
        if (auto* box = row->findChild<QCheckBox*>())
            box->setChecked(on);
        if (auto* panel = row->findChild<DlvPanel*>())
            panel->setOutline(on ? colmera::accent : colmera::scheme().line);
    }
    QWidget* counter = _counterRow();
    // replaceWidget returns the layout item of the old counter, which the caller then owns, hence
    // the delete. The old widget stays a child of the box, so it is hidden at once and deleted
    // once control is back in the event loop.
    delete _audienceBox->layout()->replaceWidget(_counter, counter);
    _counter->hide();
    _counter->deleteLater();
    _counter = counter;
}

// Acts on the guests under the current filters, up to the audience cap; guests beyond the cap are
// not picked. When all the listed ones are picked already, it unpicks them. The whole list is
// rebuilt because many rows may change.
void DeliverySmsTab::selectAll()
{
    _selection = dlvToggleAll(_selection, audience().listed);
    _rebuildAudience();
}

// Also drops the picks that the current filters hide.
void DeliverySmsTab::clearSelection()
{
    _selection.clear();
    _rebuildAudience();
}

void DeliverySmsTab::_rebuildAudience()
{
    // The page keeps its scroll position across the rebuild: the rows made before are
    // made again at once, the rest as they are seen.
    const int keptRows = rowsMadeAsSeen(_scroll);
    QPointer<QScrollBar> bar = _scroll ? _scroll->verticalScrollBar() : nullptr;
    const int at = bar ? bar->value() : 0;
    // Runs after the rebuild, from the event loop. A scroll bar clamps its value to its range, so
    // setting it while the list is still short would lose the place.
    QTimer::singleShot(0, this, [bar, at] {
        if (bar)
            bar->setValue(at);
    });
    auto* av = static_cast<QVBoxLayout*>(_audienceBox->layout());
    // Old widgets are hidden at once, since deleteLater keeps them alive until later and they
    // would otherwise show beside the new ones.
    while (QLayoutItem* item = av->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    DlvAudience a = audience();
    QPointer<DeliverySmsTab> self(this);
    auto later = [self](std::function<void(DeliverySmsTab*)> f) { return dlvAfterTap(self, std::move(f)); };
    QList<QWidget*> brandChips;
    for (const QString& b : a.brands) {
        auto* chip = dlvChip(b == QLatin1String("All") ? app::tr(b) : b,
            b == _brand ? DlvChipLook::Filled : DlvChipLook::Plain,
            later([b](DeliverySmsTab* t) { t->setBrandFilter(b); }));
        chip->setObjectName(QStringLiteral("audienceBrandChip"));
        chip->setProperty("value", b);
        brandChips << chip;
    }
    av->addWidget(dlvScrollRow(brandChips, QStringLiteral("audienceBrands")));
    // "All" is in the list from the start, so a size of 1 means that no guest of the brand has a
    // branch, and the row is left out.
    if (a.branches.size() > 1) {
        QList<QWidget*> branchChips;
        for (const QString& b : a.branches) {
            auto* chip = dlvChip(b == QLatin1String("All") ? app::tr(b) : b,
                b == _branch ? DlvChipLook::Outlined : DlvChipLook::Plain,
                later([b](DeliverySmsTab* t) { t->setBranchFilter(b); }));
            chip->setObjectName(QStringLiteral("audienceBranchChip"));
            chip->setProperty("value", b);
            branchChips << chip;
        }
        av->addWidget(dlvScrollRow(branchChips, QStringLiteral("audienceBranches")));
    }
    // Filled before _counterRow is called, which reads it for the shown count and for the label of
    // the select-all chip. toggle relies on it too when it remakes the counter.
    _listedPhones.clear();
    for (const Json& c : a.listed)
        _listedPhones << rowText(c, "phone");
    _counter = _counterRow();
    av->addWidget(_counter);
    // Rows may be made after this method has returned, so the function that makes them shares
    // ownership of the guests. The brands and branches were used above, so moving the list out
    // takes nothing that is still needed.
    auto listed = std::make_shared<const Rows>(std::move(a.listed));
    auto audienceRow = [self, listed, later](int i, QWidget*) -> QWidget* {
        if (!self)
            return nullptr;
        const auto& s = colmera::scheme();
        const Json& c = (*listed)[std::size_t(i)];
        const QString phone = rowText(c, "phone");
        // Read when the row is made, not when the list was built, so a row that first appears
        // after a toggle shows the current state.
        const bool on = self->_selection.contains(phone);
        auto* row = new DlvPanel(s.surface, on ? colmera::accent : s.line, 10);
        auto* rh = new QHBoxLayout(row);
        rh->setContentsMargins(10, 6, 12, 6);
        rh->setSpacing(10);
        auto* box = new QCheckBox(row);
        box->setChecked(on);
        // The box only shows the state. Clicks pass through it to the tappable around the row, so
        // a tap on the box and one beside it take the same path through toggle.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
        rh->addWidget(box);
        auto* mid = new QVBoxLayout;
        mid->setSpacing(0);
        const QString name = rowText(c, "name");
        // A guest without a name is shown by phone, which then stands both here and at the right
        // end of the row.
        mid->addWidget(dlvText(name.isEmpty() ? phone : name, 13, QFont::DemiBold, s.ink, row));
        QStringList where;
        for (const char* col : { "last_brand", "last_branch" })
            if (const QString v = rowText(c, col); !v.isEmpty())
                where << v;
        if (!where.isEmpty())
            mid->addWidget(dlvText(where.join(QStringLiteral(" · ")), 11, QFont::Normal, s.mutedText, row));
        rh->addLayout(mid, 1);
        rh->addWidget(dlvText(phone, 12, QFont::Normal, s.secondaryText, row));
        auto* tap = new core::Tappable(row, later([phone](DeliverySmsTab* t) { t->toggle(phone); }), 10);
        // toggle looks rows up by this object name and by the phone property, so the three have to
        // match.
        tap->setObjectName(QStringLiteral("audienceRow"));
        tap->setProperty("phone", phone);
        tap->setProperty("selected", on);
        return tap;
    };
    pageListKeepingPlace(_scroll, av, int(listed->size()), audienceRow, keptRows);
}

// The two numbers are independent: the first counts picks across all filters, the second the
// listed guests. Five guests picked under one brand, then a switch to a brand with two guests,
// reads "5 selected · 2 shown". The row is made without a parent; the layout it is put into gives
// it one.
QWidget* DeliverySmsTab::_counterRow()
{
    const auto& s = colmera::scheme();
    QPointer<DeliverySmsTab> self(this);
    auto* counter = new QWidget;
    auto* ch = new QHBoxLayout(counter);
    ch->setContentsMargins(0, 0, 0, 0);
    auto* count = dlvText(QString::number(_selection.size()) + app::tr(QStringLiteral(" selected · "))
            + QString::number(_listedPhones.size()) + app::tr(QStringLiteral(" shown")),
        13, QFont::DemiBold, s.ink, counter);
    count->setObjectName(QStringLiteral("audienceCounter"));
    ch->addWidget(count, 1);
    // A set, so that testing each listed phone does not search the whole selection again.
    const QSet<QString> picked(_selection.begin(), _selection.end());
    // The same test as in dlvToggleAll, so the label names what a tap on the chip will do. The two
    // must change together.
    const bool allSelected = !_listedPhones.isEmpty()
        && std::all_of(_listedPhones.begin(), _listedPhones.end(), [&](const QString& p) { return picked.contains(p); });
    auto* all = dlvChip(app::tr(allSelected ? QStringLiteral("Unselect all") : QStringLiteral("Select all")),
        DlvChipLook::Plain, dlvAfterTap(self, [](DeliverySmsTab* t) { t->selectAll(); }));
    all->setObjectName(QStringLiteral("selectAll"));
    ch->addWidget(all);
    if (!_selection.isEmpty()) {
        auto* clear = dlvChip(app::tr(QStringLiteral("Clear")), DlvChipLook::Plain,
            dlvAfterTap(self, [](DeliverySmsTab* t) { t->clearSelection(); }));
        clear->setObjectName(QStringLiteral("clearSelection"));
        ch->addWidget(clear);
    }
    return counter;
}

// The flag refuses a second _send from any caller, while the disabled button stops clicks. Each
// path that sets it has to clear it again, or the tab would refuse later sends.
void DeliverySmsTab::_setSending(bool busy)
{
    _sending = busy;
    _sendButton->setEnabled(!busy);
    _sendButton->setText(busy ? app::tr(QStringLiteral("Sending…"))
            : _voucherMode    ? QStringLiteral("Create && send vouchers")
                              : QStringLiteral("Send broadcast"));
}

// Refusals come first and change nothing but messages on screen. Then message mode makes one call
// for all recipients, and voucher mode works through them one by one. Each outcome is reported
// once through sent, except when a send is already running or the tab has gone during a wait.
QCoro::Task<> DeliverySmsTab::_send()
{
    if (_sending)
        co_return; // one send at a time
    QPointer<DeliverySmsTab> self(this);
    QPointer<DeliveryScreen> screen = _screen;
    QWidget* anchor = screen ? static_cast<QWidget*>(screen) : this;
    // Taken once before any wait, so guests picked or unpicked during the send do not change who
    // receives it.
    const QStringList recipients = dlvRecipients(_selection, _extra->text());
    if (recipients.isEmpty()) {
        platform::ui::showSnackBar(
            anchor, app::tr(QStringLiteral("Pick at least one recipient")), colmera::danger);
        emit sent(false);
        co_return;
    }
    if (!_voucherMode) {
        const QString message = _message->toPlainText().trimmed();
        if (message.isEmpty()) {
            platform::ui::showSnackBar(anchor, app::tr(QStringLiteral("Add a message")), colmera::danger);
            emit sent(false);
            co_return;
        }
        _setSending(true);
        try {
            const Json answer = co_await dlvNotifySms(recipients, message, QStringLiteral("offer"));
            // The tab may have been deleted during the wait, so self is tested before any member
            // is touched; the same holds in the catch block.
            if (!self)
                co_return;
            self->_setSending(false);
            platform::ui::showSnackBar(anchor, dlvBroadcastDone(answer), colmera::success);
            // The form is cleared on success only. After a failure the message, the picks and the
            // typed numbers stay for another try.
            self->_selection.clear();
            self->_message->clear();
            self->_extra->clear();
            self->_rebuildAudience();
            emit self->sent(true);
        } catch (...) {
            const QString why = friendlyError(std::current_exception());
            if (!self)
                co_return;
            self->_setSending(false);
            platform::ui::showSnackBar(
                anchor, failureLine(QStringLiteral("Could not send: "), why), colmera::danger);
            emit self->sent(false);
        }
        co_return;
    }
    // Voucher mode: a typed number that does not hold says why under its field.
    const std::optional<double> pct = NumberField::checkAll({ _discount, _days })
        ? _discount->checkedPositive(QStringLiteral("Enter a discount %"))
        : std::nullopt;
    if (!pct) {
        emit sent(false);
        co_return;
    }
    const std::optional<int> validDays = dlvValidDays(_days->text());
    if (!validDays) {
        _days->setError(dlvDaysRefusal());
        emit sent(false);
        co_return;
    }
    const int days = *validDays;
    // Without the voucher page no voucher could reach its guest: none is made.
    if (dlvVoucherLink(QStringLiteral("check")).isEmpty()) {
        // The link is tried with a sample token before the loop, so a missing page refuses the
        // whole run at once instead of failing for each recipient.
        platform::ui::showSnackBar(anchor, dlvNoVoucherPageText(), colmera::danger);
        emit sent(false);
        co_return;
    }
    // Names are looked up by phone text. If two guests share a phone the later row's name wins,
    // and a typed number that matches no guest gets an empty name.
    std::map<QString, QString> names;
    if (screen)
        for (const Json& c : screen->customers())
            names[rowText(c, "phone")] = rowText(c, "name");
    // Brand and scope are copied, as discount and days were above, so a chip picked during the run
    // cannot give later recipients a different voucher.
    const QString brand = _voucherBrand;
    const QString scope = _scope;
    _setSending(true);
    int count = 0;
    for (const QString& phone : recipients) {
        DeliveryVoucherDraft d;
        d.brand = brand;
        d.guestName = names.count(phone) ? names[phone] : QString();
        d.guestPhone = phone;
        d.discountPct = *pct;
        d.scope = scope;
        d.validDays = days;
        try {
            // The voucher is created first because its SMS is written from the returned row, which
            // carries the token for the link.
            const Json row = co_await dlvInsertVoucher(d);
            const QString link = dlvVoucherLink(rowText(row, "token"));
            // Thrown to reach the catch below: without a link no SMS goes out and the voucher is
            // not counted.
            if (link.isEmpty())
                throw std::runtime_error("no voucher page");
            const QStringList one { phone };
            co_await dlvNotifySms(one, dlvVoucherSmsText(row), QStringLiteral("voucher"));
            // Reached only after both calls succeed. With three recipients and an SMS that fails
            // for the second, the count is 2 and the third is still served.
            ++count;
        } catch (...) {
            // A recipient that failed only lowers the count.
        }
        // Placed after the catch so that it covers both outcomes of the waits. If the tab has
        // gone, the run ends here and the remaining recipients get no voucher.
        if (!self)
            co_return;
    }
    self->_setSending(false);
    platform::ui::showSnackBar(anchor,
        fmtCount(count, QStringLiteral("voucher(s) created & sent")),
        count > 0 ? colmera::success : colmera::danger);
    self->_selection.clear();
    self->_extra->clear();
    // One voucher sent is enough for true, so a partly failed run counts as sent; the message on
    // screen carries the number.
    emit self->sent(count > 0);
    // The load comes after sent, so a listener cannot yet count on seeing the new vouchers in the
    // screen's rows. A failed load does not change the reported outcome.
    if (screen) {
        try {
            co_await screen->_load();
        } catch (...) {
        }
    }
}

} // namespace app
