/*
 * Keeps a register of suppliers: it reads them into _rows, shows those that match the search as
 * cards, and opens one sheet to add or edit a supplier. A row takes a round trip:
 * SupplierForm::fromRow turns it into form values, the sheet edits them, supplierRecord turns them
 * back into columns, and _saveSupplier writes those and loads the list again. The free functions
 * hold the rules for names, status, terms and contract warnings, so the cards and the form judge a
 * row alike. The list is drawn from _loading, _rows and _search, so a change to one of them shows
 * once rebuildList runs.
 */
#include "app/screens/purchasing/suppliers_screen.h"

#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/purchasing/purchasing_screen.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "app/widgets/status_chip.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/choice_chip.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {

// Turns a form text into a column value: "  Acme " becomes "Acme", while "" and "   " become null,
// so a cleared field clears its column instead of storing an empty string.
Json suppliersTrimmedOrNull(const QString& s)
{
    const QString t = s.trimmed();
    return t.isEmpty() ? Json(nullptr) : Json(t.toStdString());
}

QString suppliersOpt(const Json& row, std::string_view column)
{
    return rowText(row, column);
}

// Reads only the first ten characters, so a plain date and a timestamp give the same day:
// "2025-03-01T08:00:00" is cut to "2025-03-01". Text that does not parse gives no date.
std::optional<QDate> suppliersDate(const Json& row, std::string_view column)
{
    const QDate d = QDate::fromString(rowText(row, column).left(10), Qt::ISODate);
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

// The dash is for display only. The form keeps an empty optional, which supplierRecord writes as
// null.
QString suppliersDateText(const std::optional<QDate>& d)
{
    return d ? d->toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("—");
}

// The sheet's widgets, so the save can read them back.
struct SuppliersSheetFields {
    // Plain pointers to edits owned by the sheet's body. They are valid for the save handler
    // because its button lives in that same body; a new text field must be set here before the
    // button can be clicked.
    QLineEdit *name, *contact, *category, *phone, *email, *whatsapp, *bankName, *accountNo, *iban, *swift,
        *tradeLicense, *taxCard;
};

// Lays two labelled edits side by side at equal width and hands them back through ae and be, which
// must not be null. The caller passes addresses inside SuppliersSheetFields, so the save reads the
// very edits built here.
QHBoxLayout* suppliersPair(QWidget* parent, QVBoxLayout* col, const QString& a, const QString& av,
    QLineEdit** ae, const QString& b, const QString& bv, QLineEdit** be)
{
    auto* h = new QHBoxLayout;
    h->setSpacing(10);
    auto* l = new QVBoxLayout;
    *ae = purchasingField(a, av, parent, l);
    auto* r = new QVBoxLayout;
    *be = purchasingField(b, bv, parent, r);
    h->addLayout(l, 1);
    h->addLayout(r, 1);
    col->addLayout(h);
    return h;
}

// The category is stored as a code ("food_beverage"): the field shows its word, and a
// word left as shown keeps the code it came from.
QString suppliersCategoryWord(const QString& code)
{
    return code.isEmpty() ? code : statusText(code);
}

// Compares the typed text with the word for the loaded code, character for character. If the field
// still reads the word for "food_beverage", that code is returned; if it reads "Linen", then
// "Linen" itself becomes the category. With no loaded code the typed text is taken as it is.
QString suppliersCategoryCode(const QString& typed, const QString& code)
{
    return !code.isEmpty() && typed == suppliersCategoryWord(code) ? code : typed;
}

platform::ui::ChoiceChip* suppliersChip(const QString& label, const QColor& colour, QWidget* parent)
{
    auto* chip = new platform::ui::ChoiceChip(label, parent);
    // The name is built from the label passed in, which the sheet has already translated, so a
    // lookup by object name depends on the interface language.
    chip->setObjectName(QStringLiteral("chip:") + label);
    chip->setCheckable(true);
    // The chosen chip carries white text: the saturated fill in both themes.
    chip->setSelectedColor(colmera::fillUnderWhite(colour));
    return chip;
}

// Every supplier with its terms and bank details, by English name (unnamed last).
QCoro::Task<Json> readSuppliers()
{
    using platform::backend::Nulls;
    using platform::backend::SortOrder;
    // This column list must cover what SupplierForm::fromRow reads. A save writes the whole record
    // back, so a column dropped here would reach the form without its value and the next edit
    // would overwrite what is stored.
    co_return co_await platform::backend::BackendClient::instance()
        .from(QStringLiteral("suppliers"))
        .select(QStringLiteral("id, name_en, name_ar, contact, phone, email, category, is_active, "
                               "is_direct_order, whatsapp_number, status, payment_terms, payment_terms_days, "
                               "bank_name, bank_account_no, bank_iban, bank_swift, trade_license_no, "
                               "tax_card_no, contract_start, contract_end"))
        .order(QStringLiteral("name_en"), SortOrder::Ascending, Nulls::Last)
        .limit(500)
        .execute();
}

} // namespace

// A status that is present wins over is_active, even where the two disagree: status "suspended"
// with is_active true is suspended. The flag counts only when status is null, and then only an
// explicit false makes the supplier inactive; a null flag reads as active.
QString supplierEffectiveStatus(const Json& row)
{
    const Json& status = rowField(row, "status");
    if (!status.is_null())
        return toText(status);
    const Json& active = rowField(row, "is_active");
    if (active.is_boolean() && !active.get<bool>())
        return QStringLiteral("inactive");
    return QStringLiteral("active");
}

// Shared by the card's bar, its status word and the sheet's status chips, so a status has one
// colour throughout. A status outside the known words falls to the grey.
QColor supplierStatusColour(const QString& status)
{
    if (status == QLatin1String("suspended"))
        return colmera::danger;
    if (status == QLatin1String("active"))
        return colmera::success;
    return colmera::mutedText;
}

// The test is for null, not for empty text: name_ar is used only when name_en is null.
QString supplierRegisterName(const Json& row)
{
    const Json& en = rowField(row, "name_en");
    if (!en.is_null())
        return toText(en);
    return rowText(row, "name_ar");
}

// Credit without a day count still gives a text, "Net ?", so the card shows that credit was
// agreed. Terms other than credit and cash give none, and the card leaves that part out.
std::optional<QString> supplierTermsText(const Json& row)
{
    const QString terms = rowText(row, "payment_terms");
    if (terms == QLatin1String("credit")) {
        const Json& days = rowField(row, "payment_terms_days");
        // "Net" is looked up under this screen's own context, as it is for the sheet's day chips,
        // so a card and its chip carry the same word.
        return app::trFor(u"SuppliersScreen", QStringLiteral("Net")) + QLatin1Char(' ')
            + (days.is_null() ? QStringLiteral("?") : wholeText(toNum(days)));
    }
    if (terms == QLatin1String("cash"))
        return app::tr(QStringLiteral("Cash"));
    return std::nullopt;
}

// Takes the current time as an argument, so the result depends only on the row and that instant,
// and the caller can judge a whole list against one moment.
std::optional<SupplierWarning> supplierContractWarning(const Json& row, const QDateTime& now)
{
    const QDate end = QDate::fromString(rowText(row, "contract_end").left(10), Qt::ISODate);
    if (!end.isValid())
        return std::nullopt;
    const QDateTime endMidnight(end, QTime(0, 0), now.timeZone());
    // Truncation toward zero gives the end date a grace day. At noon on 1 June, an end date of 1
    // June is half a day past, -0.5, which truncates to 0 and still counts as expiring soon; from
    // midnight on 2 June it is -1 and expired. At the other end, 2 July is 30.5 days off,
    // truncates to 30 and is still warned about.
    const double days = std::trunc(double(now.secsTo(endMidnight)) / 86400.0);
    if (days > 30)
        return std::nullopt;
    if (days < 0)
        return SupplierWarning { QStringLiteral("Contract expired"), colmera::danger };
    return SupplierWarning { QStringLiteral("Contract expiring soon"), colmera::warning };
}

// Keeps the order of the rows, so a search result stays sorted as it was read. A row without a
// name matches no search text and shows only while the search is empty.
Rows supplierRegisterFiltered(const Rows& rows, const QString& search)
{
    if (search.isEmpty())
        return rows;
    const QString q = search.toLower();
    Rows out;
    for (const Json& r : rows)
        if (supplierRegisterName(r).toLower().contains(q))
            out.push_back(r);
    return out;
}

// Fills the form from a loaded row. It is the counterpart of supplierRecord: a column added to one
// needs its place in the other, or saving an untouched form would change the row.
SupplierForm SupplierForm::fromRow(const Json& row)
{
    SupplierForm f;
    f.name = supplierRegisterName(row);
    f.contact = suppliersOpt(row, "contact");
    f.category = suppliersOpt(row, "category");
    f.phone = suppliersOpt(row, "phone");
    f.email = suppliersOpt(row, "email");
    f.whatsapp = suppliersOpt(row, "whatsapp_number");
    f.bankName = suppliersOpt(row, "bank_name");
    f.accountNo = suppliersOpt(row, "bank_account_no");
    f.iban = suppliersOpt(row, "bank_iban");
    f.swift = suppliersOpt(row, "bank_swift");
    f.tradeLicense = suppliersOpt(row, "trade_license_no");
    f.taxCard = suppliersOpt(row, "tax_card_no");
    f.status = supplierEffectiveStatus(row);
    f.directOrder = rowFlag(row, "is_direct_order");
    const Json& terms = rowField(row, "payment_terms");
    // Null terms stay an empty optional, so no terms chip is checked and null is written back
    // unless the user picks one.
    if (!terms.is_null())
        f.terms = toText(terms);
    const Json& days = rowField(row, "payment_terms_days");
    // A null day count stays empty, while a value that does not convert to a whole number is held
    // as 0. The difference matters on save: an empty optional is written as null, a held 0 as 0.
    if (!days.is_null())
        f.creditDays = wholeInt(toNum(days)).value_or(0);
    f.start = suppliersDate(row, "contract_start");
    f.end = suppliersDate(row, "contract_end");
    return f;
}

// Builds the complete set of columns for insert and update alike. Emptied fields are sent as
// explicit nulls rather than left out, because an update leaves columns it is not given unchanged.
std::optional<Json> supplierRecord(const SupplierForm& f)
{
    const QString name = f.name.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    const bool credit = f.terms && *f.terms == QLatin1String("credit");
    Json r = Json::object();
    r["name_en"] = name.toStdString();
    r["contact"] = suppliersTrimmedOrNull(f.contact);
    r["phone"] = suppliersTrimmedOrNull(f.phone);
    r["email"] = suppliersTrimmedOrNull(f.email);
    r["category"] = suppliersTrimmedOrNull(f.category);
    // Derived from the status, so the two columns agree after a save: "active" writes true, while
    // "inactive" and "suspended" write false.
    r["is_active"] = f.status == QLatin1String("active");
    r["status"] = f.status.toStdString();
    r["is_direct_order"] = f.directOrder;
    // The number is kept only for a direct-order supplier. Turning the switch off hides the field
    // without clearing it, so the text comes back if the switch is turned on again before saving,
    // but a save in between writes null.
    r["whatsapp_number"] = f.directOrder ? suppliersTrimmedOrNull(f.whatsapp) : Json(nullptr);
    r["payment_terms"] = f.terms ? Json(f.terms->toStdString()) : Json(nullptr);
    // Days belong to credit alone. Picking 60 and then changing to cash leaves 60 in the form, and
    // this condition is what keeps it out of the row.
    r["payment_terms_days"] = credit && f.creditDays ? Json(*f.creditDays) : Json(nullptr);
    r["bank_name"] = suppliersTrimmedOrNull(f.bankName);
    r["bank_account_no"] = suppliersTrimmedOrNull(f.accountNo);
    r["bank_iban"] = suppliersTrimmedOrNull(f.iban);
    r["bank_swift"] = suppliersTrimmedOrNull(f.swift);
    r["trade_license_no"] = suppliersTrimmedOrNull(f.tradeLicense);
    r["tax_card_no"] = suppliersTrimmedOrNull(f.taxCard);
    r["contract_start"]
        = f.start ? Json(f.start->toString(QStringLiteral("yyyy-MM-dd")).toStdString()) : Json(nullptr);
    r["contract_end"]
        = f.end ? Json(f.end->toString(QStringLiteral("yyyy-MM-dd")).toStdString()) : Json(nullptr);
    return r;
}

// --- the screen

SuppliersScreen::SuppliersScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SuppliersScreen"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(
        new AppTopBar(QStringLiteral("Suppliers"), QStringLiteral("Vendor master"), nullptr, this));
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 12, 16, 8);
    _searchField = new QLineEdit(this);
    _searchField->setObjectName(QStringLiteral("supplierSearch"));
    _searchField->setPlaceholderText(app::tr(QStringLiteral("Search suppliers...")));
    _searchField->setMinimumHeight(38);
    _searchField->setClearButtonEnabled(true);
    // Typing filters the rows already held and sends no query. The text is kept in _search, so a
    // reload draws its result through the same filter.
    connect(_searchField, &QLineEdit::textChanged, this, [this](const QString& t) {
        _search = t;
        rebuildList();
    });
    searchRow->addWidget(_searchField, 1);
    // The add button is a child of the screen but in no layout: resizeEvent places it and raiseFab
    // keeps it on top of the list.
    _fab = taskFab(this, app::tr(QStringLiteral("Supplier")));
    _fab->setObjectName(QStringLiteral("addSupplier"));
    connect(_fab, &QPushButton::clicked, this, [this] { _edit(); });
    col->addLayout(searchRow);
    _listCol = new QVBoxLayout;
    _listCol->setContentsMargins(0, 0, 0, 0);
    col->addLayout(_listCol, 1);
    // The list ends above the band the add button floats in.
    col->addSpacing(taskFabBand(_fab));
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    // _loading starts out true, so this first call draws the loading state before the query is
    // sent. It needs _listCol, which is why it comes after the layout is built.
    rebuildList();
    _load();
}

SuppliersScreen::~SuppliersScreen() = default;

void SuppliersScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // No layout moves the add button, so each resize has to place it again.
    taskPlaceFab(this, _fab);
}

Rows SuppliersScreen::_filtered() const
{
    return supplierRegisterFiltered(_rows, _search);
}

// Goes through the field rather than setting _search, so the visible text and the filter stay
// together; the field's textChanged signal does the rest, and the same text again causes no
// rebuild.
void SuppliersScreen::setSearch(const QString& text)
{
    _searchField->setText(text);
}

// Hands the shared loader the flag, the redraw, the lead of the failure message, the query and the
// step that stores the answer. That step replaces _rows as a whole, so a saved supplier appears by
// being read again, not by patching a row. The step gets the screen as an argument instead of
// capturing this.
QCoro::Task<LoadOutcome> SuppliersScreen::_load()
{
    return _loads.runSettled(this, &SuppliersScreen::_loading, &SuppliersScreen::rebuildList,
        QStringLiteral("Could not load suppliers: "), readSuppliers,
        [](SuppliersScreen& s, Json answer) { s._rows = rowsOf(answer); });
}

// Replaces the list area as a whole with one of three things: the loading state, a message or the
// cards. _list points to whichever is current, and it must be the only widget in _listCol, as the
// next call removes just that one.
void SuppliersScreen::rebuildList()
{
    if (_list) {
        _listCol->removeWidget(_list);
        // Deferred deletion keeps the old list alive until control is back in the event loop, in
        // case one of its own handlers is still running.
        _list->deleteLater();
        _list = nullptr;
    }
    if (_loading) {
        _list = new LoadingWidget({}, this);
        _listCol->addWidget(_list, 1);
        raiseFab();
        return;
    }
    const Rows shown = _filtered();
    // An empty register and a search without a match both end here.
    if (shown.empty()) {
        _list = centredMessage(app::tr(QStringLiteral("No suppliers yet")), this);
        _listCol->addWidget(_list, 1);
        raiseFab();
        return;
    }
    // Read once for the whole list, so its contract warnings are judged against the same instant.
    const QDateTime now = platform::clock().nowLocal();
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 4, 16, 12);
    col->setSpacing(6);
    QPointer<SuppliersScreen> self(this);
    _list = purchasingScroll(page, this);
    auto* scroll = qobject_cast<QScrollArea*>(_list);
    // The builder captures by value, so it depends on nothing on this function's stack, and it
    // reaches the screen through a QPointer.
    feedRowsAsSeen(scroll, col, shown, [self, now, page](const Json& r) -> QWidget* {
        const colmera::Scheme& sc = colmera::scheme();
        const QString status = supplierEffectiveStatus(r);
        const QColor colour = supplierStatusColour(status);
        auto* inner = new QWidget;
        auto* h = new QHBoxLayout(inner);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(10);
        auto* bar = new QWidget(inner);
        bar->setObjectName(QStringLiteral("statusBar"));
        bar->setFixedWidth(4);
        bar->setAttribute(Qt::WA_StyledBackground, true);
        paintRoundedFill(bar, colour.name(), 2);
        h->addWidget(bar);
        auto* mid = new QVBoxLayout;
        mid->setSpacing(3);
        auto* first = new QHBoxLayout;
        auto* name = purchasingText(supplierRegisterName(r), 14, QFont::Bold, sc.ink, inner);
        name->setObjectName(QStringLiteral("supplierName"));
        first->addWidget(name);
        if (rowFlag(r, "is_direct_order")) {
            auto* direct
                = purchasingText(app::tr(QStringLiteral("Direct")), 10, QFont::Bold, colmera::success, inner);
            direct->setObjectName(QStringLiteral("directBadge"));
            first->addWidget(direct);
        }
        first->addStretch();
        mid->addLayout(first);
        QStringList parts;
        if (!rowText(r, "contact").isEmpty())
            parts << rowText(r, "contact");
        // A phone number keeps its order inside a right-to-left line.
        if (!rowText(r, "phone").isEmpty())
            parts << ltrIsolated(rowText(r, "phone"));
        // The category is a code of the data: its word comes from the status vocabulary.
        if (!rowText(r, "category").isEmpty())
            parts << statusText(rowText(r, "category"));
        // Parts without a value were never added, so the joined line has no stray separators: a
        // supplier with only a phone and cash terms shows two parts and one dot.
        if (const auto terms = supplierTermsText(r))
            parts << *terms;
        auto* second
            = purchasingText(parts.join(QStringLiteral(" · ")), 11, QFont::Normal, sc.mutedText, inner);
        second->setObjectName(QStringLiteral("supplierDetails"));
        mid->addWidget(second);
        if (const auto warning = supplierContractWarning(r, now)) {
            auto* w = purchasingText(app::tr(warning->text), 11, QFont::DemiBold, warning->colour, inner);
            w->setObjectName(QStringLiteral("contractWarning"));
            mid->addWidget(w);
        }
        h->addLayout(mid, 1);
        // Only exceptions are spelled out; an active supplier is marked by the colour of its bar
        // alone.
        if (status != QLatin1String("active")) {
            auto* st = purchasingText(statusText(status).toUpper(), 10, QFont::Bold, colour, inner);
            st->setObjectName(QStringLiteral("statusText"));
            h->addWidget(st);
        }
        AppCard::Options o;
        o.padding = QMargins(10, 10, 12, 10);
        // The tap comes long after this builder has returned, so the card keeps its own copy of
        // the row. The sheet therefore opens with the values as listed, without a new query.
        const Json row = r;
        o.onTap = [self, row] {
            if (self)
                self->_edit(row);
        };
        auto* card = new AppCard(inner, o, page);
        card->setObjectName(QStringLiteral("supplierTile"));
        return card;
    });
    col->addStretch();
    _listCol->addWidget(_list, 1);
    raiseFab();
}

// A widget added later is stacked above its older siblings, so each new list would cover the add
// button. Every way out of rebuildList calls this for that reason.
void SuppliersScreen::raiseFab()
{
    if (_fab)
        _fab->raise();
}

// Builds the sheet for both cases and returns its body without waiting for the user. Chips, the
// switch and the date buttons write into the shared form as they are used, while text fields are
// read only when the save button is clicked. A new supplier starts from the form's defaults, with
// status "active".
QWidget* SuppliersScreen::_edit(const std::optional<Json>& row)
{
    const bool isNew = !row.has_value();
    // An empty id is what tells _saveSupplier to insert instead of update.
    const QString id = row ? rowText(*row, "id") : QString();
    // Shared because the handlers below run after this function has returned; the form lives as
    // long as one of them holds it.
    auto form = std::make_shared<SupplierForm>(row ? SupplierForm::fromRow(*row) : SupplierForm {});
    const colmera::Scheme& sc = colmera::scheme();

    auto* sheet = new platform::ui::BottomSheet(window(), 0.95);
    sheet->setObjectName(QStringLiteral("supplierSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setPanelColor(sc.surface);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("supplierForm"));
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(20, 14, 20, 20);
    col->setSpacing(6);
    col->addWidget(purchasingText(app::tr(isNew ? QStringLiteral("New supplier") : QStringLiteral("Edit supplier")),
        18, QFont::Bold, sc.ink, body));
    auto fields = std::make_shared<SuppliersSheetFields>();
    fields->name = purchasingField(app::tr(QStringLiteral("Name *")), form->name, body, col);
    suppliersPair(body, col, app::tr(QStringLiteral("Contact person")), form->contact, &fields->contact,
        app::tr(QStringLiteral("Category")), suppliersCategoryWord(form->category), &fields->category);
    suppliersPair(body, col, app::tr(QStringLiteral("Phone")), form->phone, &fields->phone,
        app::tr(QStringLiteral("Email")), form->email, &fields->email);

    // status
    col->addWidget(
        purchasingText(app::tr(QStringLiteral("Status")), 12, QFont::DemiBold, sc.mutedText, body));
    auto* statusRow = new QHBoxLayout;
    // A button group is exclusive by default, so checking one chip clears the others. Status,
    // terms and days each have their own group and do not disturb one another.
    auto* statusGroup = new QButtonGroup(body);
    for (const auto& [key, label] :
        QList<QPair<QString, QString>> { { QStringLiteral("active"), QStringLiteral("Active") },
            { QStringLiteral("inactive"), QStringLiteral("Inactive") },
            { QStringLiteral("suspended"), QStringLiteral("Suspended") } }) {
        auto* chip = suppliersChip(app::tr(label), supplierStatusColour(key), body);
        // A stored status outside these three checks no chip. The form still holds it, and saving
        // writes it back unchanged unless a chip is clicked.
        chip->setChecked(form->status == key);
        statusGroup->addButton(chip);
        const QString k = key;
        // Listens to clicked, not toggled, so only the user's own choice writes to the form and
        // not the unchecking of the chip chosen before.
        connect(chip, &QAbstractButton::clicked, body, [form, k] { form->status = k; });
        statusRow->addWidget(chip);
    }
    statusRow->addStretch();
    col->addLayout(statusRow);

    // direct order
    auto* direct
        = new platform::ui::SwitchTile(app::tr(QStringLiteral("Direct-order supplier (WhatsApp)")), {}, body);
    direct->setObjectName(QStringLiteral("directSwitch"));
    direct->setChecked(form->directOrder);
    col->addWidget(direct);
    auto* whatsappBox = new QWidget(body);
    auto* wcol = new QVBoxLayout(whatsappBox);
    wcol->setContentsMargins(0, 0, 0, 0);
    fields->whatsapp
        = purchasingField(app::tr(QStringLiteral("WhatsApp number")), form->whatsapp, whatsappBox, wcol);
    // Set by hand because the switch got its state before the handler below was connected.
    whatsappBox->setVisible(form->directOrder);
    col->addWidget(whatsappBox);
    connect(direct, &QAbstractButton::toggled, body, [form, whatsappBox](bool on) {
        form->directOrder = on;
        whatsappBox->setVisible(on);
    });

    // payment terms
    auto* divider = new QFrame(body);
    divider->setFrameShape(QFrame::HLine);
    col->addWidget(divider);
    col->addWidget(purchasingText(app::tr(QStringLiteral("Payment terms")), 14, QFont::Bold, sc.ink, body));
    auto* termsRow = new QHBoxLayout;
    auto* termsGroup = new QButtonGroup(body);
    auto* daysBox = new QWidget(body);
    auto* daysRow = new QHBoxLayout(daysBox);
    daysRow->setContentsMargins(0, 0, 0, 0);
    auto* daysGroup = new QButtonGroup(body);
    for (const auto& [key, label] :
        QList<QPair<QString, QString>> { { QStringLiteral("cash"), QStringLiteral("Cash") },
            { QStringLiteral("credit"), QStringLiteral("Credit") } }) {
        auto* chip = suppliersChip(app::tr(label), colmera::accent, body);
        chip->setChecked(form->terms && *form->terms == key);
        termsGroup->addButton(chip);
        const QString k = key;
        connect(chip, &QAbstractButton::clicked, body, [form, k, daysBox] {
            form->terms = k;
            // Only visibility changes here. The chosen days stay in the form, so going from credit
            // to cash and back finds the same chip checked.
            daysBox->setVisible(k == QLatin1String("credit"));
        });
        termsRow->addWidget(chip);
    }
    termsRow->addStretch();
    col->addLayout(termsRow);
    for (int d : { 30, 45, 60, 90 }) {
        auto* chip = suppliersChip(
            app::trFor(u"SuppliersScreen", QStringLiteral("Net")) + QLatin1Char(' ') + QString::number(d),
            colmera::accent, daysBox);
        // A stored count outside the four, such as 15, leaves the chips unchecked but stays in the
        // form, and is saved as 15 unless a chip is clicked.
        chip->setChecked(form->creditDays == d);
        daysGroup->addButton(chip);
        connect(chip, &QAbstractButton::clicked, body, [form, d] { form->creditDays = d; });
        daysRow->addWidget(chip);
    }
    daysRow->addStretch();
    daysBox->setVisible(form->terms && *form->terms == QLatin1String("credit"));
    col->addWidget(daysBox);

    col->addWidget(purchasingText(app::tr(QStringLiteral("Banking details")), 14, QFont::Bold, sc.ink, body));
    suppliersPair(body, col, app::tr(QStringLiteral("Bank name")), form->bankName, &fields->bankName,
        app::tr(QStringLiteral("Account number")), form->accountNo, &fields->accountNo);
    suppliersPair(body, col, app::trFor(u"SuppliersScreen", QStringLiteral("IBAN")), form->iban, &fields->iban,
        app::tr(QStringLiteral("Swift")), form->swift, &fields->swift);
    col->addWidget(purchasingText(app::tr(QStringLiteral("Compliance")), 14, QFont::Bold, sc.ink, body));
    suppliersPair(body, col, app::tr(QStringLiteral("Trade license #")), form->tradeLicense,
        &fields->tradeLicense, app::tr(QStringLiteral("Tax card #")), form->taxCard, &fields->taxCard);

    // contract dates
    col->addWidget(purchasingText(app::tr(QStringLiteral("Contract")), 14, QFont::Bold, sc.ink, body));
    auto* dates = new QHBoxLayout;
    // The member pointer lets one builder serve both dates. It may capture by reference because it
    // is called only within this function; the click handler inside outlives it and so takes its
    // values by copy.
    auto dateField = [&](const QString& label, std::optional<QDate> SupplierForm::*member) {
        auto* box = new QVBoxLayout;
        box->addWidget(purchasingText(label, 12, QFont::DemiBold, sc.mutedText, body));
        auto* b = new QPushButton(suppliersDateText((*form).*member), body);
        b->setObjectName(QStringLiteral("date:") + label);
        b->setMinimumHeight(36);
        purchasingPaintFieldButton(b, false);
        connect(b, &QPushButton::clicked, body, [form, member, b, label] {
            // The picker opens on the date already held, or on today when there is none.
            const QDate initial = ((*form).*member).value_or(platform::clock().nowLocal().date());
            (*form).*member = platform::ui::pickDate(b, initial, QDate(2000, 1, 1), QDate(2100, 1, 1), label,
                app::tr(QStringLiteral("OK")), app::tr(QStringLiteral("Cancel")));
            b->setText(suppliersDateText((*form).*member));
        });
        box->addWidget(b);
        dates->addLayout(box, 1);
    };
    dateField(app::tr(QStringLiteral("Start")), &SupplierForm::start);
    dateField(app::tr(QStringLiteral("End")), &SupplierForm::end);
    col->addLayout(dates);

    auto* save = new QPushButton(app::tr(isNew ? QStringLiteral("Add supplier") : QStringLiteral("Save")), body);
    save->setObjectName(QStringLiteral("saveSupplier"));
    save->setMinimumHeight(44);
    paintSolidButton(
        save, colmera::fillUnderWhite(colmera::accent).name(), 10, QStringLiteral("font-weight:700;"));
    // The sheet is opened on the window, not on this screen, so it can still be there when the
    // screen is gone. Both are held weakly, and the handler checks the screen first.
    QPointer<SuppliersScreen> self(this);
    QPointer<QWidget> guard(sheet);
    connect(save, &QPushButton::clicked, body, [self, form, fields, id, guard] {
        if (!self)
            return;
        // Works on a copy, so form->category keeps the code that was loaded. After a failed save
        // the sheet stays open, and the next click still compares the field with that code.
        SupplierForm f = *form;
        f.name = fields->name->text();
        f.contact = fields->contact->text();
        f.category = suppliersCategoryCode(fields->category->text(), form->category);
        f.phone = fields->phone->text();
        f.email = fields->email->text();
        f.whatsapp = fields->whatsapp->text();
        f.bankName = fields->bankName->text();
        f.accountNo = fields->accountNo->text();
        f.iban = fields->iban->text();
        f.swift = fields->swift->text();
        f.tradeLicense = fields->tradeLicense->text();
        f.taxCard = fields->taxCard->text();
        self->_saveSupplier(f, id, guard);
    });
    col->addWidget(save);
    auto* scroll = new platform::ui::SheetScrollBody(body);
    sheet->setContent(scroll);
    sheet->open();
    return body;
}

// The arguments are taken by value because the coroutine goes on after its caller has returned,
// when references could dangle. It returns true only when the write went through; without a name
// it writes nothing and leaves the sheet open.
QCoro::Task<bool> SuppliersScreen::_saveSupplier(SupplierForm form, QString id, QPointer<QWidget> sheet)
{
    const std::optional<Json> record = supplierRecord(form);
    if (!record || _saving)
        co_return false; // nothing without a name; one save at a time
    QPointer<SuppliersScreen> self(this);
    // Set before the first suspension, so a second click during the write is turned away above. It
    // has to be cleared on failure as well, or the screen could not save again.
    _saving = true;
    QString failure;
    try {
        auto& db = platform::backend::BackendClient::instance();
        if (id.isEmpty())
            co_await db.from(QStringLiteral("suppliers")).insert(*record).execute();
        else
            co_await db.from(QStringLiteral("suppliers"))
                .update(*record)
                .eq(QStringLiteral("id"), id)
                .execute();
    } catch (...) {
        // The error is turned into text here because the current exception exists only inside the
        // handler; the rest of the function then needs just the string.
        failure = friendlyError(std::current_exception());
    }
    // The screen may have been destroyed during the wait. From here on its members are reached
    // only through self, and without it just the result is reported.
    if (!self)
        co_return failure.isEmpty();
    self->_saving = false;
    if (!failure.isEmpty()) {
        // The message is shown only while the sheet is still there. The sheet is not closed on
        // failure, so what was typed can be sent again.
        if (sheet)
            platform::ui::showSnackBar(
                self, failureLine(QStringLiteral("Could not save supplier: "), failure), colmera::danger);
        co_return false;
    }
    // The user may have closed the sheet during the write. The pointer is then null, the cast
    // gives null too, and the signal and the reload below still follow.
    if (auto* s = qobject_cast<platform::ui::BottomSheet*>(sheet.data()))
        s->finishWith(QVariant());
    emit self->savedSupplier();
    self->_load();
    co_return true;
}

QUILLORA_REGISTER_SCREEN(SuppliersScreen)

} // namespace app
