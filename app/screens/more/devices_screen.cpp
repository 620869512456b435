/*
 * Lists the rows of `registered_devices` as cards under a filter bar, and lets the user register a
 * device or mark one inactive. _load reads the rows for the current filter, and rebuild draws the
 * bar and the body from _filter, _loading and _devices. A generation counter drops the answer of a
 * load that a later one has overtaken. The coroutines can outlive the widget they belong to, so
 * they hold a QPointer and test it after an await before touching members. The dialog gathers a
 * new row, inserts it, closes and then runs the reload callback it got from the screen.
 */
#include "app/screens/more/devices_screen.h"
#include "app/core/widgets/submit_guard.h"
#include "app/theme/area_colors.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/data/ref_data.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/theme/theme_fills.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/command_center_parts.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/nav/shell_icon_tile.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "app/widgets/status_chip.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/choice_chip.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/modal_dialog.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QComboBox>
#include <QHash>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace app {

namespace {


// A missing platform becomes an empty string and, like an unknown code, ends at the general "grid"
// icon.
QString devicePlatformIcon(const std::optional<QString>& p)
{
    const QString v = p.value_or(QString());
    if (v == QLatin1String("android") || v == QLatin1String("ios"))
        return QStringLiteral("phone");
    if (v == QLatin1String("web"))
        return QStringLiteral("document");
    if (v == QLatin1String("windows"))
        return QStringLiteral("monitor");
    if (v == QLatin1String("macos"))
        return QStringLiteral("laptop");
    return QStringLiteral("grid");
}

// Keeps a null column apart from text, so the card can leave that part out instead of showing an
// empty label.
std::optional<QString> deviceOptText(const Json& row, std::string_view column)
{
    const Json& v = rowField(row, column);
    if (v.is_null())
        return std::nullopt;
    return toText(v);
}

// The dialog's card is light in either theme: its captions and fields take the light
// palette words.
void deviceFieldLook(QWidget* w)
{
    paintField(w,
        { .kinds = QStringLiteral("QLineEdit,QPlainTextEdit,QComboBox"), .ground = colmera::fieldFill,
            .ink = colmera::ink, .border = colmera::line, .radius = 8, .padding = QStringLiteral("8px 10px"),
            .extra = QStringLiteral("font-size:14px;"), .dropWidth = 26 });
    // The palette repeats the ink and adds the placeholder colour, which the options above do not
    // name.
    QPalette pal = w->palette();
    pal.setColor(QPalette::Text, colmera::ink);
    pal.setColor(QPalette::ButtonText, colmera::ink);
    pal.setColor(QPalette::PlaceholderText, colmera::mutedText);
    w->setPalette(pal);
}

// A type colour as drawn on the page: the dark theme lifts it so it reads on a dark card.
QColor deviceInk(const QColor& c)
{
    // Lightness runs from 0 to 255, so a page below the middle counts as dark. lighter(170)
    // multiplies the brightness of the colour by 1.7.
    return colmera::scheme().page.lightness() < 128 ? c.lighter(170) : c;
}

// Puts a caption over a control and makes the control a child of the returned widget. That widget
// has no parent yet; it gets one from the layout the caller adds it to.
QWidget* deviceLabelled(const QString& label, QWidget* control)
{
    deviceFieldLook(control);
    auto* w = new QWidget;
    auto* c = new QVBoxLayout(w);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(4);
    c->addWidget(styledText(label, TextStyle::of(12, QFont::DemiBold, colmera::secondaryText), w));
    control->setParent(w);
    c->addWidget(control);
    return w;
}

} // namespace

// A row without an id or a readable registered_at throws, and because _load converts its rows
// inside its try block, one such row fails the whole load. Other columns fall back to a default or
// stay unset.
Device Device::fromMap(const Json& row)
{
    Device d;
    const Json& id = rowField(row, "id");
    if (id.is_null())
        throw std::runtime_error("device without id");
    d.id = toText(id);
    d.name = rowField(row, "device_name").is_null() ? QStringLiteral("Unknown") : rowText(row, "device_name");
    d.type = rowField(row, "device_type").is_null() ? QStringLiteral("mobile") : rowText(row, "device_type");
    d.platform = deviceOptText(row, "platform");
    d.appVersion = deviceOptText(row, "app_version");
    d.notes = deviceOptText(row, "notes");
    const Json& active = rowField(row, "is_active");
    // Only a real false makes a device inactive; null or a value of another type counts as active.
    d.active = !active.is_boolean() || active.get<bool>();
    d.registeredAt = parseIsoDateTime(rowText(row, "registered_at"));
    if (!d.registeredAt.isValid())
        throw std::runtime_error("device without registered_at");
    if (const auto seen = deviceOptText(row, "last_seen")) {
        // An unreadable time is treated like a missing one, so the card says "Never seen" and the
        // load goes on.
        const QDateTime at = parseIsoDateTime(*seen);
        if (at.isValid())
            d.lastSeen = at;
    }
    // The joined branch arrives as a nested object because the query asks for branches(name). A
    // device without a branch has none, and branchName stays unset.
    const Json& branch = rowField(row, "branches");
    if (branch.is_object())
        d.branchName = rowText(branch, "name");
    return d;
}

// The base colour of a type, before deviceInk adapts it to the theme. An unknown type is drawn in
// the muted text colour.
QColor deviceTypeColor(const QString& type)
{
    if (type == QLatin1String("mobile"))
        return colmera::info;
    if (type == QLatin1String("tablet"))
        return colmera::accent;
    if (type == QLatin1String("desktop"))
        return colmera::success;
    if (type == QLatin1String("pos"))
        return colmera::warning;
    return colmera::mutedText;
}

QString deviceTimeAgo(const QDateTime& at, const QDateTime& nowUtc)
{
    // The difference is negative for a time in the future, which therefore also reads "Just now",
    // as 90 seconds ago does. Three days are 259,200 seconds and go to fmtTimeAgo; from 30 days on
    // the date is shown, in the local zone of the clock.
    const qint64 secs = at.secsTo(nowUtc);
    if (secs < 120)
        return app::tr(QStringLiteral("Just now"));
    if (secs < 30 * 86400)
        return fmtTimeAgo(secs);
    return fmtDate(at.toTimeZone(platform::clock().localZone()), QStringLiteral("d MMM yyyy"));
}

QString deviceDeregisterText(const QString& name)
{
    // The name is filled in after the lookup, so the text looked up is the same for all devices.
    return app::tr(QStringLiteral("This marks %1 as inactive in the device register. It does not sign the device "
                                  "out; a phone that registers for notifications again becomes active."))
        .arg(name);
}

QString deviceChoiceText(const QString& code)
{
    // English shows the stored codes as they are; Arabic reads their words.
    if (!appIsArabic())
        return code;
    // The map changes only what is shown; the combo boxes keep the code itself as item data. A
    // code that is not in the map is shown as it is.
    static const QHash<QString, QString> words {
        { QStringLiteral("mobile"), QStringLiteral("Mobile") },
        { QStringLiteral("tablet"), QStringLiteral("Tablet") },
        { QStringLiteral("desktop"), QStringLiteral("Desktop") },
        { QStringLiteral("pos"), QStringLiteral("POS terminal") },
        { QStringLiteral("android"), QStringLiteral("Android") },
        { QStringLiteral("ios"), QStringLiteral("iOS") },
        { QStringLiteral("web"), QStringLiteral("Web") },
        { QStringLiteral("windows"), QStringLiteral("Windows") },
        { QStringLiteral("macos"), QStringLiteral("macOS") },
    };
    const auto it = words.constFind(code);
    return it == words.constEnd() ? code : app::tr(*it);
}

// Builds the row to insert, or nothing when the name is blank, which _save takes as the sign to
// stop. A name " Till 1 " with a blank version gives "Till 1" and a null app_version, so that the
// card later omits the version.
std::optional<Json> deviceInsertRow(const QString& name, const QString& type, const QString& platform,
    const QString& version, const std::optional<QString>& branchId, const QString& notes,
    const QDateTime& nowLocal)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return std::nullopt;
    const QString v = version.trimmed();
    const QString o = notes.trimmed();
    // Each inner pair starts with a string, which is what makes the JSON library read the list as
    // an object and not as an array.
    return Json { { "device_name", n.toStdString() }, { "device_type", type.toStdString() },
        { "platform", platform.toStdString() },
        { "app_version", v.isEmpty() ? Json(nullptr) : Json(v.toStdString()) },
        { "branch_id", branchId ? Json(branchId->toStdString()) : Json(nullptr) },
        { "notes", o.isEmpty() ? Json(nullptr) : Json(o.toStdString()) },
        { "last_seen", nowLocal.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString() } };
}

// --- the screen

DevicesScreen::DevicesScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DevicesScreen"));
    _col = app::screenColumn(this);
    QPointer<DevicesScreen> self(this);
    addAction(new platform::ui::RefreshAction(this, [self] {
        if (self)
            self->_load();
    }));
    _col->addWidget(
        new AppTopBar(QStringLiteral("Devices"), QStringLiteral("Remote device management"), nullptr, this));
    // The top bar has to be in the column by now, because rebuild inserts the filter bar at index
    // 1 and the body at index 2, directly below it.
    rebuild();
    auto* add = new QPushButton(this);
    add->setObjectName(QStringLiteral("addDevice"));
    add->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Plus, colmera::white, 22));
    add->setFixedSize(52, 52);
    add->setCursor(Qt::PointingHandCursor);
    add->setToolTip(app::tr(QStringLiteral("Register Device")));
    paintKindFill(add, QStringLiteral("QPushButton"), colmera::accent, 16, QStringLiteral("border:none;"));
    connect(add, &QPushButton::clicked, this, [self] {
        if (self)
            self->_addDevice();
    });
    auto* fab = new QHBoxLayout;
    fab->setContentsMargins(16, 8, 16, 16);
    fab->addStretch();
    fab->addWidget(add);
    _col->addLayout(fab);
    // The task starts at once and runs on although its result is dropped. _load reports its own
    // failures, so nobody has to wait for it here.
    _load();
}

// Counts the rows held in memory, so it cannot exceed the query limit of 200. While a load runs
// these are still the previous rows; under "active" the inactive ones among them are left out.
int DevicesScreen::countShown() const
{
    if (_filter != QLatin1String("active"))
        return int(_devices.size());
    int n = 0;
    for (const Device& d : _devices)
        n += d.active;
    return n;
}

void DevicesScreen::setFilter(const QString& f)
{
    // The filter is applied by the query and not to the rows in memory, so a change needs a new
    // load. A load still running for the old filter is overtaken by it.
    _filter = f;
    _load();
}

QCoro::Task<> DevicesScreen::_load()
{
    QPointer<DevicesScreen> self(this);
    // With two quick filter changes the loads may be numbered 4 and 5. When the answer to 4
    // arrives, _generation is already 5, so that answer is dropped and the loading state is left
    // to load 5.
    const quint64 generation = ++_generation;
    _loading = true;
    // Shows the loading body and the newly chosen filter before the first await.
    rebuild();
    try {
        auto q = platform::backend::BackendClient::instance()
                     .from(QStringLiteral("registered_devices"))
                     .select(QStringLiteral(
                         "id, device_name, device_type, platform, app_version, notes, is_active, "
                         "registered_at, last_seen, branches(name)"));
        // "all" adds no condition and so brings both kinds.
        if (_filter == QLatin1String("active"))
            q.eq(QStringLiteral("is_active"), true);
        else if (_filter == QLatin1String("inactive"))
            q.eq(QStringLiteral("is_active"), false);
        // The most recently seen devices come first and those never seen last, so the latter are
        // the first to be cut off by the limit.
        q.order(QStringLiteral("last_seen"), platform::backend::SortOrder::Descending,
             platform::backend::Nulls::Last)
            .limit(200);
        const Json rows = co_await q.execute();
        // Rows are gathered in a local list, so one that throws halfway leaves _devices as it was.
        QList<Device> next;
        for (const Json& r : rowsOf(rows))
            next << Device::fromMap(r);
        // The pointer is tested first, since the screen may be gone after the await and its
        // counter with it.
        if (!self || generation != self->_generation)
            co_return;
        self->_devices = std::move(next);
        app::settleLoad(self.data(), self->_loading, &DevicesScreen::rebuild);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        // The failure of an overtaken load is dropped too, or it would disturb the newer load that
        // is still running.
        if (!self || generation != self->_generation)
            co_return;
        app::settleLoad(self.data(), self->_loading, &DevicesScreen::rebuild,
            failureLine(QStringLiteral("Could not load devices: "), why));
    }
}

// Marks one row inactive and returns whether that happened. The id is taken by value because the
// coroutine needs it after its caller has returned.
QCoro::Task<bool> DevicesScreen::_deregister(QString id)
{
    QPointer<DevicesScreen> self(this);
    Json values = Json::object();
    values["is_active"] = false;
    bool ok = false;
    try {
        // An update that matches no row is no error to the backend. The query therefore asks for
        // the ids of the changed rows, and an empty answer, for example because the device was
        // already inactive, is turned into a failure below.
        const Json changed = co_await platform::backend::BackendClient::instance()
                                 .from(QStringLiteral("registered_devices"))
                                 .update(values)
                                 .eq(QStringLiteral("id"), id)
                                 .eq(QStringLiteral("is_active"), true)
                                 .select(QStringLiteral("id"))
                                 .execute();
        if (rowsOf(changed).empty())
            throw std::runtime_error("no row was changed");
        ok = true;
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (self)
            platform::ui::showSnackBar(
                self, failureLine(QStringLiteral("Could not deregister: "), why), colmera::danger);
    }
    if (self) {
        // The reload comes before the signal, so a listener finds the new list. It stands outside
        // the try block, so the result remains that of the update. The pointer is tested again
        // because the screen may go away during the reload.
        if (ok)
            co_await self->_load();
        if (self)
            emit self->deregistered(ok);
    }
    co_return ok;
}

QCoro::Task<> DevicesScreen::_addDevice()
{
    QPointer<DevicesScreen> self(this);
    Rows branches;
    try {
        // The branches are awaited before the dialog is created, because its constructor fills the
        // branch box from them.
        branches = co_await RefData::branches();
    } catch (...) {
        co_return; // without the branch list the dialog does not open
    }
    if (!self)
        co_return;
    // The callback runs after the dialog has closed and may find the screen gone too, so it holds
    // the screen through a QPointer.
    auto* dialog = new AddDeviceDialog(self, branches, [self]() -> QCoro::Task<> {
        if (self)
            co_await self->_load();
    });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    self->_dialog = dialog;
    // open returns at once and leaves the event loop running; the dialog deletes itself when it is
    // closed.
    dialog->open();
}

void DevicesScreen::confirmDeregister(const Device& d)
{
    // The id is copied before the question is asked: d belongs to the click handler of a card, and
    // that card can be replaced while the question is open.
    const QString id = d.id;
    if (!platform::ui::confirm(this, app::tr(QStringLiteral("Deregister Device?")),
            deviceDeregisterText(d.name), app::tr(QStringLiteral("Deregister")),
            app::tr(QStringLiteral("Cancel")), platform::ui::ConfirmTone::Destructive))
        return;
    _deregister(id);
}

// Builds a new filter bar and a new body from the current state and swaps each into the place of
// the old one. It only reads the state, so callers set _loading, _filter and _devices first.
void DevicesScreen::rebuild()
{
    QPointer<DevicesScreen> self(this);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("deviceFilterBar"));
    auto* bh = new QHBoxLayout(bar);
    bh->setContentsMargins(16, 6, 16, 6);
    bh->setSpacing(8);
    auto* stat = new QWidget(bar);
    auto* sc = new QVBoxLayout(stat);
    sc->setContentsMargins(12, 6, 12, 6);
    sc->setSpacing(0);
    auto* count = styledText(
        QString::number(countShown()), TextStyle::of(20, QFont::ExtraBold, colmera::accentInk()), stat);
    count->setObjectName(QStringLiteral("deviceCount"));
    sc->addWidget(count);
    sc->addWidget(styledText(app::tr(QStringLiteral("Devices")),
        TextStyle::of(11, QFont::Medium, colmera::scheme().mutedText), stat));
    bh->addWidget(new AppCard(stat, AppCard::Options { QMargins(0, 0, 0, 0) }, bar));
    const QList<QPair<QString, QString>> chips { { QStringLiteral("active"), QStringLiteral("Active") },
        { QStringLiteral("inactive"), QStringLiteral("Inactive") },
        { QStringLiteral("all"), QStringLiteral("All") } };
    for (const auto& [key, label] : chips) {
        const bool on = key == _filter;
        auto* chip = new platform::ui::ChoiceChip(app::tr(label), bar);
        chip->setObjectName(QStringLiteral("filter_") + key);
        chip->setSelectedColor(colmera::accent);
        chip->setChecked(on);
        // The handler gets its own copy, since key refers into the local list of chips, which is
        // gone by the time of a click.
        const QString k = key;
        connect(chip, &QPushButton::clicked, this, [self, k] {
            if (self)
                QMetaObject::invokeMethod(
                    self,
                    [self, k] {
                        if (self)
                            self->setFilter(k);
                    },
                    Qt::QueuedConnection);
        });
        bh->addWidget(chip, 0, Qt::AlignVCenter);
    }
    bh->addStretch();
    // The first call has no bar to replace and inserts one. Later calls detach the old bar at
    // once, so a search by object name finds only the new one, while its deletion waits until
    // running handlers have returned.
    if (_bar) {
        _col->replaceWidget(_bar, bar);
        _bar->hide();
        _bar->setParent(nullptr);
        _bar->deleteLater();
    } else {
        _col->insertWidget(1, bar);
    }
    _bar = bar;
    QWidget* old = _body;
    // Loading is tested first, or the first load would show "No devices registered" before any
    // answer had come.
    if (_loading) {
        _body = new LoadingWidget({}, this);
    } else if (_devices.isEmpty()) {
        _body = new EmptyStateWidget(QStringLiteral("📱"), QStringLiteral("No devices registered"),
            QStringLiteral("Register a device to manage remote access."), this);
    } else {
        QVBoxLayout* col = nullptr;
        // The call hands back the layout inside the scroll page through its last argument; the
        // cards go there, not into the page itself. The stretch after them keeps a short list at
        // the top.
        auto* area = ccClearScrollPage(this, QMargins(16, 4, 16, 16), 8, &col);
        for (const Device& d : _devices)
            col->addWidget(_card(d));
        col->addStretch();
        _body = area;
    }
    if (old) {
        _col->replaceWidget(old, _body);
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    } else {
        // The stretch factor gives the body all the height left over by the top bar, the filter
        // bar and the button row.
        _col->insertWidget(2, _body, 1);
    }
}

// Builds one card with the icon, the name, a line of type, platform and version, and a line of
// last contact and branch. An inactive device gets a muted name, a quiet ground and no deregister
// button.
QWidget* DevicesScreen::_card(const Device& d)
{
    // One colour serves both the icon tile and the type chip, so the two match in either theme.
    const QColor c = deviceInk(deviceTypeColor(d.type));
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    h->addWidget(
        new ShellIconTile(devicePlatformIcon(d.platform), c, colmera::withOpacity(c, 0.12), 42, inner));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* name = styledText(
        d.name, TextStyle::of(15, QFont::Bold, d.active ? colmera::scheme().ink : colmera::mutedText), inner);
    name->setObjectName(QStringLiteral("deviceName"));
    texts->addWidget(name);
    auto* meta = new QHBoxLayout;
    meta->setSpacing(8);
    meta->addWidget(new StatusChip(d.type.toUpper(), c, inner));
    // Platform and version are optional, and an unset one leaves no gap or placeholder in the
    // line.
    if (d.platform)
        meta->addWidget(styledText(deviceChoiceText(*d.platform),
            TextStyle::of(12, QFont::Normal, colmera::mutedText), inner));
    if (d.appVersion)
        meta->addWidget(styledText(QStringLiteral("v") + *d.appVersion,
            TextStyle::of(12, QFont::Normal, colmera::mutedText), inner));
    meta->addStretch();
    texts->addLayout(meta);
    auto* seen = new QHBoxLayout;
    seen->setSpacing(6);
    seen->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::Clock, colmera::mutedText, 14, inner));
    // The age is worked out when the card is built and does not move on by itself; the next
    // rebuild brings it up to date.
    auto* when = styledText(d.lastSeen ? deviceTimeAgo(*d.lastSeen, platform::clock().nowUtc())
                                       : app::tr(QStringLiteral("Never seen")),
        TextStyle::of(12, QFont::Normal, colmera::mutedText), inner);
    when->setObjectName(QStringLiteral("deviceSeen"));
    seen->addWidget(when);
    if (d.branchName) {
        seen->addSpacing(8);
        seen->addWidget(
            new platform::ui::GlyphWidget(platform::ui::Glyph::Pin, colmera::mutedText, 14, inner));
        seen->addWidget(
            styledText(*d.branchName, TextStyle::of(12, QFont::Normal, colmera::mutedText), inner));
    }
    seen->addStretch();
    texts->addLayout(seen);
    h->addLayout(texts, 1);
    if (d.active) {
        auto* dereg = new QToolButton(inner);
        dereg->setObjectName(QStringLiteral("deregister"));
        dereg->setAutoRaise(true);
        dereg->setToolTip(app::tr(QStringLiteral("Deregister")));
        dereg->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Close, colmera::danger, 20));
        QPointer<DevicesScreen> self(this);
        // The handler needs its own copy of the device: the next load replaces _devices, and a
        // reference into it would dangle.
        const Device copy = d;
        connect(dereg, &QToolButton::clicked, this, [self, copy] {
            if (self)
                self->confirmDeregister(copy);
        });
        h->addWidget(dereg);
    }
    AppCard::Options o;
    o.padding = QMargins(12, 12, 12, 12);
    if (!d.active)
        o.color = colmera::quietGround.current();
    auto* card = new AppCard(inner, o);
    // The id in the object name makes the card of one particular device findable.
    card->setObjectName(QStringLiteral("device_") + d.id);
    return card;
}

// --- the add dialog

struct AddDeviceDialog::Parts {
    // The base class takes the content and the buttons as constructor arguments, so they must
    // exist before it does. This struct carries them from the first constructor to the second. The
    // fields become children of content, while the two buttons have no parent when they are handed
    // over.
    QWidget* content;
    QLineEdit* name;
    QLineEdit* version;
    QPlainTextEdit* notes;
    QComboBox* type;
    QComboBox* platform;
    QComboBox* branch;
    QPushButton* cancel;
    QPushButton* save;
};

// Delegates with a lambda that builds the whole form. It runs before the base class and the
// members exist, so it may use the parameters but nothing of the dialog itself.
AddDeviceDialog::AddDeviceDialog(QWidget* parent, const Rows& branches, std::function<QCoro::Task<>()> reload)
    : AddDeviceDialog(parent, branches, std::move(reload), [&] {
        Parts p {};
        p.content = new QWidget;
        auto* col = new QVBoxLayout(p.content);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(12);
        p.name = new QLineEdit;
        p.name->setObjectName(QStringLiteral("deviceNameField"));
        col->addWidget(deviceLabelled(app::tr(QStringLiteral("Device Name *")), p.name));
        auto* pair = new QHBoxLayout;
        p.type = new QComboBox;
        p.type->setObjectName(QStringLiteral("deviceType"));
        // Each entry shows a readable text and carries the stored code as its data. _save reads
        // the data, so a translated word does not reach the table.
        for (const char* code : { "mobile", "tablet", "desktop", "pos" })
            p.type->addItem(deviceChoiceText(QString::fromLatin1(code)), QString::fromLatin1(code));
        p.platform = new QComboBox;
        p.platform->setObjectName(QStringLiteral("devicePlatform"));
        for (const char* code : { "android", "ios", "web", "windows", "macos" })
            p.platform->addItem(deviceChoiceText(QString::fromLatin1(code)), QString::fromLatin1(code));
        pair->addWidget(deviceLabelled(app::tr(QStringLiteral("Type")), p.type), 1);
        pair->addWidget(deviceLabelled(app::tr(QStringLiteral("Platform")), p.platform), 1);
        // Until this call the two labelled fields have no parent; adding the row to the column
        // makes them children of content.
        col->addLayout(pair);
        p.branch = new QComboBox;
        p.branch->setObjectName(QStringLiteral("deviceBranch"));
        // The first entry is preselected and holds an invalid value, which _save turns into a null
        // branch_id.
        p.branch->addItem(app::tr(QStringLiteral("No branch")), QVariant());
        for (const Json& b : branches)
            p.branch->addItem(rowText(b, "name"), rowText(b, "id"));
        col->addWidget(deviceLabelled(app::tr(QStringLiteral("Branch (optional)")), p.branch));
        p.version = new QLineEdit;
        p.version->setObjectName(QStringLiteral("deviceVersion"));
        col->addWidget(deviceLabelled(app::tr(QStringLiteral("App Version")), p.version));
        p.notes = new QPlainTextEdit;
        p.notes->setObjectName(QStringLiteral("deviceNotes"));
        p.notes->setFixedHeight(64);
        col->addWidget(deviceLabelled(app::tr(QStringLiteral("Notes")), p.notes));
        p.cancel = new QPushButton(app::tr(QStringLiteral("Cancel")));
        p.save = new QPushButton(app::tr(QStringLiteral("Register")));
        p.save->setObjectName(QStringLiteral("registerDevice"));
        paintSolidButton(p.save, colmera::accent.name(), 10,
            QStringLiteral("padding:9px 16px;font-weight:700;"),
            colmera::withOpacity(colmera::accent, 0.45).name(QColor::HexArgb));
        return p;
    }())
{
}

// The base class is set up first from content and buttons; the members then only point at fields
// that the form already holds.
AddDeviceDialog::AddDeviceDialog(QWidget* parent, const Rows&, std::function<QCoro::Task<>()> reload, Parts p)
    : FormDialog(parent, app::tr(QStringLiteral("Register Device")), p.content, { p.cancel, p.save })
    , _reload(std::move(reload))
    , _name(p.name)
    , _version(p.version)
    , _notes(p.notes)
    , _type(p.type)
    , _platform(p.platform)
    , _branch(p.branch)
    , _register(p.save)
{
    connect(p.cancel, &QPushButton::clicked, this, &QDialog::reject);
    QPointer<AddDeviceDialog> self(this);
    connect(_register, &QPushButton::clicked, this, [self] {
        if (self)
            self->_save();
    });
}

// Reads the form, inserts the row, then closes the dialog and reloads the list. On failure the
// dialog stays open with what was typed.
QCoro::Task<> AddDeviceDialog::_save()
{
    // A second click while the insert is running ends here, so one form cannot store two rows.
    if (_saving)
        co_return;
    const QVariant branch = _branch->currentData();
    // An empty branch id is treated like no branch at all, so the column gets null and not an
    // empty string.
    const std::optional<Json> row
        = deviceInsertRow(_name->text(), _type->currentData().toString(), _platform->currentData().toString(), _version->text(),
            branch.isValid() && !branch.toString().isEmpty() ? std::optional<QString>(branch.toString())
                                                             : std::nullopt,
            _notes->toPlainText(), platform::clock().nowLocal());
    // A blank name ends the attempt without a request. _saving is not yet set at this point, so
    // the next click works as usual.
    if (!row)
        co_return;
    QPointer<AddDeviceDialog> self(this);
    _saving = true;
    const SubmitGuard busy(_register);
    try {
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("registered_devices"))
            .insert(*row)
            .execute();
        // If the dialog is destroyed during the insert, nothing of it may be touched and the
        // reload callback is gone with it.
        if (!self)
            co_return;
        // The callback is a coroutine lambda whose captures live in the function object, not in
        // the running task. This local copy keeps them alive through the reload, while the dialog
        // and its _reload may be deleted after accept.
        auto reload = self->_reload;
        busy.keepDisabled();
        // The signal goes out before accept, while the dialog is still open.
        emit self->saveFinished(true);
        // Closing starts the deletion that the screen has asked for, so nothing after this line
        // uses self.
        self->accept();
        if (reload)
            co_await reload();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return;
        // Cleared only on failure, so the user can correct the entry and try again; after a
        // success the dialog is closed anyway.
        self->_saving = false;
        // The message appears on the screen behind the dialog, or on the dialog itself when it has
        // no parent.
        platform::ui::showSnackBar(self->parentWidget() ? self->parentWidget() : self.data(),
            failureLine(QStringLiteral("Could not register device: "), why), colmera::danger);
        emit self->saveFinished(false);
    }
}

QUILLORA_REGISTER_SCREEN(DevicesScreen)

} // namespace app
