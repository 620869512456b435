/*
 * Shows the letters sent through the Speak-Up form, and on a second screen one QR code per branch
 * that leads to that form. The free functions hold the rules on plain rows, such as category,
 * unread state, device counts and link building, and both screens draw with them. VoiceBoxScreen
 * loads into _letters, derives _deviceCounts from it and redraws its bar, chips and list from the
 * two; opening a letter marks it read locally and then on the server. VoiceQrScreen loads the
 * branches and uses voiceUrl() and voiceQrImage() for its cards, as the printed sheet does, so
 * screen and paper carry the same link.
 */
#include "app/screens/more/voice_box_screen.h"

#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/crm/guest_kit.h"
#include "app/screens/finance/finance_hub_kit.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/documents/document_output.h"
#include "platform/documents/pdf_writer.h"
#include "platform/documents/qr_code.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <memory>

namespace app {

namespace {


// Created without a parent; both callers hand the button to an AppTopBar.
QToolButton* voiceBarButton(const QString& name, const QString& tip, platform::ui::Glyph g)
{
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setIcon(platform::ui::glyphIcon(g, colmera::scheme().ink, 18));
    b->setFixedSize(36, 36);
    b->setAutoRaise(true);
    return b;
}

// The id is taken by value because a coroutine keeps its parameters across the wait, and a
// reference could outlive the caller's string. Nothing here touches a screen, so the request may
// finish after the screen is gone. Errors end in the empty catch, and the caller is not told.
QCoro::Task<> voiceMarkReadRemote(QString letter)
{
    Json values = Json::object();
    values["is_read"] = true;
    try {
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("voice_letters"))
            .update(values)
            .eq(QStringLiteral("id"), letter)
            .execute();
    } catch (...) {
    }
}

} // namespace

// --- rules

const QList<VoiceCategory>& voiceCategories()
{
    // "other" has to stay last, because voiceCategoryOf() falls back to the last entry. The keys
    // double as filter names in voiceFiltered() and as chip names, so they must differ from "all"
    // and "unread".
    static QList<VoiceCategory> list {
        { QStringLiteral("theft"), QStringLiteral("Theft"), {} },
        { QStringLiteral("complaint"), QStringLiteral("Complaint"), {} },
        { QStringLiteral("safety"), QStringLiteral("Safety"), {} },
        { QStringLiteral("suggestion"), QStringLiteral("Suggestion"), {} },
        { QStringLiteral("other"), QStringLiteral("Other"), {} },
    };
    // The installed theme's words, set in place at every call (the theme may change).
    const QColor colors[] = { colmera::danger, colmera::warning, colmera::info, colmera::success,
        colmera::mutedText };
    // Colours are matched by position: index 0 gives theft the danger colour, index 4 gives other
    // the muted one. The loop runs over the length of the list, so a new category needs a colour
    // at the same place in the array.
    for (qsizetype i = 0; i < list.size(); ++i)
        list[i].color = colors[i];
    return list;
}

// A letter without a category reads as "other", so it passes that filter as well as getting that
// label.
QString voiceCategoryKey(const Json& row)
{
    const QString k = rowText(row, "category");
    return k.isEmpty() ? QStringLiteral("other") : k;
}

// An unknown key gets the look of the last entry. The reference points into the shared static
// list, whose entries are recoloured in place and not replaced, so it stays usable across later
// calls.
const VoiceCategory& voiceCategoryOf(const Json& row)
{
    const QString k = voiceCategoryKey(row);
    for (const VoiceCategory& c : voiceCategories())
        if (c.key == k)
            return c;
    return voiceCategories().last();
}

bool voiceUnread(const Json& row)
{
    return !rowFlag(row, "is_read");
}

// A name made of spaces counts as anonymous too; any other name is returned as stored, without
// trimming. The anonymous pointer may be null, for callers that need just the text.
QString voiceSender(const Json& row, bool* anonymous)
{
    const QString s = rowText(row, "sender_name");
    const bool anon = s.trimmed().isEmpty();
    if (anonymous)
        *anonymous = anon;
    return anon ? app::tr(QStringLiteral("Anonymous")) : s;
}

// The dashes go first, so that six real characters remain: "a1b2-c3d4" gives "A1B2C3". This is for
// display; two devices can share a short form, which is why the counting uses the full id.
QString voiceDeviceShort(const Json& row)
{
    QString d = rowText(row, "device_id");
    d.remove(QLatin1Char('-'));
    return d.left(6).toUpper();
}

// Letters without a device id are left out; counted under an empty key, unrelated old letters
// would look as if they came from one device.
QHash<QString, int> voiceDeviceCounts(const Rows& letters)
{
    QHash<QString, int> counts;
    for (const Json& l : letters) {
        const QString d = rowText(l, "device_id");
        if (!d.isEmpty())
            ++counts[d];
    }
    return counts;
}

// Gives 1 for a letter without an id or with an id missing from the counts, so the "same > 1"
// tests of the callers show no repeat mark for it.
int voiceSameDeviceCount(const Json& row, const QHash<QString, int>& counts)
{
    const QString d = rowText(row, "device_id");
    return d.isEmpty() ? 1 : counts.value(d, 1);
}

int voiceUnreadCount(const Rows& letters)
{
    int n = 0;
    for (const Json& l : letters)
        if (voiceUnread(l))
            ++n;
    return n;
}

// The filter is "all", "unread" or a category key, tested in that order. The order of the letters
// is kept, so the list stays as the server sorted it.
Rows voiceFiltered(const Rows& letters, const QString& filter)
{
    if (filter == QLatin1String("all"))
        return letters;
    Rows out;
    for (const Json& l : letters) {
        const bool keep = filter == QLatin1String("unread") ? voiceUnread(l) : voiceCategoryKey(l) == filter;
        if (keep)
            out.push_back(l);
    }
    return out;
}

// Three unread letters give "Anonymous letters · 3 new"; with none, the count is dropped and not
// shown as 0.
QString voiceSubtitle(int unread)
{
    QString s = app::tr(QStringLiteral("Anonymous letters"));
    if (unread >= 1)
        s += QStringLiteral(" · ") + QString::number(unread) + QLatin1Char(' ')
            + app::tr(QStringLiteral("new"));
    return s;
}

// The time is moved to the local zone before it is formatted, which can change the date: 22:30 UTC
// on 1 May becomes 01:30 on 2 May in a zone three hours ahead. A missing or unreadable time gives
// an empty text.
QString voiceFmtTime(const Json& row, const QString& pattern)
{
    const QDateTime at = parseIsoDateTime(rowText(row, "created_at"));
    if (!at.isValid())
        return {};
    return fmtDate(at.toTimeZone(platform::clock().localZone()), pattern);
}

// An empty result means that the address cannot be used, and callers test for that before drawing
// a code. Success depends on the address alone: it must parse strictly, use https and have a host.
QUrl voiceUrl(const QString& formAddress, const QString& branchId)
{
    QUrl url(formAddress.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return {};
    QUrlQuery q(url);
    // An existing b parameter is replaced and other parameters are kept: the query "lang=ar&b=1"
    // with branch 7 becomes "lang=ar&b=7".
    q.removeAllQueryItems(QStringLiteral("b"));
    // QUrlQuery expects values that are already percent-encoded. An id such as "a&b" goes in as
    // "a%26b" and so cannot split into a second parameter.
    q.addQueryItem(QStringLiteral("b"), QString::fromLatin1(QUrl::toPercentEncoding(branchId)));
    url.setQuery(q);
    return url;
}

QString voiceFormAddress()
{
    return AppConfig::setting(QStringLiteral("pages/speak_up"));
}

// Size is a target and not the exact result, because each module gets a whole number of pixels. A
// code 29 modules wide has 33 cells with its margin: size 600 gives a scale of 18 and an image of
// 594 pixels, size 192 gives 5 and 165. A size below the cell count still uses scale 1, so the
// image is then larger than asked. A payload that cannot be encoded gives a null image.
QImage voiceQrImage(const QString& payload, int size)
{
    const QByteArray bytes = payload.toUtf8();
    const platform::documents::QrCode code = platform::documents::encodeQrCode(bytes, QR_ECLEVEL_M);
    if (!code)
        return {};
    const int n = code->width;
    // The light margin on each side, in modules; scanners need it to find the edge of the code.
    const int quiet = 2;
    const int cells = n + 2 * quiet;
    const int scale = std::max(1, size / cells);
    QImage img(cells * scale, cells * scale, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (code->data[y * n + x] & 1)
                p.drawRect((x + quiet) * scale, (y + quiet) * scale, scale, scale);
    p.end();
    return img;
}

// Lays out a heading and then two branches to a page. Exceptions from the writer are not caught
// here; printSheet() deals with them.
QByteArray voiceQrSheet(const Rows& branches, const QString& formAddress)
{
    platform::documents::PdfWriter::Options o;
    o.rightToLeft = appIsArabic();
    o.documentTitle = QStringLiteral("Locker-room QR");
    o.footerText = QStringLiteral("%1");
    platform::documents::PdfWriter w(o);
    platform::documents::PdfStyle title;
    title.pointSize = 16;
    title.bold = true;
    w.addText(app::tr(QStringLiteral("Locker-room QR")), title);
    platform::documents::PdfStyle small;
    small.pointSize = 9;
    small.color = colmera::lightColors.mutedText; // documents print on white
    w.addText(app::tr(QStringLiteral(
                  "Print each branch's QR and post it in that branch's locker room. Scanning opens the anonymous Speak-Up form, pre-tagged to the branch.")),
        small);
    int k = 0;
    for (const Json& b : branches) {
        const QUrl url = voiceUrl(formAddress, rowText(b, "id"));
        if (url.isEmpty())
            continue;
        // k counts the branches that were printed, not those visited, so a skipped one leaves no
        // gap. The break comes before the third, fifth and so on (k = 2, 4), which avoids an empty
        // page at the end.
        if (k > 0 && k % 2 == 0)
            w.newPage();
        w.addSpace(18);
        platform::documents::PdfStyle name;
        name.pointSize = 14;
        name.bold = true;
        name.align = Qt::AlignHCenter;
        const QString n = rowText(b, "name");
        w.addText(n.isEmpty() ? QStringLiteral("—") : n, name);
        // FullyEncoded keeps the payload in plain ASCII, so the code holds the percent escapes
        // just as voiceUrl() made them.
        w.addImage(voiceQrImage(url.toString(QUrl::FullyEncoded), 600), 220);
        platform::documents::PdfStyle tag;
        tag.pointSize = 10;
        tag.align = Qt::AlignHCenter;
        w.addText(QStringLiteral("🔒 ") + app::tr(QStringLiteral("100% anonymous Speak-Up")), tag);
        ++k;
    }
    return w.finish();
}

// --- the letters

VoiceBoxScreen::VoiceBoxScreen(QWidget* parent)
    : QWidget(parent)
    , _allowed(AppState::instance().canAccessSettings())
{
    // Access is decided once, when the screen is created. Without it the screen shows a notice,
    // adds no refresh action and starts no load; _load() and rebuild() test _allowed again, so
    // calling them later changes nothing.
    setObjectName(QStringLiteral("VoiceBoxScreen"));
    _col = app::screenColumn(this);
    // The bar has to be in the column first, because rebuild() inserts the chip row at position 1,
    // right below it.
    rebuildBar();
    if (!_allowed) {
        auto* box = new QWidget(this);
        box->setObjectName(QStringLiteral("restricted"));
        auto* c = new QVBoxLayout(box);
        c->setAlignment(Qt::AlignCenter);
        c->addWidget(
            new platform::ui::GlyphWidget(platform::ui::Glyph::Error, colmera::scheme().mutedText, 40, box),
            0, Qt::AlignHCenter);
        auto* t = guestText(app::tr(QStringLiteral("Restricted to the GM and Owner.")), 14, QFont::DemiBold,
            colmera::scheme().mutedText, box);
        t->setHAlign(Qt::AlignHCenter);
        c->addWidget(t);
        _col->addWidget(box, 1);
        _loading = false;
        return;
    }
    QPointer<VoiceBoxScreen> self(this);
    addAction(new platform::ui::RefreshAction(this, [self] {
        if (self)
            self->_load();
    }));
    rebuild();
    _load();
}

// The subtitle carries the unread count, so the whole bar is made anew after a load and after a
// letter is marked read. Without access it has neither the count nor the button to the codes.
void VoiceBoxScreen::rebuildBar()
{
    QWidget* qr = nullptr;
    if (_allowed) {
        auto* b = voiceBarButton(QStringLiteral("qrButton"), app::tr(QStringLiteral("Locker-room QR codes")),
            platform::ui::Glyph::Gallery);
        QPointer<VoiceBoxScreen> self(this);
        connect(b, &QToolButton::clicked, this, [self] {
            if (self)
                openScreenBuilt(self, [] { return new VoiceQrScreen; });
        });
        qr = b;
    }
    auto* bar = new AppTopBar(app::tr(QStringLiteral("Voice Box")),
        _allowed ? voiceSubtitle(voiceUnreadCount(_letters)) : app::tr(QStringLiteral("Anonymous letters")),
        qr, this);
    bar->setObjectName(QStringLiteral("voiceBar"));
    guestSwapBody(_col, _bar, bar, 0, 0);
}

// Works on the letters already in memory; no request is sent.
void VoiceBoxScreen::setFilter(const QString& key)
{
    _filter = key;
    rebuild();
}

Rows VoiceBoxScreen::_filtered() const
{
    return voiceFiltered(_letters, _filter);
}

// Loads may overlap, for instance when the user refreshes twice. A reply is used just while the
// generation taken at the start still equals _generation, so an outdated one cannot replace newer
// letters.
QCoro::Task<> VoiceBoxScreen::_load()
{
    if (!_allowed)
        co_return;
    QPointer<VoiceBoxScreen> self(this);
    const quint64 generation = cashLoadBegins(this, _generation, _loading, &VoiceBoxScreen::rebuild);
    try {
        // At most the 500 newest letters are fetched. The unread count and the device counts are
        // worked out from these rows, so they do not cover older letters.
        const Json rows
            = co_await platform::backend::BackendClient::instance()
                  .from(QStringLiteral("voice_letters"))
                  .select(QStringLiteral("id, branch_id, category, body, sender_name, is_read, created_at, "
                                         "device_id, branches(name)"))
                  .order(QStringLiteral("created_at"), platform::backend::SortOrder::Descending,
                      platform::backend::Nulls::Last)
                  .limit(500)
                  .execute();
        // self is tested first because the screen may have been destroyed during the wait, and
        // reading _generation would then be invalid.
        if (!self || generation != self->_generation)
            co_return;
        self->_letters = rowsOf(rows);
        // Has to follow every change of _letters to new rows, or the cards would show repeat
        // counts from the previous load.
        self->_deviceCounts = voiceDeviceCounts(self->_letters);
    } catch (...) {
        // A failed read keeps what was shown; nothing is reported.
        if (!self || generation != self->_generation)
            co_return;
    }
    // Reached after a failed read as well, so loaded() tells listeners that loading has ended and
    // not that it succeeded.
    self->_loading = false;
    self->rebuildBar();
    self->rebuild();
    emit self->loaded();
}

// The strip that holds the chips is created once and kept, while its content and the body below
// are replaced on each call. The chips are drawn before the loading test, so the filter can be
// changed during a load.
void VoiceBoxScreen::rebuild()
{
    if (!_allowed)
        return;
    if (!_chipRow) {
        _chipRow = new QWidget(this);
        _chipRow->setObjectName(QStringLiteral("chipRow"));
        // Opaque: the page beneath must not show through the strip.
        _chipRow->setAutoFillBackground(true);
        QPalette pal = _chipRow->palette();
        pal.setColor(QPalette::Window, colmera::scheme().page);
        _chipRow->setPalette(pal);
        _col->insertWidget(1, _chipRow);
        new QVBoxLayout(_chipRow);
        _chipRow->layout()->setContentsMargins(0, 0, 0, 0);
    }
    QLayoutItem* old;
    // takeAt() hands over the layout item, which must be deleted here, but the widget gets
    // deleteLater(): a chip's own click leads here through setFilter(), and the button must
    // outlive its signal.
    while ((old = _chipRow->layout()->takeAt(0))) {
        if (old->widget())
            old->widget()->deleteLater();
        delete old;
    }
    _chipRow->layout()->addWidget(_chips());
    if (_loading) {
        guestSwapBody(_col, _body, new LoadingWidget({}, this));
        return;
    }
    const Rows shown = _filtered();
    if (shown.empty()) {
        auto* none = new QWidget(this);
        auto* c = new QVBoxLayout(none);
        c->setAlignment(Qt::AlignCenter);
        auto* t = guestText(
            app::tr(QStringLiteral("No letters yet")), 14, QFont::Normal, colmera::scheme().mutedText, none);
        t->setObjectName(QStringLiteral("noLetters"));
        t->setHAlign(Qt::AlignHCenter);
        c->addWidget(t);
        guestSwapBody(_col, _body, none);
        return;
    }
    QVBoxLayout* col = nullptr;
    QWidget* page = guestScrollPage(this, col, QStringLiteral("letterList"));
    guestFeedRows(col, page, shown, [this](const Json& l) { return _letterCard(l); });
    col->addStretch();
    guestSwapBody(_col, _body, page);
}

QWidget* VoiceBoxScreen::_chips()
{
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFixedHeight(50);
    platform::ui::makeClearScrollArea(area);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* strip = new QWidget;
    auto* h = new QHBoxLayout(strip);
    h->setContentsMargins(16, 8, 16, 6);
    h->setSpacing(6);
    // Counted over the whole set and not the filtered one, so "Unread (3)" reads the same under
    // any chip.
    const int unread = voiceUnreadCount(_letters);
    QList<std::pair<QString, QString>> chips {
        { QStringLiteral("all"), app::tr(QStringLiteral("All")) },
        { QStringLiteral("unread"),
            app::tr(QStringLiteral("Unread"))
                + (unread >= 1 ? QStringLiteral(" (%1)").arg(unread) : QString()) },
    };
    for (const VoiceCategory& c : voiceCategories())
        chips << std::make_pair(c.key, app::tr(c.label));
    QPointer<VoiceBoxScreen> self(this);
    for (const auto& [key, label] : chips) {
        auto* b = new QPushButton(label, strip);
        b->setObjectName(QStringLiteral("chip_") + key);
        b->setMinimumHeight(32);
        b->setCursor(Qt::PointingHandCursor);
        const bool on = _filter == key;
        guestSetToggle(b, on, true);
        // The handler runs long after the loop has ended, so it needs its own copy of the key;
        // C++17 also does not let a lambda capture a structured binding.
        const QString k = key;
        connect(b, &QPushButton::clicked, this, [self, k] {
            if (self)
                self->setFilter(k);
        });
        h->addWidget(b);
    }
    h->addStretch();
    area->setWidget(strip);
    return area;
}

// Unread letters stand out in three ways: a dot, a heavier text and a border in the category
// colour at half strength. The body is cut at three lines here; the sheet shows it in full.
QWidget* VoiceBoxScreen::_letterCard(const Json& row)
{
    const VoiceCategory& cat = voiceCategoryOf(row);
    const bool unread = voiceUnread(row);
    const int same = voiceSameDeviceCount(row, _deviceCounts);
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(guestPill(app::tr(cat.label), cat.color, inner));
    // The select asks for branches(name), so the branch name arrives as a nested object and takes
    // two steps to read.
    const QString branch = rowText(rowField(row, "branches"), "name");
    auto* b = guestText(branch.isEmpty() ? QStringLiteral("—") : branch, 12, QFont::Normal,
        colmera::scheme().mutedText, inner);
    b->setMaxLines(1);
    top->addWidget(b, 1);
    if (same > 1) {
        auto* p = guestPill(QStringLiteral("↻ ×") + QString::number(same) + QLatin1Char(' ')
                + app::tr(QStringLiteral("same device")),
            colmera::warning, inner);
        p->setObjectName(QStringLiteral("sameDevice"));
        top->addWidget(p);
    }
    if (unread) {
        auto* dot = new QLabel(inner);
        dot->setObjectName(QStringLiteral("unreadDot"));
        dot->setFixedSize(8, 8);
        paintRoundedFill(dot, colmera::accent.name(), 4);
        top->addWidget(dot);
    }
    col->addLayout(top);
    auto* body = guestText(
        rowText(row, "body"), 13, unread ? QFont::DemiBold : QFont::Normal, colmera::scheme().ink, inner);
    body->setObjectName(QStringLiteral("letterBody"));
    body->setWrap(true);
    body->setMaxLines(3);
    col->addWidget(body);
    auto* last = new QHBoxLayout;
    last->setSpacing(6);
    bool anon = false;
    const QString sender = voiceSender(row, &anon);
    last->addWidget(
        new platform::ui::GlyphWidget(anon ? platform::ui::Glyph::Close : platform::ui::Glyph::Info,
            colmera::scheme().mutedText, 12, inner));
    auto* s = guestText(sender, 11, QFont::Normal, colmera::scheme().mutedText, inner);
    s->setObjectName(QStringLiteral("sender"));
    last->addWidget(s, 1);
    last->addWidget(guestText(voiceFmtTime(row, QStringLiteral("d MMM · h:mm a")), 11, QFont::Normal,
        colmera::scheme().mutedText, inner));
    col->addLayout(last);
    AppCard::Options o;
    o.padding = QMargins(12, 10, 12, 10);
    o.borderColor = unread ? colmera::withOpacity(cat.color, 0.5) : colmera::scheme().line;
    // The tap handler keeps the id and not the row, because a load may replace _letters before the
    // card is tapped; _openLetter() looks the letter up again.
    const QString id = rowText(row, "id");
    QPointer<VoiceBoxScreen> self(this);
    o.onTap = [self, id] {
        if (self)
            self->_openLetter(id);
    };
    auto* card = new AppCard(inner, o);
    card->setObjectName(QStringLiteral("letterCard"));
    return card;
}

// A letter that is already read matches nothing, so opening it again causes no redraw and no
// request. The local change and redraw come first, which makes the count drop at once. Under the
// "unread" filter the letter leaves the list at this point.
void VoiceBoxScreen::_markRead(const QString& id)
{
    for (Json& l : _letters) {
        if (rowText(l, "id") != id || !voiceUnread(l))
            continue;
        l["is_read"] = true;
        rebuildBar();
        rebuild();
        // Not awaited: a failed update leaves the letter read on screen until the next load.
        voiceMarkReadRemote(id);
        return;
    }
}

// Returns null when the id is no longer among the letters. Marking as read comes first, so the
// copy taken below already has the new state.
QWidget* VoiceBoxScreen::_openLetter(const QString& id)
{
    _markRead(id);
    Json row;
    for (const Json& l : _letters)
        if (rowText(l, "id") == id)
            row = l;
    if (row.is_null())
        return nullptr;
    auto* sheet = new platform::ui::BottomSheet(window(), 0.8);
    sheet->setObjectName(QStringLiteral("letterSheet"));
    // The sheet deletes itself when closed, so a caller must not keep the returned pointer beyond
    // that.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 16, 20, 20);
    col->setSpacing(10);
    const VoiceCategory& cat = voiceCategoryOf(row);
    auto* top = new QHBoxLayout;
    top->addWidget(guestPill(app::tr(cat.label), cat.color, content));
    const QString branch = rowText(rowField(row, "branches"), "name");
    top->addWidget(guestText(branch.isEmpty() ? QStringLiteral("—") : branch, 13, QFont::DemiBold,
                       colmera::scheme().ink, content),
        1);
    col->addLayout(top);
    col->addWidget(guestDivider(content));
    auto* body = guestText(rowText(row, "body"), 14, QFont::Normal, colmera::scheme().ink, content);
    body->setObjectName(QStringLiteral("sheetBody"));
    body->setWrap(true);
    col->addWidget(body);
    col->addWidget(guestDivider(content));
    auto* last = new QHBoxLayout;
    last->addWidget(guestText(voiceSender(row), 12, QFont::Normal, colmera::scheme().mutedText, content), 1);
    last->addWidget(guestText(voiceFmtTime(row, QStringLiteral("d MMM yyyy · h:mm a")), 12, QFont::Normal,
        colmera::scheme().mutedText, content));
    col->addLayout(last);
    col->addWidget(_deviceRow(row, content));
    sheet->setPanelColor(colmera::scheme().surface);
    sheet->setContent(new platform::ui::SheetScrollBody(content));
    QPointer<VoiceBoxScreen> self(this);
    connect(sheet, &QDialog::finished, this, [self] {
        if (self)
            self->rebuild();
    });
    // open() returns at once and does not wait for the sheet to close; the finished handler above
    // does the redraw afterwards.
    sheet->open();
    return sheet;
}

// Shows the short form of the device id. When the same device sent more than one of the loaded
// letters, the text turns to the warning colour and a pill gives the number, for example "×3 from
// this device".
QWidget* VoiceBoxScreen::_deviceRow(const Json& row, QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("deviceRow"));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    const QString shortId = voiceDeviceShort(row);
    if (shortId.isEmpty()) {
        auto* t = guestText(app::tr(QStringLiteral("Device not recorded (older message)")), 12, QFont::Normal,
            colmera::scheme().mutedText, w);
        t->setObjectName(QStringLiteral("deviceText"));
        h->addWidget(t, 1);
        return w;
    }
    const int same = voiceSameDeviceCount(row, _deviceCounts);
    auto* t = guestText(app::tr(QStringLiteral("Device")) + QStringLiteral(" #") + shortId, 12,
        QFont::DemiBold, same > 1 ? guestOnPage(colmera::warning) : colmera::scheme().mutedText, w);
    t->setObjectName(QStringLiteral("deviceText"));
    h->addWidget(t);
    if (same > 1) {
        auto* p = guestPill(QStringLiteral("×") + QString::number(same) + QLatin1Char(' ')
                + app::tr(QStringLiteral("from this device")),
            colmera::warning, w);
        p->setObjectName(QStringLiteral("fromThisDevice"));
        h->addWidget(p);
    }
    h->addStretch();
    return w;
}

// --- the locker-room codes

VoiceQrScreen::VoiceQrScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("VoiceQrScreen"));
    _col = app::screenColumn(this);
    auto* print = voiceBarButton(
        QStringLiteral("printButton"), app::tr(QStringLiteral("Print")), platform::ui::Glyph::ArrowDown);
    QPointer<VoiceQrScreen> self(this);
    connect(print, &QToolButton::clicked, this, [self] {
        if (self)
            self->printSheet();
    });
    _col->addWidget(new AppTopBar(app::tr(QStringLiteral("Locker-room QR")),
        app::tr(QStringLiteral("Print one per branch")), print, this));
    // Shows the loading state first; the cards appear once _load() has the branches.
    rebuild();
    _load();
}

// A failed read ends as an empty list without a message, and the screen then shows just its
// introduction. The rows are collected in a local variable, as the members may be gone after the
// wait.
QCoro::Task<> VoiceQrScreen::_load()
{
    QPointer<VoiceQrScreen> self(this);
    Rows rows;
    try {
        const Json got = co_await platform::backend::BackendClient::instance()
                             .from(QStringLiteral("branches"))
                             .select(QStringLiteral("id, name"))
                             .eq(QStringLiteral("tenant_id"), AppState::tenantId())
                             .order(QStringLiteral("name"), platform::backend::SortOrder::Descending,
                                 platform::backend::Nulls::Last)
                             .limit(50)
                             .execute();
        rows = rowsOf(got);
    } catch (...) {
        rows.clear();
    }
    if (!self)
        co_return;
    self->_branches = std::move(rows);
    app::settleLoad(self.data(), self->_loading, &VoiceQrScreen::rebuild);
}

// Gives false when there is nothing to print or when building or printing throws, each time with a
// message on the screen; otherwise the result of printPdf() is passed on.
bool VoiceQrScreen::printSheet()
{
    const QString address = voiceFormAddress();
    // The id "x" does not reach any code: voiceUrl() accepts or refuses by the address, so this
    // tests the address once for all branches.
    if (_branches.empty() || voiceUrl(address, QStringLiteral("x")).isEmpty()) {
        platform::ui::showSnackBar(
            this, app::tr(QStringLiteral("The Speak-Up form's address is not set up.")), colmera::danger);
        return false;
    }
    try {
        const QByteArray pdf = voiceQrSheet(_branches, address);
        return platform::documents::printPdf(this, pdf, QStringLiteral("Document"));
    } catch (...) {
        platform::ui::showSnackBar(this, friendlyError(std::current_exception()), colmera::danger);
        return false;
    }
}

void VoiceQrScreen::rebuild()
{
    if (_loading) {
        guestSwapBody(_col, _body, new LoadingWidget({}, this));
        return;
    }
    QVBoxLayout* col = nullptr;
    QWidget* page = guestScrollPage(this, col, QStringLiteral("qrList"));
    auto* intro = guestText(
        app::tr(QStringLiteral("Print each branch's QR and post it in that branch's locker room. Scanning opens the anonymous Speak-Up form, pre-tagged to the branch.")),
        13, QFont::Normal, colmera::scheme().secondaryText, page);
    intro->setWrap(true);
    col->addWidget(intro);
    const QString address = voiceFormAddress();
    const bool configured = !voiceUrl(address, QStringLiteral("x")).isEmpty();
    // The notice explains the blank squares on the cards below, so it is left out when there are
    // no cards.
    if (!configured && !_branches.empty()) {
        auto* t = guestText(app::tr(QStringLiteral("The Speak-Up form's address is not set up.")), 12,
            QFont::DemiBold, guestOnPage(colmera::danger), page);
        t->setObjectName(QStringLiteral("notConfigured"));
        t->setWrap(true);
        col->addWidget(t);
    }
    for (const Json& b : _branches) {
        auto* inner = new QWidget;
        auto* h = new QHBoxLayout(inner);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(14);
        auto* code = new QLabel(inner);
        code->setObjectName(QStringLiteral("qrCode"));
        code->setFixedSize(96, 96);
        paintRoundedFill(code, colmera::white.name(), 6);
        const QUrl url = voiceUrl(address, rowText(b, "id"));
        // Without a usable address the label stays an empty white square, and the branch is still
        // listed.
        if (!url.isEmpty()) {
            const QImage img = voiceQrImage(url.toString(QUrl::FullyEncoded), 192);
            // The pixmap is 192 pixels wide and marked with a ratio of 2, so it fills the 96 unit
            // label and stays sharp on dense displays. A 165 pixel code is stretched to 192 here;
            // the fast transformation keeps the edges hard, where smoothing would turn them grey.
            QPixmap pm
                = QPixmap::fromImage(img.scaled(96 * 2, 96 * 2, Qt::KeepAspectRatio, Qt::FastTransformation));
            pm.setDevicePixelRatio(2.0);
            code->setPixmap(pm);
            code->setToolTip(url.toString());
        }
        h->addWidget(code);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        const QString name = rowText(b, "name");
        texts->addWidget(guestText(
            name.isEmpty() ? QStringLiteral("—") : name, 15, QFont::Bold, colmera::scheme().ink, inner));
        texts->addWidget(guestText(QStringLiteral("🔒 ") + app::tr(QStringLiteral("100% anonymous Speak-Up")),
            12, QFont::Normal, colmera::scheme().mutedText, inner));
        texts->addStretch();
        h->addLayout(texts, 1);
        auto* card = new AppCard(inner);
        card->setObjectName(QStringLiteral("qrCard"));
        col->addWidget(card);
    }
    col->addStretch();
    guestSwapBody(_col, _body, page);
}

// VoiceQrScreen has no such line, as rebuildBar() opens it through a function that creates it.
QUILLORA_REGISTER_SCREEN(VoiceBoxScreen)

} // namespace app
