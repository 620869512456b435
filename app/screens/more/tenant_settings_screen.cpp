/*
 * Loads one tenant row, lets the user edit a working copy of its name, brands and switches, and
 * writes that copy back on save. _load() fills _nameText, _brands and _features, and rebuild()
 * draws the form from those fields. A changed brand or switch draws the body again, while typed
 * text goes straight from the line edits into its field. _save() sends a snapshot of the fields
 * and, once a row has changed, passes the same snapshot to AppState. Loading and saving are
 * coroutines, so the screen may be destroyed while one of them waits; they hold a QPointer to
 * notice it.
 */
#include "app/screens/more/tenant_settings_screen.h"
#include "app/core/widgets/tappable.h"
#include "app/core/screens/screen_parts.h"

#include "app/app_state.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/more/more_kit.h"
#include "app/screens/more/settings_screen.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/utils/errors.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/nav/shell_icon_tile.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "app/widgets/section_title.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

namespace {

// Anything but the first two keys falls through to the APEX label, so a key added to
// tenantSwitchKeys() needs its own branch here, or its row carries the wrong name.
QString tenantSwitchLabel(const QString& key)
{
    if (key == QLatin1String("talabat"))
        return QStringLiteral("Talabat delivery");
    if (key == QLatin1String("biotime"))
        return QStringLiteral("BioTime attendance devices");
    return QStringLiteral("APEX POS (legacy)");
}

// A field without its own frame, on the card that holds it.
void paintTenantField(QWidget* field)
{
    paintField(field,
        { .kinds = QStringLiteral("QLineEdit"), .padding = QStringLiteral("6px 2px"),
            .extra = QStringLiteral("font-size:14px;") });
}

} // namespace

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// rebuild() and tenantFeaturesToWrite() both walk this list: a key added here gets a row on the
// screen and a value in the saved object.
const QStringList& tenantSwitchKeys()
{
    static const QStringList keys { QStringLiteral("talabat"), QStringLiteral("biotime"),
        QStringLiteral("apex_pos") };
    return keys;
}

// With sessionValue true, an empty map gives true, {"talabat": false} gives false, and {"talabat":
// "yes"} gives false as well, because a value that is present but not a boolean is not converted.
bool tenantFlag(const Json& working, const QString& key, bool sessionValue)
{
    const std::string k = key.toStdString();
    // The order of these tests matters: contains() must succeed before working[k] is read, since
    // operator[] on a const JSON object requires the key to exist.
    if (!working.is_object() || !working.contains(k) || working[k].is_null())
        return sessionValue;
    return working[k].is_boolean() && working[k].get<bool>();
}

// With working {"x": 1, "talabat": true} and a session that has just biotime on, the result is
// {"x": 1, "talabat": true, "biotime": true, "apex_pos": false}. A switch nobody touched is
// therefore stored explicitly after the first save.
Json tenantFeaturesToWrite(const Json& working, const std::function<bool(const QString&)>& session)
{
    // A working value that is not an object is replaced by an empty one, because keys cannot be
    // set on, say, an array.
    Json out = working.is_object() ? working : Json::object();
    for (const QString& key : tenantSwitchKeys())
        out[key.toStdString()] = tenantFlag(working, key, session(key));
    return out;
}

// Typing " Luna " stores "Luna"; typing it again is refused, but "luna" is accepted as another
// brand. The list is left untouched when the result is false.
bool tenantAddBrand(QStringList& brands, const QString& typed)
{
    const QString b = typed.trimmed();
    if (b.isEmpty() || brands.contains(b, Qt::CaseSensitive))
        return false;
    brands << b;
    return true;
}

// The first rebuild() shows the loading placeholder, as _loading starts out true. _load() then
// runs up to its first wait and returns here; the form is drawn when the row arrives. _col has to
// exist before rebuild(), which adds the body to it.
TenantSettingsScreen::TenantSettingsScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TenantSettingsScreen"));
    _col = app::screenColumn(this);
    _col->addWidget(new AppTopBar(QStringLiteral("Workspace Settings"), {}, nullptr, this));
    rebuild();
    _load();
}

// Falls back to the session for a switch the row does not hold, so the screen shows what is in
// effect and not just what is stored.
bool TenantSettingsScreen::_flag(const QString& key) const
{
    return tenantFlag(_features, key, AppState::hasFeature(key));
}

// Both columns are checked before any member is assigned: a wrong type throws into the catch
// below, so the screen does not end up with half a row. After a failure _loaded stays false, which
// hides the save button and makes _save() return at once.
QCoro::Task<> TenantSettingsScreen::_load()
{
    QPointer<TenantSettingsScreen> self(this);
    try {
        const Json row = co_await platform::backend::BackendClient::instance()
                             .from(QStringLiteral("tenants"))
                             .select(QStringLiteral("name, brands, features"))
                             .eq(QStringLiteral("id"), AppState::tenantId())
                             .maybeSingle()
                             .execute();
        // The screen may have been closed during the wait, so this test comes before any use of
        // its members.
        if (!self)
            co_return;
        const Json& brands = rowField(row, "brands");
        const Json& features = rowField(row, "features");
        // Null is accepted and handled further down. Another type is refused, because reading it
        // as empty would let a later save overwrite it.
        if (!brands.is_null() && !brands.is_array())
            throw std::runtime_error("brands is not a list");
        if (!features.is_null() && !features.is_object())
            throw std::runtime_error("features is not an object");
        QStringList list;
        if (brands.is_array()) {
            for (const Json& b : brands) {
                // One entry that is not text fails the whole load: ["A", 5] is not shortened to
                // ["A"], which the next save would write back.
                if (!b.is_string())
                    throw std::runtime_error("brands is not a list of text");
                list << toText(b);
            }
        } else {
            // A null column takes the session's brands, whereas an empty array is a real answer
            // and stays empty.
            list = AppState::brands();
        }
        self->_nameText = rowText(row, "name");
        self->_brands = list;
        // Null becomes an empty object, so setSwitch() can add keys to it and _flag() asks the
        // session about every switch.
        self->_features = features.is_object() ? features : Json::object();
        self->_loading = false;
        self->_loaded = true;
        self->rebuild();
        emit self->loadFinished(true);
    } catch (...) {
        endFailedLoad(
            self, app::tr(QStringLiteral("Could not load settings: ")), std::current_exception(), &friendlyError,
            [self] {
                self->_loading = false;
                self->rebuild();
            },
            [self] { emit self->loadFinished(false); });
    }
}

// A refused entry leaves the typed text in the field to be corrected. On success the text is
// cleared before rebuild(), because the new line edit is created from _newBrandText. Focus then
// goes to that new field, so several brands can be typed in a row.
void TenantSettingsScreen::_addBrand()
{
    if (tenantAddBrand(_brands, _newBrandText)) {
        _newBrandText.clear();
        rebuild();
        if (_newBrand)
            _newBrand->setFocus();
    }
}

// Changes the working list alone; the stored row keeps the brand until _save().
void TenantSettingsScreen::removeBrand(const QString& brand)
{
    _brands.removeAll(brand);
    rebuild();
}

// Stores an explicit true or false, which from then on outranks the session's answer in
// tenantFlag().
void TenantSettingsScreen::setSwitch(const QString& key, bool on)
{
    _features[key.toStdString()] = on;
    rebuild();
}

QCoro::Task<> TenantSettingsScreen::_save()
{
    // Saving before the row has loaded would write an empty name and no brands over it.
    if (_saving || !_loaded)
        co_return;
    QPointer<TenantSettingsScreen> self(this);
    // Raised before the first wait, so a second click during the request stops at the guard above.
    // The rebuild() that follows shows the state as a disabled button.
    _saving = true;
    rebuild();
    // The values are copied before the wait because the form stays editable during the request.
    // AppState then receives exactly what was sent, and text typed meanwhile remains in the fields
    // for the next save.
    const Json features
        = tenantFeaturesToWrite(_features, [](const QString& k) { return AppState::hasFeature(k); });
    const QString name = _nameText.trimmed();
    const QStringList brands = _brands;
    Json brandList = Json::array();
    for (const QString& b : brands)
        brandList.push_back(b.toStdString());
    Json values = Json::object();
    values["name"] = name.toStdString();
    values["brands"] = brandList;
    values["features"] = features;
    bool ok = false;
    try {
        const Json changed = co_await platform::backend::BackendClient::instance()
                                 .from(QStringLiteral("tenants"))
                                 .update(values)
                                 .eq(QStringLiteral("id"), AppState::tenantId())
                                 .select(QStringLiteral("id"))
                                 .execute();
        // The update asks for the ids it changed. An empty answer means nothing was written, and
        // it is turned into a failure here so that the session is not updated.
        if (rowsOf(changed).empty())
            throw std::runtime_error("no row was changed");
        // Does not depend on self: the row has already changed, so the session has to follow even
        // if the screen was closed during the request.
        AppState::instance().applyTenantConfig(brands, features, name);
        ok = true;
        if (self)
            platform::ui::showSnackBar(self, app::tr(QStringLiteral("Settings saved")), colmera::success);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (self)
            platform::ui::showSnackBar(
                self, failureLine(QStringLiteral("Could not save: "), why), colmera::danger);
    }
    // Success and failure both arrive here. The button is made usable again before saveFinished is
    // emitted, and a failed save keeps the edits.
    if (!self)
        co_return;
    self->_saving = false;
    self->rebuild();
    emit self->saveFinished(ok);
}

// Replaces the whole body, so whatever must survive a redraw has to live in a member; the text of
// both line edits is restored from _nameText and _newBrandText. Pointers obtained from
// nameField(), brandField() or saveButton() must not be kept across a call.
void TenantSettingsScreen::rebuild()
{
    moreDetachBody(_col, _body);
    // Cleared up front because the loading branch returns without creating new ones; the accessors
    // then give null and not pointers into the old body.
    _name = nullptr;
    _newBrand = nullptr;
    _saveButton = nullptr;
    if (_loading) {
        _body = new LoadingWidget({}, this);
        _col->addWidget(_body, 1);
        return;
    }
    QPointer<TenantSettingsScreen> self(this);
    auto* area = new QScrollArea(this);
    area->setWidgetResizable(true);
    platform::ui::makeClearScrollArea(area);
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 8, 16, 24);
    col->setSpacing(10);

    col->addWidget(new SectionTitle(QStringLiteral("Business"), nullptr, page));
    auto* nameBox = new QWidget;
    auto* nb = new QVBoxLayout(nameBox);
    nb->setContentsMargins(0, 0, 0, 0);
    nb->addWidget(moreWrappedText(app::tr(QStringLiteral("Restaurant / group name")), 12, QFont::DemiBold,
        colmera::scheme().mutedText, nameBox));
    _name = new QLineEdit(_nameText, nameBox);
    _name->setObjectName(QStringLiteral("tenantName"));
    paintTenantField(_name);
    // _save() reads _nameText and not the widget, so each change has to be copied over as it
    // happens.
    connect(_name, &QLineEdit::textChanged, this, [self](const QString& t) {
        if (self)
            self->_nameText = t;
    });
    nb->addWidget(_name);
    col->addWidget(new AppCard(nameBox, page));

    col->addWidget(new SectionTitle(QStringLiteral("Brands"), nullptr, page));
    auto* brandBox = new QWidget;
    auto* bb = new QVBoxLayout(brandBox);
    bb->setContentsMargins(0, 0, 0, 0);
    bb->setSpacing(10);
    bb->addWidget(moreWrappedText(
        app::tr(QStringLiteral("Your brand names appear on vouchers, best-sellers and recipe filters.")), 12,
        QFont::Normal, colmera::scheme().mutedText, brandBox));
    auto* chips = new QWidget(brandBox);
    auto* flow = new platform::ui::FlowLayout(chips, 6);
    for (const QString& b : _brands) {
        auto* chip = new QPushButton(b, chips);
        chip->setObjectName(QStringLiteral("brandChip"));
        chip->setLayoutDirection(layoutDirection());
        chip->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Close, colmera::scheme().mutedText, 14));
        chip->setToolTip(app::tr(QStringLiteral("Remove")));
        paintChip(chip, colmera::scheme().raised, colmera::scheme().ink, colmera::scheme().line, 12,
            QStringLiteral("padding:6px 12px;font-weight:600;"));
        // b is captured by value, since removeBrand() takes out the very list entry that the loop
        // reference points to.
        connect(chip, &QPushButton::clicked, this, [self, b] {
            if (self)
                self->removeBrand(b);
        });
        flow->addWidget(chip);
    }
    bb->addWidget(chips);
    auto* addRow = new QHBoxLayout;
    _newBrand = new QLineEdit(_newBrandText, brandBox);
    _newBrand->setObjectName(QStringLiteral("newBrand"));
    _newBrand->setPlaceholderText(app::tr(QStringLiteral("Add a brand…")));
    paintTenantField(_newBrand);
    connect(_newBrand, &QLineEdit::textChanged, this, [self](const QString& t) {
        if (self)
            self->_newBrandText = t;
    });
    connect(_newBrand, &QLineEdit::returnPressed, this, [self] {
        if (self)
            self->_addBrand();
    });
    addRow->addWidget(_newBrand, 1);
    auto* add = new QToolButton(brandBox);
    add->setObjectName(QStringLiteral("addBrand"));
    add->setAutoRaise(true);
    add->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Plus, colmera::accent, 22));
    connect(add, &QToolButton::clicked, this, [self] {
        if (self)
            self->_addBrand();
    });
    addRow->addWidget(add);
    bb->addLayout(addRow);
    col->addWidget(new AppCard(brandBox, page));

    col->addWidget(new SectionTitle(QStringLiteral("Connections"), nullptr, page));
    auto* conn = new QWidget;
    auto* cc = new QVBoxLayout(conn);
    cc->setContentsMargins(0, 0, 0, 0);
    cc->setSpacing(10);
    // A tap target around a plain row, so the two texts wrap and the row grows with them
    // in a narrow window (a push button keeps the height of its own label).
    auto* posRow = new QWidget;
    auto* ph = new QHBoxLayout(posRow);
    ph->setContentsMargins(0, 8, 0, 8);
    ph->addWidget(new ShellIconTile(
        QStringLiteral("plug"), colmera::accent, colmera::withOpacity(colmera::accent, 0.12), 34, posRow));
    auto* pt = new QVBoxLayout;
    pt->addWidget(moreWrappedText(
        app::tr(QStringLiteral("Connect your POS")), 14, QFont::Bold, colmera::scheme().ink, posRow));
    pt->addWidget(moreWrappedText(app::tr(QStringLiteral("Foodics and others — automatic daily sales")), 12,
        QFont::Normal, colmera::scheme().mutedText, posRow));
    ph->addLayout(pt, 1);
    ph->addWidget(new platform::ui::GlyphWidget(
        platform::ui::Glyph::ChevronEnd, colmera::scheme().mutedText, 16, posRow));
    posRow->setMinimumHeight(66);
    auto* posTap = new core::Tappable(
        posRow,
        [self] {
            if (self)
                openScreenNamed(self, QStringLiteral("PosConnectionsScreen"));
        },
        10, false, conn);
    posTap->setObjectName(QStringLiteral("connectPos"));
    posTap->setCursor(Qt::PointingHandCursor);
    cc->addWidget(posTap);
    auto* divider = new QWidget(conn);
    divider->setFixedHeight(1);
    divider->setAttribute(Qt::WA_StyledBackground);
    paintRoundedFill(divider, colmera::scheme().line.name(QColor::HexArgb), 0);
    cc->addWidget(divider);
    for (const QString& key : tenantSwitchKeys()) {
        auto* row = new QHBoxLayout;
        row->addWidget(moreWrappedText(
                           app::tr(tenantSwitchLabel(key)), 14, QFont::DemiBold, colmera::scheme().ink, conn),
            1);
        auto* sw = new PrefSwitch(_flag(key), false, conn);
        sw->setObjectName(QStringLiteral("switch_") + key);
        // The change is queued because setSwitch() rebuilds the body and so replaces this switch;
        // that has to wait until toggled() has returned. self is tested again inside, as the
        // screen may be closed between the signal and the queued call.
        connect(sw, &QAbstractButton::toggled, this, [self, key](bool on) {
            if (self)
                QMetaObject::invokeMethod(
                    self,
                    [self, key, on] {
                        if (self)
                            self->setSwitch(key, on);
                    },
                    Qt::QueuedConnection);
        });
        row->addWidget(sw);
        cc->addLayout(row);
    }
    col->addWidget(new AppCard(conn, page));

    _saveButton
        = new QPushButton(_saving ? QStringLiteral("…") : app::tr(QStringLiteral("Save settings")), page);
    _saveButton->setObjectName(QStringLiteral("saveSettings"));
    _saveButton->setFixedHeight(48);
    _saveButton->setCursor(Qt::PointingHandCursor);
    _saveButton->setEnabled(_loaded && !_saving);
    // Settings that could not be read are not offered for saving (defaults would replace them).
    _saveButton->setVisible(_loaded);
    paintSolidButton(_saveButton, colmera::accent.name(), 12,
        QStringLiteral("font-weight:700;font-size:14px;"),
        colmera::withOpacity(colmera::accent, 0.45).name(QColor::HexArgb));
    connect(_saveButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->_save();
    });
    col->addSpacing(8);
    col->addWidget(_saveButton);
    col->addStretch();
    // page was created without a parent; the scroll area takes ownership of it here.
    area->setWidget(page);
    _body = area;
    _col->addWidget(_body, 1);
}

QUILLORA_REGISTER_SCREEN(TenantSettingsScreen)

} // namespace app
