/*
 * Sets up a point-of-sale system for each branch: it lists the branches with their state, shows a
 * grid of supported brands, and writes brand, endpoint and key to `pos_configs`. `_load` reads the
 * branches, their configurations and which of them have a key, then joins the last two by branch
 * id into `_configs`, from which `rebuild` draws the page. A tap on a branch opens
 * `_configureBranch` directly, while a tap on a brand goes through `_setUpBrand`, which first
 * settles the branch. `_save` stores the sheet's values and starts a new load. The screen can
 * vanish or reload during a wait, so `_load` checks `self` and `_generation` after each read.
 */
#include "app/screens/more/pos_integration_screen.h"

#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/data/ref_data.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/more/intake_kit.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"

#include "platform/ui/bottom_sheet.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include <QSet>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace app {

namespace {

// Leaves the colour invalid; `posBrands` fills it in from the entry's tone on every call.
PosBrand posIntBrand(const char* id, const char* name, const char* hint, const char* mark)
{
    return PosBrand { QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(hint), QColor(),
        QString::fromUtf8(mark) };
}

// A brand's tile of the grid and of the sheet's strip.
QWidget* posIntBrandTile(const PosBrand& b, bool selected, int markSize, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(6, 8, 6, 8);
    col->setSpacing(6);
    // The mark size also tells the two uses apart. The sheet's strip passes 24, so its marks are
    // grey until selected; the page's grid passes 26 and is coloured throughout. The 14 pixels on
    // top give marks of 38 and 40.
    col->addWidget(intakeMark(b.mark, selected || markSize > 24 ? b.color : colmera::scheme().mutedText,
                       markSize + 14, w),
        0, Qt::AlignHCenter);
    auto* name = intakeText(app::tr(b.name), 11, QFont::DemiBold, selected ? b.color : colmera::scheme().ink, w);
    name->setHAlign(Qt::AlignHCenter);
    name->setMaxLines(2);
    col->addWidget(name);
    return w;
}

} // namespace

const QList<PosBrand>& posBrands()
{
    // Pairs a brand with a tone and not with a finished colour, because the entries are built once
    // while the colour has to follow the theme installed at the time of the call.
    struct Entry {
        PosBrand brand;
        IntakeTone tone;
    };
    // The order is the display order, and "custom" must stay last: `posBrandOf` falls back to the
    // last entry for an unknown id. The ids are stored in `pos_brand`, so renaming one would leave
    // saved branches with an id that is no longer known. Names and hints are kept untranslated and
    // go through `app::tr` when the tiles and the hint are drawn.
    static const QList<Entry> entries {
        { posIntBrand("foodics", "Foodics", "Go to Foodics Dashboard → Settings → API Access → Generate Key", "F"),
            IntakeTone::Info },
        { posIntBrand("comsys", "Comsys", "Open Comsys Manager → Tools → API Settings → Copy your key", "C"),
            IntakeTone::Info },
        { posIntBrand("odoo", "Odoo", "Odoo → your user profile → Account Security → New API Key", "O"),
            IntakeTone::Danger },
        { posIntBrand("syrve", "Syrve (iiko)", "Syrve BackOffice → Administration → API → Create new token", "SY"),
            IntakeTone::Success },
        { posIntBrand("microtech", "Microtech", "Microtech ERP → Settings → External Access → API Keys", "MT"),
            IntakeTone::Secondary },
        { posIntBrand("3s_pos", "3S POS", "Contact 3S POS support to get your API credentials", "3S"),
            IntakeTone::Danger },
        { posIntBrand(
              "simple_touch", "Simple Touch", "Simple Touch → Admin Panel → API Integration → New Key", "ST"),
            IntakeTone::Info },
        { posIntBrand(
              "micros", "Oracle MICROS", "MICROS Simphony → Admin → Workstation → Cloud API → Generate", "OR"),
            IntakeTone::Danger },
        { posIntBrand("simphony", "Oracle Simphony",
              "Simphony Cloud Portal → Configuration → API Access → Create Token", "OS"),
            IntakeTone::Danger },
        { posIntBrand(
              "apex", "APEX", "APEX System → Administration → API Management → New Integration", "AX"),
            IntakeTone::Accent },
        { posIntBrand("geidea", "Geidea",
              "Geidea merchant portal → API credentials (or ask your Geidea account manager)", "G"),
            IntakeTone::Info },
        { posIntBrand("qoyod", "Qoyod", "Qoyod → Settings → API → Generate API key", "Q"), IntakeTone::Success },
        { posIntBrand("custom", "Custom / Other",
              "Enter your POS API endpoint URL and authentication key below", "+"),
            IntakeTone::Muted },
    };
    // Filled once, in the order of `entries`, so that index i means the same brand in both lists
    // when the colours are set below. Since every call writes into this shared list, call it from
    // the GUI thread only.
    static QList<PosBrand> list;
    if (list.isEmpty())
        for (const Entry& e : entries)
            list.append(e.brand);
    // Each mark in its theme word of the installed theme, set in place (references
    // handed out stay valid).
    for (qsizetype i = 0; i < list.size(); ++i)
        list[i].color = intakeTone(entries[i].tone);
    return list;
}

// Needed beside `posBrandOf`, whose fallback makes an unknown id look like "custom".
bool posBrandKnown(const QString& id)
{
    for (const PosBrand& b : posBrands())
        if (b.id == id)
            return true;
    return false;
}

// The reference points into the shared list and stays valid, but its colour changes if a later
// `posBrands` call finds another theme.
const PosBrand& posBrandOf(const QString& id)
{
    for (const PosBrand& b : posBrands())
        if (b.id == id)
            return b;
    // An unknown or empty id gets the "custom" entry, so callers always have a hint and a mark to
    // draw.
    return posBrands().back();
}

std::optional<QString> posEndpointProblem(const QString& endpoint)
{
    const QUrl url(endpoint.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return QStringLiteral("The API address must start with https:// and name a host");
    return std::nullopt;
}

Json posConfigRecord(
    const QString& branchId, const QString& brand, const QString& key, const QString& endpoint)
{
    // Writes the endpoint whatever the brand, and marks the configuration active with each save.
    Json r { { "branch_id", branchId.toStdString() }, { "pos_brand", brand.toStdString() },
        { "endpoint", endpoint.trimmed().toStdString() }, { "is_active", true } };
    const QString k = key.trimmed();
    // A key field left blank, or holding just spaces, adds no `api_key` to the record. That is
    // what lets the sheet offer to keep the saved key; writing the blank text would replace it.
    if (!k.isEmpty())
        r["api_key"] = k.toStdString();
    return r;
}

bool posBranchConnected(const std::optional<Json>& config)
{
    // `_key_saved` is no column of the table but a flag that `_load` adds to the row. A branch
    // with a stored brand but no key therefore counts as not connected.
    return config && rowFlag(*config, "_key_saved");
}

QString posBranchLine(const std::optional<Json>& config)
{
    if (!posBranchConnected(config))
        return app::tr(QStringLiteral("Tap to configure POS"));
    const QString id = rowText(*config, "pos_brand");
    // An id outside the list is shown as stored: a `pos_brand` of "abc" reads "abc connected",
    // where `posBrandOf` alone would have named it "Custom / Other".
    const QString name = posBrandKnown(id) ? posBrandOf(id).name : id;
    // In Arabic the state leads and the system's name follows it.
    if (appIsArabic())
        return app::tr(QStringLiteral("Connected")) + QStringLiteral(": ") + name;
    return name + QStringLiteral(" connected");
}

PosIntegrationScreen::PosIntegrationScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PosIntegrationScreen"));
    _col = app::screenColumn(this);
    auto* refresh = new QToolButton(this);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Refresh, colmera::scheme().ink, 18));
    refresh->setFixedSize(36, 36);
    refresh->setAutoRaise(true);
    // The button belongs to the top bar and not to the page body, so it survives the rebuild that
    // its own click sets off.
    connect(refresh, &QToolButton::clicked, this, [this] { _load(); });
    _col->addWidget(new AppTopBar(
        QStringLiteral("POS Integration"), QStringLiteral("Connect per branch"), refresh, this));
    rebuild();
    _load();
}

// Returns a copy, so a sheet or card can go on using it after `_load` has cleared `_configs`.
std::optional<Json> PosIntegrationScreen::configOf(const QString& branchId) const
{
    const auto it = _configs.constFind(branchId);
    if (it == _configs.constEnd())
        return std::nullopt;
    return *it;
}

QCoro::Task<> PosIntegrationScreen::_load()
{
    QPointer<PosIntegrationScreen> self(this);
    const quint64 generation = ++_generation;
    // Every load goes back to the placeholder, so no branch can be tapped on the page while its
    // data is being replaced.
    _loading = true;
    rebuild();
    try {
        const Rows branches = co_await RefData::branches();
        // Repeated after each of the three reads, because every `co_await` is a point where the
        // screen can be deleted or a newer load can start. With load 1 waiting and load 2 begun,
        // `_generation` is 2 and load 1 stops at its next check.
        if (!self || generation != self->_generation)
            co_return;
        // The key itself is never read back: a second read asks which branches have one.
        auto& db = platform::backend::BackendClient::instance();
        const Json configs = co_await db.from(QStringLiteral("pos_configs"))
                                 .select(QStringLiteral("branch_id, pos_brand, endpoint"))
                                 .limit(50)
                                 .execute();
        if (!self || generation != self->_generation)
            co_return;
        const Json keyed = co_await db.from(QStringLiteral("pos_configs"))
                               .select(QStringLiteral("branch_id"))
                               .neq(QStringLiteral("api_key"), QString())
                               .limit(50)
                               .execute();
        if (!self || generation != self->_generation)
            co_return;
        QSet<QString> withKey;
        for (const Json& k : rowsOf(keyed))
            withKey.insert(rowText(k, "branch_id"));
        // The members are replaced after all three reads have succeeded. If any of them throws,
        // branches and configurations stay as the last good load left them and still match each
        // other.
        self->_branches = branches;
        self->_configs.clear();
        for (Json c : rowsOf(configs)) {
            // Joins the two answers by branch. If `configs` has b1 and b2 while `keyed` has just
            // b1, then b1 gets true and b2 false, and b2 is drawn as not yet connected.
            c["_key_saved"] = withKey.contains(rowText(c, "branch_id"));
            self->_configs.insert(rowText(c, "branch_id"), c);
        }
        app::settleLoad(self.data(), self->_loading, &PosIntegrationScreen::rebuild);
    } catch (...) {
        // The text is made from the exception alone, without touching the screen, so it can come
        // before the check.
        const QString why = friendlyError(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        // Settles the loading state as the good path does, and passes the reason along so that the
        // failure does not look like an empty list of branches.
        app::settleLoad(self.data(), self->_loading, &PosIntegrationScreen::rebuild,
            failureLine(QStringLiteral("Could not load POS data: "), why));
    }
}

// Finds the branch the tapped brand is meant for: none gives a notice, a single one goes straight
// to its sheet, and two or more bring up a chooser.
void PosIntegrationScreen::_setUpBrand(const PosBrand& brand)
{
    if (_branches.empty()) {
        platform::ui::showSnack(
            this, platform::ui::SnackTone::Neutral, app::tr(QStringLiteral("Add a branch first")));
        return;
    }
    if (_branches.size() == 1) {
        _configureBranch(_branches.front(), brand.id);
        return;
    }
    QVBoxLayout* col = nullptr;
    auto* chooser = intakeSheet(this, QStringLiteral("branchChooser"), &col, 0.75);
    QWidget* content = col->parentWidget();
    auto* head = new QHBoxLayout;
    head->addWidget(intakeMark(brand.mark, brand.color, 36, content));
    head->addWidget(intakeText(app::tr(QStringLiteral("Set up")) + QLatin1Char(' ') + app::tr(brand.name), 17,
                        QFont::Bold, colmera::scheme().ink, content),
        1);
    col->addLayout(head);
    col->addWidget(intakeText(app::tr(QStringLiteral("Which branch uses this POS?")), 13, QFont::Normal,
        colmera::scheme().secondaryText, content));
    QPointer<PosIntegrationScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(chooser);
    const QString brandId = brand.id;
    for (const Json& b : _branches) {
        auto* inner = new QWidget;
        auto* h = new QHBoxLayout(inner);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(intakeText(rowText(b, "name"), 14, QFont::DemiBold, colmera::scheme().ink, inner), 1);
        // Marks a branch as soon as it has a row, with or without a key, since picking it here
        // would change that row. This is wider than `posBranchConnected`, which the page uses.
        if (configOf(rowText(b, "id")))
            h->addWidget(
                intakeText(app::tr(QStringLiteral("Configured")), 12, QFont::Bold, colmera::success, inner));
        h->addWidget(new platform::ui::GlyphWidget(
            platform::ui::Glyph::ChevronEnd, colmera::scheme().mutedText, 18, inner));
        AppCard::Options o;
        // A copy, because a load can replace `_branches` while the chooser is open.
        const Json branch = b;
        // The chooser is closed before the next sheet opens, so the two do not stack. Sheet and
        // screen are checked apart, as either can be gone without the other.
        o.onTap = [self, guard, branch, brandId] {
            if (guard)
                guard->close();
            if (self)
                self->_configureBranch(branch, brandId);
        };
        auto* card = new AppCard(inner, o, content);
        card->setObjectName(QStringLiteral("chooserRow"));
        col->addWidget(card);
    }
    chooser->open();
}

platform::ui::BottomSheet* PosIntegrationScreen::_configureBranch(const Json& branch, const QString& brandId)
{
    const QString branchId = rowText(branch, "id");
    const std::optional<Json> config = configOf(branchId);
    const bool keySaved = posBranchConnected(config);
    // The brand asked for wins, then the stored one, then the first of the list. Tapping a branch
    // saved as "custom" starts on "custom"; reaching the same branch through another brand's tile
    // starts on that brand. The value is shared because the tiles, the painter and the save button
    // go on using it after this method has returned.
    auto selected = std::make_shared<QString>(!brandId.isEmpty()
            ? brandId
            : (config && !rowText(*config, "pos_brand").isEmpty() ? rowText(*config, "pos_brand")
                                                               : QStringLiteral("foodics")));

    QVBoxLayout* col = nullptr;
    auto* sheet = intakeSheet(this, QStringLiteral("configureSheet"), &col);
    QWidget* content = col->parentWidget();
    col->addWidget(intakeText(
        app::tr(QStringLiteral("POS for %1")).arg(rowText(branch, "name")), 17, QFont::Bold, colmera::scheme().ink, content));
    col->addWidget(intakeText(app::tr(QStringLiteral("Select POS System")), 13, QFont::DemiBold,
        colmera::scheme().secondaryText, content));

    // Created without a parent, as `setWidget` below hands it to the scroll area. Its layout is
    // set before that call, which `QScrollArea` needs in order to size the content.
    auto* strip = new QWidget;
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(0, 0, 0, 0);
    stripRow->setSpacing(8);
    auto* stripScroll = new QScrollArea(content);
    stripScroll->setFrameShape(QFrame::NoFrame);
    stripScroll->setWidgetResizable(true);
    stripScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stripScroll->setFixedHeight(112);
    stripScroll->setWidget(strip);
    col->addWidget(stripScroll);

    auto* hint = intakeText(QString(), 12, QFont::Normal,
        colmera::scheme().dark ? colmera::scheme().secondaryText : colmera::info, nullptr);
    hint->setObjectName(QStringLiteral("brandHint"));
    hint->setWrap(true);
    col->addWidget(intakeTintBox(
        hint, colmera::withOpacity(colmera::info, 0.08), colmera::withOpacity(colmera::info, 0.2), content));

    // A box of its own lets the painter show or hide the label and the field together.
    auto* endpointBox = new QWidget(content);
    auto* eb = new QVBoxLayout(endpointBox);
    eb->setContentsMargins(0, 0, 0, 0);
    QLineEdit* endpoint = intakeField(eb, app::tr(QStringLiteral("API Endpoint URL")),
        QStringLiteral("https://api.example-pos.com/v1"), QStringLiteral("endpointField"));
    // The field is filled even when its box is hidden, and its text goes to `_save` for any brand,
    // so saving does not blank a stored endpoint.
    if (config)
        endpoint->setText(rowText(*config, "endpoint"));
    col->addWidget(endpointBox);
    // The field starts empty, and just the placeholder tells whether a key exists, since the key
    // is not part of what `_load` reads.
    QLineEdit* key = intakeField(col, app::tr(QStringLiteral("API Key")),
        keySaved ? app::tr(QStringLiteral("Key saved — leave empty to keep it"))
                 : app::tr(QStringLiteral("Paste your API key here")),
        QStringLiteral("keyField"));
    key->setEchoMode(QLineEdit::Password);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto* test = intakeOutlined(app::tr(QStringLiteral("Test Connection")), colmera::accent, content);
    test->setObjectName(QStringLiteral("testButton"));
    auto* save = intakeButton(app::tr(QStringLiteral("Save")), colmera::accent, content);
    save->setObjectName(QStringLiteral("saveButton"));
    buttons->addWidget(test, 1);
    buttons->addWidget(save, 1);
    col->addLayout(buttons);
    auto* note = intakeText(QString(), 12, QFont::DemiBold, colmera::info, content);
    note->setObjectName(QStringLiteral("testNote"));
    note->setWrap(true);
    note->hide();
    col->addWidget(note);

    // Draws the strip and the fields for the selected brand.
    auto paint = std::make_shared<std::function<void()>>();
    // The painter is held by a shared pointer that it also captures, because a tap on a tile has
    // to run it again. That circle keeps it alive until the sheet's `destroyed` handler below
    // empties the function; without that handler it would leak with every sheet.
    QPointer<QWidget> stripGuard(strip);
    *paint = [stripGuard, stripRow, selected, hint, endpointBox, paint] {
        if (!stripGuard)
            return;
        // `takeAt` hands the item over, so it is deleted here, but the widget gets `deleteLater`:
        // the repaint usually runs inside the tap of one of these very tiles, and deleting that
        // tile at once would pull it away under its own handler. The stretch at the end has no
        // widget, hence the test.
        while (QLayoutItem* item = stripRow->takeAt(0)) {
            if (QWidget* w = item->widget())
                w->deleteLater();
            delete item;
        }
        for (const PosBrand& b : posBrands()) {
            const bool on = b.id == *selected;
            QWidget* tile = posIntBrandTile(b, on, 24, nullptr);
            auto* framed
                = intakeTintBox(tile, on ? colmera::withOpacity(b.color, 0.12) : colmera::scheme().raised,
                    on ? b.color : colmera::scheme().line, nullptr);
            // Wide enough for a two-word name on one line ("Simple Touch").
            framed->setFixedWidth(104);
            const QString id = b.id;
            // The tiles hold the painter weakly, so they add no further owner to the circle
            // described above. If it is gone, a tap changes the selection and draws nothing.
            std::weak_ptr<std::function<void()>> again = paint;
            auto* tap = new core::Tappable(
                framed,
                [selected, id, again] {
                    *selected = id;
                    if (auto p = again.lock())
                        (*p)();
                },
                12);
            tap->setObjectName(QStringLiteral("brandTile_") + b.id);
            stripRow->addWidget(tap);
        }
        // Keeps the tiles at the leading edge when the strip is wider than all of them; the next
        // repaint removes it along with the tiles.
        stripRow->addStretch();
        hint->setText(app::tr(posBrandOf(*selected).hint));
        // The custom brand alone asks for an address. The text stays in the field while hidden, so
        // switching away and back does not lose it.
        endpointBox->setVisible(*selected == QLatin1String("custom"));
    };
    (*paint)();
    // Breaks the painter's hold on itself once the sheet is gone.
    connect(sheet, &QObject::destroyed, [paint] { *paint = {}; });

    QPointer<PosIntegrationScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    connect(test, &QPushButton::clicked, sheet, [note] {
        // Nothing here can reach the point-of-sale system: say so instead of claiming success.
        note->setText(
            app::tr(QStringLiteral("The connection is checked at the first sync — its result shows on this branch afterwards.")));
        note->show();
    });
    connect(save, &QPushButton::clicked, sheet, [self, guard, branchId, selected, key, endpoint, save] {
        if (!self || !guard || self->_saving)
            return;
        // An endpoint is required for the custom brand alone. A refusal returns before the button
        // is disabled, so the user can correct the address and press again.
        if (*selected == QLatin1String("custom")) {
            if (const std::optional<QString> problem = posEndpointProblem(endpoint->text())) {
                platform::ui::showSnackBar(guard, *problem, colmera::danger);
                return;
            }
        }
        // Together with `_saving`, this keeps a double click from sending two writes.
        save->setEnabled(false);
        self->_save(guard, branchId, *selected, key->text(), endpoint->text());
    });
    sheet->open();
    return sheet;
}

// Takes its arguments by value, because the text fields and the click's lambda may be gone before
// the write ends.
QCoro::Task<> PosIntegrationScreen::_save(
    QPointer<platform::ui::BottomSheet> sheet, QString branchId, QString brand, QString key, QString endpoint)
{
    QPointer<PosIntegrationScreen> self(this);
    _saving = true;
    Json records = Json::array();
    records.push_back(posConfigRecord(branchId, brand, key, endpoint));
    // With `branch_id` as the conflict column a branch has one configuration: choosing another
    // brand rewrites the row and does not add a second.
    QCoro::Task<Json> write = platform::backend::BackendClient::instance()
                                  .from(QStringLiteral("pos_configs"))
                                  .upsert(std::move(records), QStringLiteral("branch_id"))
                                  .execute();
    const bool written = co_await intakeSheetWrite(
        sheet, std::move(write), QStringLiteral("Could not save POS config"), QStringLiteral("saveButton"));
    // A failed write must clear `_saving` too, or the save handler would return early on every
    // further press.
    if (!written) {
        if (self)
            self->_saving = false;
        co_return;
    }
    if (!self)
        co_return;
    self->_saving = false;
    // Started but not awaited. It runs up to its first wait at once, so the page is already back
    // on the placeholder when `saved` is emitted, and a receiver must not expect the new rows yet.
    self->_load();
    emit self->saved();
}

void PosIntegrationScreen::rebuild()
{
    // Branches and configurations are not read while a load is under way; the page below is built
    // afresh when it settles.
    if (_loading) {
        intakeSetBody(_col, _body, new LoadingWidget(QStringLiteral("Loading POS configs..."), this));
        return;
    }
    QPointer<PosIntegrationScreen> self(this);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("integrationPage"));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 16, 16, 24);
    col->setSpacing(10);
    auto* info = intakeText(
        app::tr(QStringLiteral("Each branch can have a different POS system. Tap a branch or a POS system below to set up its connection.")),
        13, QFont::Normal, colmera::scheme().ink, nullptr);
    info->setWrap(true);
    col->addWidget(
        intakeTintBox(info, colmera::accentTint, colmera::withOpacity(colmera::accent, 0.25), page));

    col->addWidget(intakeText(
        app::tr(QStringLiteral("Branch POS Configuration")), 15, QFont::Bold, colmera::scheme().ink, page));
    // With no branches the heading stands alone, and a tap on a brand below answers with the
    // notice from `_setUpBrand`.
    for (const Json& b : _branches) {
        const std::optional<Json> config = configOf(rowText(b, "id"));
        // One flag decides mark, colours and border, so a row whose key is missing looks
        // unconfigured throughout.
        const bool connected = posBranchConnected(config);
        auto* inner = new QWidget;
        auto* h = new QHBoxLayout(inner);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        h->addWidget(intakeMark(connected ? QStringLiteral("✓") : QStringLiteral("+"),
            connected ? colmera::success : colmera::scheme().mutedText, 40, inner));
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        names->addWidget(intakeText(rowText(b, "name"), 14, QFont::Bold, colmera::scheme().ink, inner));
        auto* line = intakeText(posBranchLine(config), 12, QFont::DemiBold,
            connected ? colmera::success : colmera::scheme().mutedText, inner);
        line->setObjectName(QStringLiteral("branchLine"));
        names->addWidget(line);
        h->addLayout(names, 1);
        h->addWidget(new platform::ui::GlyphWidget(
            platform::ui::Glyph::Forward, colmera::scheme().mutedText, 18, inner));
        AppCard::Options o;
        o.borderColor = connected ? colmera::withOpacity(colmera::success, 0.45) : colmera::scheme().line;
        const Json branch = b;
        // Passes no brand, so the sheet starts from the branch's stored one.
        o.onTap = [self, branch] {
            if (self)
                self->_configureBranch(branch);
        };
        auto* card = new AppCard(inner, o, page);
        card->setObjectName(QStringLiteral("branchRow"));
        col->addWidget(card);
    }

    col->addSpacing(6);
    col->addWidget(intakeText(
        app::tr(QStringLiteral("Supported POS Systems")), 15, QFont::Bold, colmera::scheme().ink, page));
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    int i = 0;
    for (const PosBrand& b : posBrands()) {
        auto* framed = intakeTintBox(posIntBrandTile(b, false, 26, nullptr), colmera::scheme().surface,
            colmera::scheme().line, nullptr);
        // The tap keeps its own copy, with the colour the brand had when the page was built.
        const PosBrand brand = b;
        auto* tap = new core::Tappable(
            framed,
            [self, brand] {
                if (self)
                    self->_setUpBrand(brand);
            },
            12, false, page);
        tap->setObjectName(QStringLiteral("gridBrand_") + b.id);
        // Fills three columns row by row: index 4 lands in row 1, column 1, and the thirteenth
        // brand, index 12, starts row 4.
        grid->addWidget(tap, i / 3, i % 3);
        ++i;
    }
    col->addLayout(grid);
    col->addStretch();
    intakeSetBody(_col, _body, intakeScroll(page, this));
}

QUILLORA_REGISTER_SCREEN(PosIntegrationScreen)

} // namespace app
