/*
 * Shows what logged food waste has cost and records new entries. The free functions hold the rules
 * and touch no widget; the screen hands them its rows and the typed form. _load fetches the
 * entries into _rows and rebuild lays the page from them, while _generation decides which of
 * several overlapping loads may write. The sheet works on one shared _form: its fields write into
 * it, fillSheet draws the fields from it, and repriceCost replaces its cost as long as _product is
 * set. _logWaste checks the form, inserts the row, finishes the sheet and loads the list again.
 */
#include "app/screens/cost_control/waste_costing_screen.h"

#include "app/core/widgets/number_field.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/cost_control/cost_screen_frame.h"
#include "app/screens/cost_control/invoice_upload_screen.h"
#include "app/screens/cost_control/production_orders_screen.h"
#include "app/screens/cost_control/recipe_kit.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/money.h"
#include "app/utils/unit_conversion.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/choice_chip.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

namespace {

// Rounds to the wanted decimals before formatting, so the formatting has no tie left to settle.
// QString::number writes a dot and no group separators (1234.5 with 2 decimals gives "1234.50"),
// which matters because repriceCost puts this text into the form, where numberValue reads it back.
QString wcostFix(double v, int decimals)
{
    return QString::number(roundHalfAway(v, decimals), 'f', decimals);
}

platform::ui::TextBlock* wcostText(
    const QString& s, qreal size, int weight, const QColor& color, QWidget* parent)
{
    return styledText(s, TextStyle::of(size, weight, color), parent);
}

} // namespace

// --- rules

QStringList wasteCostReasons()
{
    // These strings are stored in the row and compared in wasteCostReasonColour, so they stay
    // untranslated here; translation happens where a chip or a tag is drawn. Changing one means
    // changing the colour rule too, and rows already stored keep the old word.
    return { QStringLiteral("Expired"), QStringLiteral("Spoiled"), QStringLiteral("Over-prep"),
        QStringLiteral("Spillage"), QStringLiteral("Other") };
}

// The match is exact, including case: "expired" falls through to the muted colour just as an
// unknown reason does.
QColor wasteCostReasonColour(const QString& reason)
{
    if (reason == QLatin1String("Expired"))
        return colmera::danger;
    if (reason == QLatin1String("Spoiled"))
        return colmera::warning;
    if (reason == QLatin1String("Over-prep"))
        return colmera::info;
    if (reason == QLatin1String("Spillage"))
        return colmera::accent;
    return colmera::mutedText;
}

// Adds up just the rows it is given, so the screen's total covers the loaded entries and not the
// whole log. No entries give 0.
double wasteCostTotal(const Rows& entries)
{
    double sum = 0;
    for (const Json& r : entries)
        sum += prodNum(r, "cost");
    return sum;
}

// The name arrives nested under "branches" because _load selects branches(name). An entry without
// a branch has no object there, and the test keeps rowText from being asked to read a field of
// something else.
QString wasteCostBranchName(const Json& entry)
{
    const Json& b = rowField(entry, "branches");
    return b.is_object() ? rowText(b, "name") : QString();
}

// The rounding is for display alone: 2.4 with the unit "kg" reads "2kg" while the row keeps 2.4.
// The separator is added only together with a branch name, so none is left dangling.
QString wasteCostQtyLine(const Json& entry)
{
    QString s = wcostFix(prodNum(entry, "quantity"), 0) + rowText(entry, "unit");
    const QString branch = wasteCostBranchName(entry);
    if (!branch.isEmpty())
        s += QStringLiteral(" - ") + branch;
    return s;
}

QString wasteCostCountLine(int entries)
{
    return app::tr(QStringLiteral("Total logged waste cost")) + QStringLiteral(" (") + fmtCount(entries, QStringLiteral("entries")) + QLatin1Char(')');
}

// The quantity is brought to the product's unit first because wac is a price per that unit. 500 g
// at 80 per kg becomes 0.5 × 80 = 40; multiplying without converting would give 40000.
double wasteCostAtWac(double qty, const QString& unit, double wac, const QString& wacUnit)
{
    return convertToReferenceUnit(qty, unit, wacUnit) * wac;
}

// Checks run in the order name, quantity, cost, and the first one that fails supplies the message,
// so the caller gets either one reason or a complete row. _logWaste relies on this when it has no
// number fields to ask.
std::variant<QString, Json> wasteCostRow(const WasteCostForm& form, const QString& localDay)
{
    const QString name = form.itemName.trimmed();
    if (name.isEmpty())
        return app::tr(QStringLiteral("Enter the item name"));
    const std::optional<double> qty = numberValue(form.quantity, NumberRules::amount());
    // Written as "not above 0" and not as "0 or less", so that a NaN, which compares false with
    // everything, would be refused as well.
    if (!qty || !(*qty > 0))
        return app::tr(QStringLiteral("Enter the quantity as a number above 0, e.g. 250 or 1.5"));
    // A blank cost counts as 0 and never reaches the parser. Other text is read with the signed
    // rules, and the sign is judged separately below; text that does not read and a negative cost
    // end in the same message.
    std::optional<double> cost = form.cost.trimmed().isEmpty()
        ? std::optional<double>(0)
        : numberValue(form.cost, NumberRules::signedAmount());
    if (!cost || moneySign(*cost) < 0)
        return app::tr(QStringLiteral("Enter the cost as a number, e.g. 1250.50"));
    Json row = Json::object();
    row["item_name"] = name.toStdString();
    row["quantity"] = *qty;
    row["unit"] = form.unit.trimmed().toStdString();
    row["cost"] = *cost;
    row["reason"] = form.reason.toStdString();
    row["date"] = localDay.toStdString();
    return row;
}

// --- the screen

WasteCostingScreen::WasteCostingScreen(QWidget* parent)
    : QWidget(parent)
{
    // Order matters in this constructor: _col must exist before anything is added to it, and _fab
    // before rebuild, which hands it to swapToSpinner and raises it. _load comes last because a
    // QCoro task starts running at the call and draws through rebuild itself.
    setObjectName(QStringLiteral("WasteCostingScreen"));
    _col = screenColumn(this);
    QPointer<WasteCostingScreen> self(this);
    auto* refresh = costRefreshButton(this, this, &WasteCostingScreen::_load);
    _col->addWidget(new AppTopBar(
        QStringLiteral("Waste Costing"), QStringLiteral("Track & cost food waste"), refresh, this));
    costRefreshAction(this, &WasteCostingScreen::_load);
    _fab = taskFab(this, app::tr(QStringLiteral("Log Waste")));
    connect(_fab, &QPushButton::clicked, this, [self] {
        if (self)
            self->_showLogWaste();
    });
    rebuild();
    _load();
}

// The task is not awaited by the constructor and can outlive the widget, hence the guarded self
// pointer. Before the first co_await the members are used directly; afterwards they are reached
// through self, and only once it has been checked.
QCoro::Task<> WasteCostingScreen::_load()
{
    QPointer<WasteCostingScreen> self(this);
    // Keeps the number of this load. After the await it is compared with _generation, so an answer
    // that arrives after a newer load has begun is dropped.
    const quint64 generation = costBeginLoad(this, _generation, _loading, &WasteCostingScreen::rebuild);
    try {
        using platform::backend::SortOrder;
        // The newest 100 entries by date. Total and count on the summary card are worked out from
        // these rows, so raising or lowering the limit changes both figures.
        const Json answer
            = co_await platform::backend::BackendClient::instance()
                  .from(QStringLiteral("waste_log"))
                  .select(QStringLiteral("id, item_name, quantity, unit, cost, category, reason, date, "
                                         "branch_id, branches(name)"))
                  .order(QStringLiteral("date"), SortOrder::Descending)
                  .limit(100)
                  .execute();
        if (!self || generation != self->_generation)
            co_return;
        Rows rows = rowsOf(answer);
        // The check works on the local rows, before the move into _rows. If it throws, the catch
        // below reports the failure and the entries from the last good load stay in place.
        prodRequireNumbers(rows, { "quantity", "cost" });
        self->_rows = std::move(rows);
        settleLoad(self.data(), self->_loading, &WasteCostingScreen::rebuild);
    } catch (...) {
        // The exception is turned into text first, while the handler still holds it. A load that
        // is out of date, or whose screen is gone, then ends without a message, since the newer
        // load reports for itself.
        const QString why = friendlyError(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        settleLoad(self.data(), self->_loading, &WasteCostingScreen::rebuild,
            failureLine(QStringLiteral("Could not load waste data: "), why));
    }
}

// Draws the whole page anew from _rows and keeps no widget from the previous one. Whoever changes
// _rows or _loading has to have this called afterwards, which _load does through settleLoad.
void WasteCostingScreen::rebuild()
{
    // A true result means the spinner stands in for the page, so nothing below may run: it would
    // put a second body into _col.
    if (swapToSpinner(_col, _body, _loading, this, _fab))
        return;
    QVBoxLayout* col = nullptr;
    _body = taskScrollColumn(this, 90, 8, &col);
    QWidget* host = col->parentWidget();

    auto* summary = new QWidget;
    auto* sh = new QHBoxLayout(summary);
    sh->setContentsMargins(0, 0, 0, 0);
    sh->setSpacing(14);
    sh->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::Warning, colmera::danger, 34, summary));
    auto* figures = new QVBoxLayout;
    figures->setSpacing(2);
    auto* total = wcostText(withCurrency(fmtNum(_totalWaste(), 2), QLatin1Char(' ')), 24, QFont::Bold,
        colmera::danger, summary);
    total->setObjectName(QStringLiteral("wasteTotal"));
    figures->addWidget(total);
    auto* count = wcostText(
        wasteCostCountLine(int(_rows.size())), 12, QFont::Normal, colmera::scheme().mutedText, summary);
    count->setObjectName(QStringLiteral("wasteCount"));
    figures->addWidget(count);
    sh->addLayout(figures, 1);
    auto* card = new AppCard(summary, host);
    card->setObjectName(QStringLiteral("summaryCard"));
    col->addWidget(card);

    col->addSpacing(6);
    col->addWidget(
        wcostText(app::tr(QStringLiteral("Waste Log")), 15, QFont::Bold, colmera::scheme().ink, host));
    if (_rows.empty()) {
        auto* none = taskCentredText(app::tr(QStringLiteral("No waste logged yet.")), host);
        none->setMinimumHeight(160);
        col->addWidget(none);
    } else {
        for (const Json& r : _rows)
            col->addWidget(_tile(r));
    }
    col->addStretch();
    _col->addWidget(_body, 1);
    // The body was just created as a child of this widget and so lies above its older siblings.
    // Without raising the button it would be covered by the list after each rebuild.
    if (_fab)
        _fab->raise();
}

QWidget* WasteCostingScreen::_tile(const Json& entry)
{
    const QString reason = rowText(entry, "reason");
    // A null reason is passed on as an empty string, so the bar gets the muted colour whatever
    // text rowText makes of null. The same colour serves the bar and the tag.
    const QColor rc = wasteCostReasonColour(rowField(entry, "reason").is_null() ? QString() : reason);
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    auto* bar = new QWidget(inner);
    bar->setObjectName(QStringLiteral("reasonBar"));
    bar->setProperty("colour", rc.name());
    bar->setFixedWidth(4);
    bar->setAttribute(Qt::WA_StyledBackground, true);
    costEdgeLook(bar, rc);
    h->addWidget(bar);
    auto* names = new QVBoxLayout;
    names->setSpacing(3);
    const QString item = rowText(entry, "item_name");
    auto* name = wcostText(
        item.isEmpty() ? QStringLiteral("-") : item, 14, QFont::DemiBold, colmera::scheme().ink, inner);
    name->setObjectName(QStringLiteral("itemName"));
    names->addWidget(name);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    if (!reason.isEmpty()) {
        auto* tag = new QLabel(trFor(u"WasteCostingScreen", reason), inner);
        tag->setObjectName(QStringLiteral("reasonTag"));
        // The reason comes from stored data. A QLabel guesses the format by default and would
        // render text that looks like markup; plain text shows it letter by letter.
        tag->setTextFormat(Qt::PlainText);
        paintPill(tag, cssColor(rc), cssColor(colmera::withOpacity(rc, 0.15)), 6, QStringLiteral("1px 6px"),
            QStringLiteral("font-size:10px;font-weight:600;"));
        line->addWidget(tag);
    }
    auto* qty = wcostText(wasteCostQtyLine(entry), 11, QFont::Normal, colmera::scheme().mutedText, inner);
    qty->setObjectName(QStringLiteral("qtyLine"));
    line->addWidget(qty, 1);
    names->addLayout(line);
    h->addLayout(names, 1);
    auto* end = new QVBoxLayout;
    end->setSpacing(2);
    auto* cost = wcostText(withCurrency(wcostFix(prodNum(entry, "cost"), 2), QLatin1Char(' ')), 13,
        QFont::Bold, colmera::danger, inner);
    cost->setObjectName(QStringLiteral("entryCost"));
    cost->setHAlign(Qt::AlignRight);
    end->addWidget(cost);
    auto* date = wcostText(rowText(entry, "date"), 11, QFont::Normal, colmera::scheme().mutedText, inner);
    date->setHAlign(Qt::AlignRight);
    end->addWidget(date);
    h->addLayout(end);
    AppCard::Options o;
    o.padding = QMargins(10, 10, 14, 10);
    auto* card = new AppCard(inner, o);
    card->setObjectName(QStringLiteral("wasteTile"));
    return card;
}

platform::ui::BottomSheet* WasteCostingScreen::_showLogWaste()
{
    // While a sheet is open a further call returns that sheet. Going on would wipe _form under the
    // fields the user is typing in.
    if (_sheet)
        return _sheet;
    // Each new sheet starts from the defaults, with no product to follow. A product left over from
    // the last sheet would make repriceCost overwrite the new entry's cost.
    _form = WasteCostForm {};
    _product.reset();
    QVBoxLayout* col = nullptr;
    _sheet = taskSheet(this, QStringLiteral("logWasteSheet"), app::tr(QStringLiteral("Log Waste")), &col);
    _sheetCol = col;
    QPointer<WasteCostingScreen> self(this);
    // The handler remembers which sheet it belongs to. It clears _sheet only if that is still the
    // current one, so a late signal from an earlier sheet cannot make the screen forget a newer
    // one.
    QPointer<platform::ui::BottomSheet> opened(_sheet);
    connect(_sheet, &QDialog::finished, this, [self, opened](int) {
        // A closed sheet is gone for good: the next "Log Waste" starts a new one.
        if (self && self->_sheet == opened)
            self->_sheet = nullptr;
    });
    fillSheet();
    _sheet->open();
    return _sheet;
}

// Does not touch _product: if the cost still follows a product and the quantity reads above 0, the
// cost given here is replaced at once by the computed one. Without an open sheet the form is
// merely kept, and the next _showLogWaste resets it.
void WasteCostingScreen::setForm(const WasteCostForm& f)
{
    _form = f;
    if (_sheet)
        fillSheet();
}

// Lays the sheet's content again from _form, after a product is picked, a reason is tapped or a
// form is set. Nothing typed is lost, because each edit has already been written to _form. The
// pointers to the cost edit, number fields, note and button are renewed on the way.
void WasteCostingScreen::fillSheet()
{
    if (!_sheetCol)
        return;
    QVBoxLayout* col = _sheetCol;
    QWidget* content = col->parentWidget();
    // Everything below the title is laid anew.
    rcpClearFrom(col, 1);
    QPointer<WasteCostingScreen> self(this);
    // Ties a field to a member of _form. textEdited fires for the user's typing but not for
    // setText, so filling the fields here does not count as an edit. With the field itself as
    // context, the connection ends when a refill deletes the field.
    auto bind = [self](QLineEdit* e, QString WasteCostForm::*member, bool reprice) {
        QObject::connect(e, &QLineEdit::textEdited, e, [self, member, reprice](const QString& t) {
            if (!self)
                return;
            self->_form.*member = t;
            if (reprice)
                self->repriceCost();
        });
    };
    auto* item = taskHintField(app::tr(QStringLiteral("Item name")), QStringLiteral("itemName"), 40, content);
    item->setText(_form.itemName);
    bind(item, &WasteCostForm::itemName, false);
    col->addWidget(item);
    auto* qtyRow = new QHBoxLayout;
    qtyRow->setSpacing(8);
    auto* qty = taskHintField(app::tr(QStringLiteral("Quantity")), QStringLiteral("quantity"), 40, content);
    qty->setText(_form.quantity);
    bind(qty, &WasteCostForm::quantity, true);
    // The quantity and the cost are typed amounts; each says what is wrong under itself.
    _qtyField = new NumberField(qty, NumberRules::amount(), content);
    qtyRow->addWidget(_qtyField, 3, Qt::AlignTop);
    auto* unit = taskHintField(app::tr(QStringLiteral("Unit")), QStringLiteral("unit"), 40, content);
    unit->setText(_form.unit);
    bind(unit, &WasteCostForm::unit, true);
    qtyRow->addWidget(unit, 1, Qt::AlignTop);
    col->addLayout(qtyRow);
    auto* costRow = new QHBoxLayout;
    costRow->setSpacing(8);
    auto* cost = taskHintField(app::tr(QStringLiteral("Cost (EGP)")), QStringLiteral("cost"), 40, content);
    cost->setText(_form.cost);
    // The cost has its own handler instead of bind, because typing it must also let go of the
    // product. Otherwise the next change of quantity or unit would overwrite what the user typed.
    QObject::connect(cost, &QLineEdit::textEdited, cost, [self](const QString& t) {
        if (!self)
            return;
        self->_form.cost = t;
        self->_product.reset(); // a cost typed by hand is no longer worked out
        if (self->_priceNote)
            self->_priceNote->setText(app::tr(QStringLiteral("Cost typed by hand")));
    });
    _costEdit = cost;
    // Optional, so an empty cost passes the field's check and is stored as 0 by wasteCostRow.
    _costField = new NumberField(cost, NumberRules::amount().optional(), content);
    costRow->addWidget(_costField, 1, Qt::AlignTop);
    auto* price = new QPushButton(app::tr(QStringLiteral("Cost from product")), content);
    price->setObjectName(QStringLiteral("costFromProduct"));
    price->setFlat(true);
    costLinkLook(price);
    connect(price, &QPushButton::clicked, this, [self] {
        if (!self)
            return;
        // The picker answers later, so the screen is checked again inside the callback. An empty
        // answer leaves the entry as it was.
        InvProductPicker::open(self, self->_form.itemName, [self](std::optional<Json> row) {
            if (self && row)
                self->_priceFrom(*row);
        });
    });
    costRow->addWidget(price);
    col->addLayout(costRow);
    auto* note = new QLabel(content);
    note->setObjectName(QStringLiteral("priceNote"));
    note->setTextFormat(Qt::PlainText);
    costNoteLook(note, colmera::mutedText);
    note->setText(
        app::tr(QStringLiteral("Type the cost, or take it from a product's weighted average cost")));
    _priceNote = note;
    col->addWidget(note);

    col->addWidget(styledText(app::tr(QStringLiteral("Reason")),
        TextStyle::of(12, QFont::DemiBold, colmera::secondaryText), content));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    for (const QString& r : wasteCostReasons()) {
        auto* chip = new platform::ui::ChoiceChip(trFor(u"WasteCostingScreen", r), content);
        chip->setObjectName(QStringLiteral("reason_") + r);
        chip->setCheckable(true);
        chip->setChecked(r == _form.reason);
        chip->setSelectedColor(colmera::fillUnderWhite(colmera::accent));
        connect(chip, &QAbstractButton::clicked, this, [self, r] {
            if (!self)
                return;
            // The form is changed before the refill, since each chip takes its checked state from
            // _form.reason. That is how the previously chosen chip loses its mark.
            self->_form.reason = r;
            self->fillSheet();
        });
        chips->addWidget(chip);
    }
    chips->addStretch();
    col->addLayout(chips);
    auto* log = new QPushButton(app::tr(QStringLiteral("Log Waste")), content);
    log->setObjectName(QStringLiteral("logButton"));
    log->setMinimumHeight(46);
    // A refill while an insert is running creates a new button; it has to start disabled as the
    // old one was.
    log->setEnabled(!_saving);
    paintSubmitButton(log, 10, 700);
    connect(log, &QPushButton::clicked, this, [self] {
        if (self)
            self->_logWaste();
    });
    _logButton = log;
    col->addSpacing(6);
    col->addWidget(log);
    // Must come last: it writes to the cost edit and note made above. With a product set, it
    // replaces the general hint by the product's name and price.
    repriceCost();
}

// _product is set before fillSheet, whose final step works out the cost from it. The product's
// name is taken over only when the user has typed none.
void WasteCostingScreen::_priceFrom(const Json& product)
{
    _product = product;
    if (_form.itemName.trimmed().isEmpty())
        _form.itemName = rowText(product, "name");
    fillSheet();
}

// Keeps the cost in step with quantity and unit while a product is followed. 250 g at a wac of 80
// per kg gives 0.25 × 80 = 20, written as "20.00". If the quantity is blank, unreadable or 0, the
// cost stays as it is and only the note is renewed.
void WasteCostingScreen::repriceCost()
{
    if (!_product)
        return;
    const double wac = rowNumber(*_product, "wac");
    const QString wacUnit = rowText(*_product, "unit");
    const std::optional<double> qty = numberValue(_form.quantity, NumberRules::amount());
    const QString note = rowText(*_product, "name") + QStringLiteral(" · ") + app::tr(QStringLiteral("wac"))
        + QLatin1Char(' ') + wcostFix(wac, 2) + QStringLiteral(" / ") + app::tr(wacUnit);
    if (qty && *qty > 0) {
        _form.cost = wcostFix(wasteCostAtWac(*qty, _form.unit, wac, wacUnit), 2);
        // setText does not emit textEdited, so this does not run the hand-typed handler, which
        // would drop the product after the first computed cost.
        if (_costEdit)
            _costEdit->setText(_form.cost);
    }
    if (_priceNote)
        _priceNote->setText(note);
}

QCoro::Task<> WasteCostingScreen::_logWaste()
{
    if (_saving)
        co_return; // one insert at a time: a second tap waits for the first
    QPointer<WasteCostingScreen> self(this);
    // The entry is dated by the user's local day, as yyyy-MM-dd, taken when the button is tapped
    // and not when the sheet was opened.
    const QString day = platform::clock().nowLocal().date().toString(Qt::ISODate);
    // A typed quantity or cost that does not read says why under its field.
    if (_qtyField && _costField && _form.itemName.trimmed().size() > 0) {
        // checkAll runs first so that both fields are read; the test for above 0 follows only if
        // both pass. A quantity of "0" reads as a number and is stopped by that second step.
        const bool read = NumberField::checkAll({ _qtyField, _costField })
            && _qtyField->checkedPositive(
                QStringLiteral("Enter the quantity as a number above 0, e.g. 250 or 1.5"));
        if (!read) {
            // When both fields have an error the signal carries the quantity's; the cost's is used
            // only if the quantity has none.
            emit logged(false, _qtyField->error().isEmpty() ? _costField->error() : _qtyField->error());
            co_return;
        }
    }
    auto built = wasteCostRow(_form, day);
    if (const QString* why = std::get_if<QString>(&built)) {
        if (_form.itemName.trimmed().isEmpty())
            co_return; // an empty item name does nothing
        // The message is shown over the sheet while one is open, since the screen lies behind it.
        platform::ui::showSnackBar(_sheet ? static_cast<QWidget*>(_sheet) : this, *why, colmera::warning);
        emit logged(false, *why);
        co_return;
    }
    Json row = std::get<Json>(built);
    // Set before the await and taken back on both ways out. If a new path leaves it set, every
    // later tap on the log button returns at the top.
    _saving = true;
    if (_logButton)
        _logButton->setEnabled(false);
    try {
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("waste_log"))
            .insert(row)
            .execute();
        if (!self)
            co_return;
        self->_saving = false;
        // The sheet may have been dismissed while the insert ran; the row is stored all the same,
        // so the signal and the reload below do not depend on it.
        if (self->_sheet)
            self->_sheet->finishWith(QStringLiteral("logged"));
        emit self->logged(true, QString());
        self->_load();
    } catch (...) {
        const QString why
            = failureLine(QStringLiteral("Could not log waste: "), std::current_exception());
        if (!self)
            co_return;
        self->_saving = false;
        // After a failure the sheet and _form are left as they were, so the user can try again
        // without retyping.
        if (self->_logButton)
            self->_logButton->setEnabled(true);
        platform::ui::showSnackBar(
            self->_sheet ? static_cast<QWidget*>(self->_sheet) : self.data(), why, colmera::danger);
        emit self->logged(false, why);
    }
}

void WasteCostingScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The floating button is not part of the column layout, so its place has to be worked out
    // again whenever the size changes.
    taskPlaceFab(this, _fab);
}

QUILLORA_REGISTER_SCREEN(WasteCostingScreen)

} // namespace app
