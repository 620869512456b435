/*
 * Keeps a register of camera incident reports: it loads the newest ones, filters them by branch,
 * and opens one sheet to file a report and another to record the manager's decision. Free
 * functions hold the rules on rows, dates, media and the AI exchange, and the widgets call them.
 * The register owns the loaded rows and hands copies to the sheets, which write to the backend
 * themselves and then ask it to load again. Coroutines guard their owner with a QPointer, since a
 * screen or sheet can close during a wait. The register redraws from its stored rows, so a change
 * of filter needs no fetch.
 */
#include "app/screens/operations/cctv_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/data/ref_data.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/operations/cctv_annotate_screen.h"
#include "app/screens/operations/ops_widgets.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/area_colors.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/media_type.h"
#include "app/utils/values.h"
#include "app/utils/write_steps.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/nav/shell_icons.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/remote_photo_view.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/pickers/pickers.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/modal_dialog.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spinner.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_block.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcorosignal.h>

#include <functional>

namespace app {

namespace {

const QColor& kCctvRed = colmera::danger;
const QColor& kCctvGreen = colmera::success;
const QColor& kCctvOrange = colmera::accent;

// The moment of a created_at text as it was written: an instant with a zone keeps its
// UTC fields; one without a zone keeps its wall-clock fields.
std::optional<QDateTime> cctvWrittenMoment(const QString& textValue)
{
    const QDateTime at = parseIsoDateTime(textValue);
    if (!at.isValid())
        return std::nullopt;
    static const QRegularExpression zone(QStringLiteral("(Z|z|[+-]\\d\\d(:?\\d\\d)?)$"));
    // The zone pattern alone would be fooled by a bare date: "2026-03-07" ends in "-07", which
    // looks like an offset. So a zone is looked for only when a "T" or a space shows that a time
    // is present. "2026-03-07T23:30:00-05:00" has one and yields the UTC fields, 8 March 04:30.
    const bool hasTime = textValue.contains(QLatin1Char('T')) || textValue.contains(QLatin1Char(' '));
    if (hasTime && zone.match(textValue.trimmed()).hasMatch())
        return at.toUTC();
    return at.toTimeZone(platform::clock().localZone());
}

// In Arabic each piece of a mixed line (branch, date, clock time) keeps its own
// direction, so a Latin name or "1:40 PM" never swaps places with its neighbours.
QString cctvIsolate(const QString& s)
{
    // U+2068 opens an isolate that takes its direction from its first strong letter, and U+2069
    // closes it; the two must stay paired or the rest of the line is drawn into. Empty text stays
    // empty, so callers can still test for it.
    return appIsArabic() && !s.isEmpty() ? QChar(0x2068) + s + QChar(0x2069) : s;
}

// The query asks for branches(name), which arrives as an object nested in the report under
// "branches"; the employee's name below is read in the same way.
QString cctvBranchName(const Json& report)
{
    return rowText(rowField(report, "branches"), "name");
}

QString cctvEmployeeName(const Json& report)
{
    return rowText(rowField(report, "employees"), "name");
}

// An empty or missing translation falls back to the text as it was entered, so a new report is
// readable before its translation exists.
QString cctvPreferred(const Json& report, std::string_view translated, std::string_view original)
{
    const QString t = rowText(report, translated);
    return t.isEmpty() ? rowText(report, original) : t;
}

// Built afresh at each call, so a sheet takes the colours of the scheme in force when it opens.
FieldLook cctvFieldLook()
{
    return { .kinds = QStringLiteral("QComboBox,QLineEdit,QPlainTextEdit"), .ground = colmera::scheme().field,
        .ink = colmera::scheme().ink, .border = colmera::scheme().line, .radius = 10,
        .padding = QStringLiteral("8px 10px"), .extra = QStringLiteral("font-size:14px;"), .dropWidth = 26 };
}

// Calls `onPick` with the data of each item the user picks in `picker` (not for "none").
void cctvOnPick(QComboBox* picker, QObject* context, std::function<void(const QString&)> onPick)
{
    // The signal also fires when code changes the index, so setters such as setCategory() only
    // move the picker and let this handler store the value. It does not fire when the index stays
    // the same. Clearing the picker gives -1, which is skipped and leaves the stored value alone.
    // The connection ends with `context`.
    QObject::connect(
        picker, &QComboBox::currentIndexChanged, context, [picker, onPick = std::move(onPick)](int i) {
            if (i >= 0)
                onPick(picker->itemData(i).toString());
        });
}

// A failure of a sheet's write, in red on the register (on the sheet once the register is gone).
void cctvFailSnack(QWidget* screen, QWidget* sheet, const QString& message)
{
    platform::ui::showSnackBar(screen ? screen : sheet, message, kCctvRed);
}

QPushButton* cctvPrimaryButton(const QString& label, QWidget* parent)
{
    auto* b = new QPushButton(label, parent);
    b->setFixedHeight(48);
    b->setCursor(Qt::PointingHandCursor);
    paintSolidButton(b, kCctvOrange.name(), 12, QStringLiteral("font-weight:700;font-size:15px;"),
        colmera::withOpacity(kCctvOrange, 0.5).name(QColor::HexArgb));
    return b;
}

// Asks for the picture source; none when the dialog is dismissed.
QCoro::Task<std::optional<platform::pickers::ImageSource>> cctvAskSource(
    QWidget* anchor, const QString& title, const QString& message)
{
    QPointer<platform::ui::ModalDialog> dialog(new platform::ui::ModalDialog(anchor, app::tr(title)));
    auto* body = opsText(app::tr(message), 14, QFont::Normal, colmera::scheme().ink, nullptr);
    dialog->setContent(body);
    auto* camera = dialog->addAction(app::tr(QStringLiteral("Camera")));
    // "Gallery" names the component gallery in the shared tables; the picture source
    // takes its own Arabic word.
    auto* gallery
        = dialog->addAction(appIsArabic() ? QStringLiteral("المعرض") : QStringLiteral("Gallery"), true);
    // The answer is held in shared storage because the two click handlers write it and this
    // coroutine reads it after the dialog may be gone. The inner optional stays empty when neither
    // button was pressed, and callers take that as a cancel.
    auto choice = std::make_shared<std::optional<platform::pickers::ImageSource>>();
    QObject::connect(camera, &QPushButton::clicked, dialog, [dialog, choice] {
        *choice = platform::pickers::ImageSource::Camera;
        dialog->accept();
    });
    QObject::connect(gallery, &QPushButton::clicked, dialog, [dialog, choice] {
        *choice = platform::pickers::ImageSource::Gallery;
        dialog->accept();
    });
    dialog->open();
    // Waits for any ending, by a button or by dismissal. The dialog may have been destroyed
    // meanwhile, so it is checked before it is released.
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog)
        dialog->deleteLater();
    co_return *choice;
}

// The scrolling body of a sheet: as tall as its form wants, so the sheet grows with
// it up to the window's height and scrolls beyond.
class CctvSheetScroll : public QScrollArea {
public:
    explicit CctvSheetScroll(QWidget* form)
    {
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The panel's rounded top shows through.
        setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
        form->setAutoFillBackground(false);
        setWidget(form);
    }
    // QScrollArea limits its own hint to a modest size whatever it contains, which would keep the
    // sheet short. This returns the form's full wish instead, plus 2 pixels of height.
    QSize sizeHint() const override
    {
        const QSize inner = widget() ? widget()->sizeHint() : QSize();
        return QSize(inner.width(), inner.height() + 2);
    }
};

// A photo fetched from its link and drawn cropped to fill, with rounded corners; a
// broken-image mark on faint red when it cannot be loaded.
class CctvThumb : public QWidget {
public:
    CctvThumb(const QString& link, QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("photoThumb"));
        setFixedSize(160, 120);
        setCursor(Qt::PointingHandCursor);
        QPointer<CctvThumb> self(this);
        // The fetch starts at once and is not awaited. The pointer and link are passed as
        // parameters, not captured, because a coroutine copies its parameters into its frame,
        // while the captures of this temporary lambda would vanish at the end of the statement.
        [](QPointer<CctvThumb> self, QUrl url) -> QCoro::Task<> {
            QImage image;
            try {
                platform::http::HttpRequest request;
                request.url = url;
                request.timeoutMs = 30000;
                const platform::http::HttpResponse r
                    = co_await platform::backend::BackendClient::instance().transport().send(
                        std::move(request));
                // Any other status leaves the image null, as does a body that cannot be decoded,
                // so both end in the same failed state as a lost connection.
                if (r.status >= 200 && r.status < 300)
                    image = QImage::fromData(r.body);
            } catch (...) {
                // No answer: the broken-image mark.
            }
            // The gallery may have closed during the download; then there is nothing left to
            // update.
            if (!self)
                co_return;
            self->_image = image;
            self->_failed = image.isNull();
            self->update();
        }(self, QUrl(link));
    }
    bool failed() const { return _failed; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 10, 10);
        p.setClipPath(clip);
        if (!_image.isNull()) {
            // Scaled by the larger factor so that no gap remains. An 800 x 400 photo in 160 x 120
            // becomes 240 x 120 and starts at x = -40, so 40 is cut from either side by the
            // rounded clip.
            const QSizeF scaled
                = QSizeF(_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
            const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2,
                scaled.width(), scaled.height());
            p.drawImage(target, _image);
            return;
        }
        // Reached while the download is still running, in faint ink, or after it failed, in faint
        // red with the mark.
        p.fillRect(rect(),
            _failed ? colmera::withOpacity(kCctvRed, 0.08)
                    : colmera::withOpacity(colmera::scheme().ink, 0.06));
        if (_failed)
            platform::ui::paintGlyph(p, QRectF(width() / 2.0 - 14, height() / 2.0 - 14, 28, 28),
                platform::ui::Glyph::BrokenImage, kCctvRed);
    }

private:
    QImage _image;
    bool _failed = false;
};

} // namespace

// --- rules

const QStringList& cctvManagerActions()
{
    // These texts are stored in mgr_action as they stand and also serve as translation keys. The
    // action sheet fills its picker from this list and uses the position here as the picker's
    // index, so the picker must keep this order.
    static const QStringList actions { QStringLiteral("No Action"), QStringLiteral("Warning"),
        QStringLiteral("Written Notice"), QStringLiteral("Final Warning"), QStringLiteral("Misconduct"),
        QStringLiteral("Suspension") };
    return actions;
}

bool cctvActedOn(const Json& report)
{
    // Three cases count as not acted on: null, empty text and "No Action". Any other text, even
    // one outside the list of actions, counts as a decision and turns the card green.
    const Json& v = rowField(report, "mgr_action");
    if (v.is_null())
        return false;
    const QString a = toText(v);
    return !a.isEmpty() && a != QLatin1String("No Action");
}

// Looks at the first row alone, so the rows must come newest first, as the register's query orders
// them. No rows, or a date that cannot be read, give none.
std::optional<QDateTime> cctvLastReportDate(const Rows& reports)
{
    if (reports.empty())
        return std::nullopt;
    return cctvWrittenMoment(rowText(reports.front(), "created_at"));
}

int cctvDaysSince(const Rows& reports, const QDate& today)
{
    const std::optional<QDateTime> last = cctvLastReportDate(reports);
    if (!last)
        return 0;
    // Counts calendar days and not spans of 24 hours: a report dated 1 March seen on 9 March gives
    // 8, whatever the hour. A report dated after `today` gives a negative number. The 0 for a
    // missing date looks the same as a report from today, so callers that care must check the date
    // itself.
    return int(last->date().daysTo(today));
}

bool cctvShowsStaleBanner(const Rows& reports, const QDate& today)
{
    // Exactly 7 days is still fresh; the banner starts at 8. An empty register and an unreadable
    // date show none.
    return !reports.empty() && cctvLastReportDate(reports) && cctvDaysSince(reports, today) > 7;
}

QString cctvStaleBannerText(const Rows& reports, const QDate& today)
{
    const std::optional<QDateTime> last = cctvLastReportDate(reports);
    return app::tr(QStringLiteral("Imported history — no new reports in")) + QLatin1Char(' ')
        + fmtCount(cctvDaysSince(reports, today), QStringLiteral("days"))
        + QStringLiteral(" (") + app::tr(QStringLiteral("last")) + QLatin1Char(' ')
        + (last ? fmtDate(*last, QStringLiteral("d MMM yyyy")) : QString()) + QStringLiteral(").");
}

QString cctvCardDate(const Json& report)
{
    const std::optional<QDateTime> at = cctvWrittenMoment(rowText(report, "created_at"));
    return at ? fmtDate(*at, QStringLiteral("d MMM yyyy")) : QString();
}

Rows cctvFiltered(const Rows& reports, const std::optional<QString>& branchId)
{
    // No id means no filter and returns everything. A branch id that matches nothing gives an
    // empty list, and the order of the rows is kept.
    if (!branchId)
        return reports;
    Rows out;
    for (const Json& r : reports)
        if (rowText(r, "branch_id") == *branchId)
            out.push_back(r);
    return out;
}

QList<QPair<QString, QString>> cctvMedia(const Json& report)
{
    // Links and kinds are two parallel arrays matched by position, and a link without a kind
    // counts as a photo. With links [a, b] and kinds ["video"], a is a video and b a photo.
    QList<QPair<QString, QString>> out;
    const Json& urls = rowField(report, "media_urls");
    const Json& types = rowField(report, "media_types");
    if (urls.is_array()) {
        for (std::size_t i = 0; i < urls.size(); ++i) {
            QString kind = QStringLiteral("photo");
            if (types.is_array() && i < types.size())
                kind = toText(types[i]);
            out.append({ toText(urls[i]), kind });
        }
    }
    // The single image_url is used just when the list gave nothing, so a report that has both
    // shows the list alone.
    if (out.isEmpty()) {
        const QString image = rowText(report, "image_url");
        if (!image.isEmpty())
            out.append({ image, QStringLiteral("photo") });
    }
    return out;
}

// Tells whether a card gets its camera mark without building the pairs. It looks at the same two
// sources as cctvMedia(), so a new place for media has to be added to both.
bool cctvHasMedia(const Json& report)
{
    const Json& urls = rowField(report, "media_urls");
    return !rowText(report, "image_url").isEmpty() || (urls.is_array() && !urls.empty());
}

QString cctvAiInstruction()
{
    QStringList keys;
    // "Other" is kept out of the offered categories, so the model is told to answer "None" when
    // nothing fits. The wording asks for the exact key because cctvParseAiReply() accepts a
    // category only if cctvIsCategory() knows it.
    for (const CctvCategory& c : cctvCategories())
        if (QString::fromUtf8(c.key) != QLatin1String("Other"))
            keys << QString::fromUtf8(c.key);
    return QStringLiteral("You are a restaurant CCTV compliance auditor. Allowed violation categories: ")
        + keys.join(QStringLiteral("; "))
        + QStringLiteral(
            ". If the still clearly shows one, pick the closest. If none clearly apply, use \"None\". "
            "Respond ONLY with strict JSON: {\"category\":\"<exact category text or None>\",\"details\":"
            "\"<short reason, max 15 words>\"}.");
}

Json cctvAiRequestBody(const QByteArray& photo, const QByteArray& mediaType)
{
    // One user message carries the picture first, as base64 text with its media type, and then the
    // instruction. Base64 makes the picture about a third larger than its bytes. The reply is
    // capped at 300 tokens, enough for the short JSON that is asked for.
    Json image { { "type", "image" },
        { "source",
            { { "type", "base64" }, { "media_type", mediaType.toStdString() },
                { "data", photo.toBase64().toStdString() } } } };
    Json textPart { { "type", "text" }, { "text", cctvAiInstruction().toStdString() } };
    Json content = Json::array({ image, textPart });
    Json message { { "role", "user" }, { "content", content } };
    return Json { { "max_tokens", 300 }, { "messages", Json::array({ message }) } };
}

CctvAiSuggestion cctvParseAiReply(const QString& reply)
{
    CctvAiSuggestion out;
    // Cuts from the first "{" to the last "}", so a polite sentence or code fence around the
    // object does no harm: `Sure: {"category":"None"} done` is parsed as `{"category":"None"}`.
    // Without such a pair, or with the braces in the wrong order, the suggestion is empty and no
    // error is raised.
    const qsizetype first = reply.indexOf(QLatin1Char('{'));
    const qsizetype last = reply.lastIndexOf(QLatin1Char('}'));
    if (first < 0 || first >= last)
        return out;
    // Text between the braces that is not valid JSON throws here; analyse() catches it and tells
    // the user to fill in the form by hand.
    const Json obj = Json::parse(reply.mid(first, last - first + 1).toStdString());
    if (!obj.is_object())
        throw std::runtime_error("the suggestion is not a JSON object");
    const QString category = rowText(obj, "category");
    // An unknown category is dropped while the details are still taken, so half a suggestion is
    // possible.
    if (cctvIsCategory(category))
        out.category = category;
    const QString details = rowText(obj, "details");
    if (!details.isEmpty())
        out.details = details;
    return out;
}

// The caller passes the current UTC time in milliseconds, so names sort by time. The extension is
// appended as given, with no dot added.
QString cctvObjectName(qint64 msecs, const QString& extension)
{
    return QStringLiteral("cctv_") + QString::number(msecs) + extension;
}

bool cctvOpenableLink(const QString& link)
{
    const QUrl url(link, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

// --- the register

CctvScreen::CctvScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CctvScreen"));
    _col = screenColumn(this);
    // The tasks started here and below are not awaited; _load() handles its own errors.
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    // A change in the app's state redraws from the rows already held, without a new fetch, so that
    // translated texts and colours are read again.
    connect(&AppState::instance(), &AppState::changed, this, [this] { rebuild(); });
    // The button is a direct child and is not put in the column, so rebuild() can clear the column
    // without losing it. It must exist before the first rebuild(), which sets its text.
    _fab = new QPushButton(this);
    _fab->setObjectName(QStringLiteral("newReport"));
    _fab->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Camera, colmera::white, 18));
    _fab->setCursor(Qt::PointingHandCursor);
    _fab->setFixedHeight(48);
    paintSolidButton(
        _fab, kCctvOrange.name(), 24, QStringLiteral("padding:0 20px;font-weight:700;font-size:14px;"));
    connect(_fab, &QPushButton::clicked, this, [this] { _addReport(); });
    rebuild();
    _load();
}

void CctvScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // No layout manages the floating button, so it has to be placed again whenever the size
    // changes.
    taskPlaceFab(this, _fab);
}

void CctvScreen::setBranchFilter(const std::optional<QString>& id)
{
    // The filter works on the loaded rows, so a redraw is enough. It survives a reload, because
    // _load() does not touch it.
    _branchFilter = id;
    rebuild();
}

Rows CctvScreen::_filtered() const
{
    return cctvFiltered(_reports, _branchFilter);
}

int CctvScreen::_daysSinceLast() const
{
    return cctvDaysSince(_reports, platform::clock().nowLocal().date());
}

QCoro::Task<> CctvScreen::_load()
{
    QPointer<CctvScreen> self(this);
    // Loads can overlap, for example a refresh while a save reloads. If load 1 answers after load
    // 2 has started, it finds 1 against a current 2 and leaves without touching the rows or the
    // loading flag, which now belong to load 2.
    const quint64 generation = ++_generation;
    _loading = true;
    rebuild();
    try {
        auto query = platform::backend::BackendClient::instance().from(QStringLiteral("cctv_reports"));
        // Newest first is a rule other code rests on: cctvLastReportDate() reads the first row.
        // Only the newest 100 reports of the tenant are fetched, and the branch filter and the
        // banner work within those.
        query
            .select(QStringLiteral("id, employee_id, mgr_action, mgr_comment, mgr_comment_en, report_type, "
                                   "incident_time, created_at, image_url, media_urls, media_types, details, "
                                   "details_en, branch_id, branches(name), employees(name)"))
            .eq(QStringLiteral("tenant_id"), AppState::tenantId())
            .order(QStringLiteral("created_at"), platform::backend::SortOrder::Descending)
            .limit(100);
        // The three answers are collected in locals and stored together once the last has arrived,
        // so the screen never mixes old and new lists. A failure in any one of them fails the
        // whole load.
        const Json reports = co_await query.execute();
        Rows branches = co_await RefData::branches();
        Rows employees = co_await RefData::activeEmployees();
        if (!self || generation != self->_generation)
            co_return;
        self->_reports = rowsOf(reports);
        self->_branches = std::move(branches);
        self->_employees = std::move(employees);
        settleLoad(self.data(), self->_loading, &CctvScreen::rebuild);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        // The reports are emptied so that stale ones are not taken for current, while branches and
        // employees from an earlier load stay, and the filter chips with them.
        self->_reports.clear();
        self->_loading = false;
        self->rebuild();
        platform::ui::showSnackBar(
            self, failureLine(QStringLiteral("Could not load CCTV reports: "), why), kCctvRed);
        // Also sent after a failure, so whoever waits for the load is not left waiting.
        emit self->loaded();
    }
}

void CctvScreen::rebuild()
{
    // The column is thrown away and built again in full. Nothing that must last may live in it;
    // state is kept in the members.
    opsClearLayout(_col);
    _fab->setText(app::tr(QStringLiteral("New Report")));
    _col->addWidget(new AppTopBar(
        QStringLiteral("CCTV Reports"), QStringLiteral("Incident tracking & manager action"), nullptr, this));
    if (!_branches.empty()) {
        auto* chips = new QWidget;
        chips->setObjectName(QStringLiteral("branchChips"));
        auto* h = new QHBoxLayout(chips);
        h->setContentsMargins(16, 6, 16, 6);
        h->setSpacing(8);
        h->addWidget(_filterChip(app::tr(QStringLiteral("All")), std::nullopt));
        // The chip's label is translated, but the filter compares the id, so the language does not
        // affect it.
        for (const Json& b : _branches)
            h->addWidget(_filterChip(app::tr(rowText(b, "name")), rowText(b, "id")));
        h->addStretch();
        auto* scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setFixedHeight(52);
        // The chips were made without a parent; the scroll area takes ownership of them here.
        scroll->setWidget(chips);
        _col->addWidget(scroll);
    }
    const QDate today = platform::clock().nowLocal().date();
    // Judged on the whole set of loaded reports, not the filtered ones, so choosing a quiet branch
    // does not bring up the banner. It waits for the load to end, since rows from the previous
    // load may still be held.
    if (!_loading && cctvShowsStaleBanner(_reports, today)) {
        auto* band = new platform::ui::Surface(this);
        band->setObjectName(QStringLiteral("staleBanner"));
        band->setFill(colmera::staleBannerGround.current());
        auto* h = new QHBoxLayout(band);
        h->setContentsMargins(16, 10, 16, 10);
        h->addWidget(
            new platform::ui::GlyphWidget(platform::ui::Glyph::Clock, colmera::staleBannerInk.current(), 18, band));
        auto* t = opsText(
            cctvStaleBannerText(_reports, today), 12, QFont::DemiBold, colmera::staleBannerInk.current(), band);
        t->setObjectName(QStringLiteral("staleText"));
        t->setWrap(true);
        h->addWidget(t, 1);
        _col->addWidget(band);
    }
    // The bar and chips stay visible during a load; just the list gives way to the spinner.
    if (_loading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
        return;
    }
    const Rows shown = _filtered();
    // Covers an empty register and a filter that matches nothing alike.
    if (shown.empty()) {
        auto* empty = new QWidget(this);
        empty->setObjectName(QStringLiteral("emptyState"));
        auto* v = new QVBoxLayout(empty);
        v->addStretch();
        auto* icon = new QLabel(empty);
        icon->setPixmap(
            platform::ui::glyphPixmap(platform::ui::Glyph::Camera, colmera::scheme().mutedText, 44));
        icon->setAlignment(Qt::AlignHCenter);
        v->addWidget(icon);
        auto* t = opsText(
            app::tr(QStringLiteral("No CCTV reports yet")), 16, QFont::Bold, colmera::scheme().ink, empty);
        t->setHAlign(Qt::AlignHCenter);
        v->addWidget(t);
        auto* s = opsText(app::tr(QStringLiteral("Tap + New Report to log an incident")), 12, QFont::Normal,
            colmera::scheme().mutedText, empty);
        s->setHAlign(Qt::AlignHCenter);
        v->addWidget(s);
        v->addStretch();
        _col->addWidget(empty, 1);
        return;
    }
    QList<QWidget*> cards;
    for (const Json& r : shown)
        cards << _card(r);
    QScrollArea* scroll = opsCardList(this, cards, QMargins(16, 16, 16, 16), 8);
    scroll->widget()->setObjectName(QStringLiteral("reportList"));
    _col->addWidget(scroll, 1);
    // The list ends above the band the report button floats in.
    _col->addSpacing(taskFabBand(_fab));
    // Widgets made in this pass are stacked above the older button, so it is lifted to stay
    // visible and clickable.
    _fab->raise();
}

QWidget* CctvScreen::_filterChip(const QString& label, const std::optional<QString>& id)
{
    // Compares two optionals: the "All" chip has no id and is selected exactly when no filter is
    // set.
    const bool selected = _branchFilter == id;
    auto* b = new QToolButton;
    b->setObjectName(id ? QStringLiteral("chip_") + *id : QStringLiteral("chip_all"));
    // "&" in a branch name is shown, not taken as a shortcut mark.
    b->setText(QString(label).replace(QLatin1Char('&'), QStringLiteral("&&")));
    b->setCheckable(true);
    b->setChecked(selected);
    b->setCursor(Qt::PointingHandCursor);
    paintChip(b, selected ? kCctvOrange : colmera::scheme().surface,
        selected ? colmera::white : colmera::scheme().ink, selected ? kCctvOrange : colmera::scheme().line,
        15, QStringLiteral("padding:5px 12px;font-weight:600;font-size:12px;"));
    QPointer<CctvScreen> self(this);
    // The id is captured by copy because the argument is a reference that ends with this call. The
    // chip itself is the context, so the connection goes when the chip is removed by a rebuild.
    connect(b, &QToolButton::clicked, b, [self, id] {
        if (self)
            self->setBranchFilter(id);
    });
    return b;
}

QWidget* CctvScreen::_card(const Json& report)
{
    // One test decides the colour of both the side bar and the action tag: green once acted on,
    // otherwise red.
    const bool acted = cctvActedOn(report);
    const QColor c = acted ? kCctvGreen : kCctvRed;
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    auto* bar = new platform::ui::Surface(inner);
    bar->setObjectName(QStringLiteral("statusBar"));
    bar->setFill(c);
    bar->setRadius(2);
    bar->setFixedWidth(4);
    h->addWidget(bar);
    auto* col = new QVBoxLayout;
    col->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    auto* category = opsText(cctvCategoryName(rowText(report, "report_type"), appIsArabic()), 14, QFont::Bold,
        colmera::scheme().ink, inner);
    category->setObjectName(QStringLiteral("category"));
    top->addWidget(category, 1);
    if (cctvHasMedia(report)) {
        auto* cam = new platform::ui::GlyphWidget(
            platform::ui::Glyph::Camera, colmera::scheme().mutedText, 16, inner);
        cam->setObjectName(QStringLiteral("mediaMark"));
        top->addWidget(cam);
    }
    const Json& actionValue = rowField(report, "mgr_action");
    // Null is shown as "No Action". The stored English text is looked up in the table for this
    // screen, so the stored value itself stays the same in both languages.
    auto* chip
        = opsTag(app::trFor(u"CctvScreen", actionValue.is_null() ? QStringLiteral("No Action") : toText(actionValue)),
            c, 0.10, inner);
    chip->setObjectName(QStringLiteral("actionChip"));
    chip->setProperty("acted", acted);
    top->addWidget(chip);
    col->addLayout(top);
    // Date and time join the line along with their separator, so a missing one leaves no stray
    // dot. Each part is isolated before joining; isolating the whole line would still let the
    // parts change places.
    QString line = cctvIsolate(cctvBranchName(report));
    const QString date = cctvCardDate(report);
    if (!date.isEmpty())
        line += QStringLiteral("  ·  ") + cctvIsolate(date);
    const QString time = rowText(report, "incident_time");
    if (!time.isEmpty())
        line += QStringLiteral("  ·  ") + cctvIsolate(time);
    auto* meta = opsText(line, 11, QFont::Normal, colmera::scheme().mutedText, inner);
    meta->setObjectName(QStringLiteral("meta"));
    meta->setMaxLines(1);
    col->addWidget(meta);
    const QString details = cctvPreferred(report, "details_en", "details");
    if (!details.isEmpty()) {
        auto* d = opsText(details, 12, QFont::Normal, colmera::scheme().secondaryText, inner);
        d->setObjectName(QStringLiteral("details"));
        d->setWrap(true);
        d->setMaxLines(2);
        col->addWidget(d);
    }
    const QString employee = cctvEmployeeName(report);
    if (!employee.isEmpty()) {
        auto* e = new QHBoxLayout;
        e->setSpacing(4);
        auto* icon = new QLabel(inner);
        icon->setPixmap(shellIconPixmap(QStringLiteral("person"), colmera::scheme().mutedText, 14));
        e->addWidget(icon);
        auto* n = opsText(employee, 12, QFont::DemiBold, colmera::scheme().ink, inner);
        n->setObjectName(QStringLiteral("employee"));
        e->addWidget(n);
        e->addStretch();
        col->addLayout(e);
    }
    const QString comment = cctvPreferred(report, "mgr_comment_en", "mgr_comment");
    if (!comment.isEmpty()) {
        auto* m = opsText(
            app::tr(QStringLiteral("MGR: ")) + comment, 12, QFont::Normal, colmera::scheme().secondaryText, inner);
        m->setObjectName(QStringLiteral("comment"));
        m->setWrap(true);
        m->setMaxLines(2);
        col->addWidget(m);
    }
    h->addLayout(col, 1);
    QPointer<CctvScreen> self(this);
    // The row belongs to a temporary list in rebuild(), so a reference would dangle by the time
    // the card is tapped. The copy also stays valid when a reload replaces the reports.
    const Json copy = report;
    AppCard::Options o;
    // No padding on the left, so the status bar sits on the card's edge.
    o.padding = QMargins(0, 12, 12, 12);
    o.onTap = [self, copy] {
        if (self)
            self->_managerAction(copy);
    };
    auto* card = new AppCard(inner, o);
    card->setObjectName(QStringLiteral("report_") + rowText(report, "id"));
    return card;
}

CctvReportSheet* CctvScreen::_addReport()
{
    // The sheet gets its own copy of the branches, so a reload behind it changes nothing in its
    // picker.
    auto* sheet = new CctvReportSheet(this, _branches);
    // The sheet deletes itself when closed; the returned pointer is good just until then.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

CctvActionSheet* CctvScreen::_managerAction(const Json& report)
{
    // The sheet works on copies of the report and the employees. What it changes reaches the
    // register through the backend and the reload after a save.
    auto* sheet = new CctvActionSheet(this, report, _employees);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

void CctvScreen::_viewPhoto(QWidget* anchor, const QString& link)
{
    auto* dialog = new platform::ui::OverlayDialog(anchor);
    dialog->setObjectName(QStringLiteral("photoViewer"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setBarrierColor(Qt::black);
    auto* col = new QVBoxLayout(dialog);
    col->setContentsMargins(12, 12, 12, 12);
    auto* close = new QToolButton(dialog);
    close->setObjectName(QStringLiteral("closeViewer"));
    close->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Close, colmera::white, 22));
    close->setAutoRaise(true);
    QObject::connect(close, &QToolButton::clicked, dialog, &QDialog::reject);
    // AlignAbsolute keeps the close button on the right in Arabic too, where a plain right
    // alignment would be mirrored.
    col->addWidget(close, 0, Qt::AlignRight | Qt::AlignAbsolute);
    col->addWidget(new RemotePhotoView(QUrl(link), dialog), 1);
    dialog->open();
}

// --- filing a report

CctvReportSheet::CctvReportSheet(CctvScreen* screen, Rows branches)
    : platform::ui::BottomSheet(screen, 1.0)
    , _screen(screen)
    , _branches(std::move(branches))
    , _arabic(appIsArabic())
    , _category(QString::fromUtf8(cctvCategories().front().key))
{
    setObjectName(QStringLiteral("cctvReportSheet"));
    setTopRadius(20);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(12);
    col->addWidget(
        opsText(app::tr(QStringLiteral("New CCTV Report")), 18, QFont::Bold, colmera::scheme().ink, content));

    _branchPicker = new QComboBox(content);
    _branchPicker->setObjectName(QStringLiteral("branchPicker"));
    _branchPicker->setPlaceholderText(app::tr(QStringLiteral("Select Branch")));
    // The name is shown and the id is carried as item data, which is what gets stored.
    for (const Json& b : _branches)
        _branchPicker->addItem(rowText(b, "name"), rowText(b, "id"));
    // No branch is chosen for the user, and submit() refuses until one is. The handler is
    // connected after the filling, so it reports later changes alone.
    _branchPicker->setCurrentIndex(-1);
    connect(_branchPicker, &QComboBox::currentIndexChanged, this, [this](int i) {
        _branchId = i < 0 ? std::nullopt : std::optional<QString>(_branchPicker->itemData(i).toString());
    });
    col->addWidget(_branchPicker);

    _categoryPicker = new QComboBox(content);
    _categoryPicker->setObjectName(QStringLiteral("categoryPicker"));
    // The label follows the language while the data holds the same key in both. The first entry is
    // selected by the filling itself, before the handler is connected, which is why the
    // constructor starts _category with that first key.
    for (const CctvCategory& c : cctvCategories())
        _categoryPicker->addItem(QString::fromUtf8(_arabic ? c.arabic : c.key), QString::fromUtf8(c.key));
    cctvOnPick(_categoryPicker, this, [this](const QString& key) { _category = key; });
    col->addWidget(_categoryPicker);

    // Filled with the present time as a suggestion. It is free text: submit() trims it and stores
    // it without checking its form. The English locale gives Western digits, so 14:05 reads "2:05
    // PM", or "14:05" in Arabic.
    _time = new QLineEdit(content);
    _time->setObjectName(QStringLiteral("timeField"));
    _time->setPlaceholderText(app::tr(QStringLiteral("Time (HH:MM)")));
    _time->addAction(platform::ui::glyphIcon(platform::ui::Glyph::Clock, colmera::scheme().mutedText, 18),
        QLineEdit::LeadingPosition);
    // Arabic takes the clock's figures without the Latin "AM"/"PM" (as the field's hint, HH:MM).
    _time->setText(QLocale(QLocale::English)
                       .toString(platform::clock().nowLocal().time(),
                           appIsArabic() ? QStringLiteral("HH:mm") : QStringLiteral("h:mm AP")));
    col->addWidget(_time);

    _details = new QPlainTextEdit(content);
    _details->setObjectName(QStringLiteral("detailsField"));
    _details->setPlaceholderText(app::tr(QStringLiteral("Report details...")));
    _details->setFixedHeight(90);
    col->addWidget(_details);

    auto* media = new QWidget(content);
    // The parts that depend on attachments and progress have their own column, which rebuild()
    // clears. The pickers and text fields above lie outside it, so typed text and the cursor
    // survive a redraw.
    _media = new QVBoxLayout(media);
    _media->setContentsMargins(0, 0, 0, 0);
    _media->setSpacing(10);
    col->addWidget(media);
    col->addStretch();

    paintField(content, cctvFieldLook());
    setContent(new CctvSheetScroll(content));
    rebuild();
}

void CctvReportSheet::_submitFailed(const QString& message)
{
    // Releases the lock first so that the rebuilt submit button is enabled again. The form and its
    // attachments are kept for another try.
    _submitting = false;
    rebuild();
    cctvFailSnack(_screen, this, message);
}

void CctvReportSheet::setBranch(const std::optional<QString>& id)
{
    // An unknown id gives -1 and so clears the picker. The id is set again below because the
    // picker sends no signal when its index does not change, and so that the stored id is dropped
    // whenever no matching item is shown.
    _branchPicker->setCurrentIndex(id ? _branchPicker->findData(*id) : -1);
    _branchId = id && _branchPicker->currentIndex() >= 0 ? id : std::nullopt;
}

void CctvReportSheet::setCategory(const QString& key)
{
    // An unknown key is ignored and the present choice stays. A known one moves the picker, whose
    // handler then stores it in _category.
    const int i = _categoryPicker->findData(key);
    if (i >= 0)
        _categoryPicker->setCurrentIndex(i);
}

void CctvReportSheet::setTimeText(const QString& t)
{
    _time->setText(t);
}

void CctvReportSheet::setDetails(const QString& t)
{
    _details->setPlainText(t);
}

QString CctvReportSheet::details() const
{
    return _details->toPlainText();
}

QString CctvReportSheet::timeText() const
{
    return _time->text();
}

void CctvReportSheet::attachPhoto(const QByteArray& picked, const QByteArray& upload)
{
    // Two versions are kept: the photo as picked goes to the AI, without the red circles, and the
    // marked one is previewed and uploaded. A report carries a photo or a video, not both, so
    // attaching one drops the other.
    _pickedPhoto = picked;
    _photoBytes = upload;
    _videoBytes.reset();
    rebuild();
}

void CctvReportSheet::attachVideo(const QByteArray& bytes)
{
    _videoBytes = bytes;
    _pickedPhoto.reset();
    _photoBytes.reset();
    rebuild();
}

void CctvReportSheet::rebuild()
{
    opsClearLayout(_media);
    QWidget* parent = _media->parentWidget();
    // The click handlers hold a guarded pointer and not `this`, as they can be called when the
    // sheet is on its way out.
    QPointer<CctvReportSheet> self(this);
    // Builds one attachment row and adds it to the column at once, so the order of the calls below
    // is the order on screen. Colour, border and check mark follow `attached`; the tap area gets
    // the name with "Tap" added.
    auto tile = [&](const QString& name, bool attached, QWidget* lead, const QString& label,
                    std::function<void()> onTap) {
        auto* box = new platform::ui::Surface;
        box->setObjectName(name);
        box->setRadius(12);
        box->setFill(attached ? colmera::withOpacity(kCctvOrange, 0.08) : colmera::scheme().field);
        box->setBorder(attached ? kCctvOrange : colmera::scheme().line, attached ? 1.5 : 1);
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(12, 10, 12, 10);
        h->setSpacing(10);
        h->addWidget(lead);
        h->addWidget(opsText(label, 13, QFont::DemiBold,
                         attached ? kCctvOrange : colmera::scheme().secondaryText, box),
            1);
        if (attached)
            h->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::Check, kCctvOrange, 18, box));
        auto* tap = new core::Tappable(box, std::move(onTap), 12);
        tap->setObjectName(name + QStringLiteral("Tap"));
        _media->addWidget(tap);
    };
    QWidget* photoLead;
    if (_photoBytes) {
        auto* thumb = new QLabel;
        thumb->setObjectName(QStringLiteral("photoPreview"));
        thumb->setFixedSize(60, 60);
        QPixmap px;
        // Made from the bytes to be uploaded, so the preview shows the circles. A 1024 x 768 photo
        // is scaled to 80 x 60, and the 60 x 60 label cuts off the rest.
        px.loadFromData(*_photoBytes);
        thumb->setPixmap(px.scaled(60, 60, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        photoLead = thumb;
    } else {
        photoLead
            = new platform::ui::GlyphWidget(platform::ui::Glyph::Camera, colmera::scheme().mutedText, 22);
    }
    tile(QStringLiteral("photoTile"), _photoBytes.has_value(), photoLead,
        app::tr(_photoBytes ? QStringLiteral("Photo attached — tap to change")
                            : QStringLiteral("Attach photo of violation")),
        [self] {
            if (self)
                self->pickPhoto();
        });
    tile(QStringLiteral("videoTile"), _videoBytes.has_value(),
        new platform::ui::GlyphWidget(
            platform::ui::Glyph::Play, _videoBytes ? kCctvOrange : colmera::scheme().mutedText, 22),
        app::tr(_videoBytes ? QStringLiteral("Video attached — tap to change")
                            : QStringLiteral("Or attach a video clip")),
        [self] {
            if (self)
                self->pickVideo();
        });
    // Offered for photos alone. While an analysis runs the button is disabled and its label
    // changes, which is why analyse() rebuilds before and after its wait.
    if (_photoBytes) {
        auto* ai = new QPushButton(parent);
        ai->setObjectName(QStringLiteral("aiButton"));
        ai->setFixedHeight(44);
        ai->setEnabled(!_analysing);
        ai->setText(_analysing ? app::tr(QStringLiteral("Analyzing…"))
                               : QStringLiteral("✦ ") + app::tr(QStringLiteral("AI: identify violation")));
        paintOutline(ai, kCctvOrange, 12, QStringLiteral("font-weight:700;font-size:14px;"), 1.5);
        connect(ai, &QPushButton::clicked, this, [self] {
            if (self)
                self->analyse();
        });
        _media->addWidget(ai);
    }
    auto* submitButton = cctvPrimaryButton(app::tr(QStringLiteral("Submit Report")), parent);
    submitButton->setObjectName(QStringLiteral("submitButton"));
    submitButton->setEnabled(!_submitting);
    connect(submitButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->submit();
    });
    _media->addWidget(submitButton);
}

int CctvReportSheet::panelHeight() const
{
    // Nine tenths of the sheet's height, cut to whole pixels: 705 gives 634.
    return int(height() * 0.9);
}

int CctvActionSheet::panelHeight() const
{
    return int(height() * 0.9);
}

QCoro::Task<> CctvReportSheet::pickPhoto()
{
    // Each step below can outlast the sheet, so the pointer is checked after every one. A cancel
    // at the source question or in the picker leaves an earlier attachment as it was.
    QPointer<CctvReportSheet> self(this);
    try {
        const auto source = co_await cctvAskSource(
            this, QStringLiteral("Attach Photo"), QStringLiteral("Choose photo source"));
        if (!self || !source)
            co_return;
        const std::optional<platform::pickers::PickedFile> picked
            = platform::pickers::pickers().pickImage(self, *source, 1024, 70);
        if (!self || !picked)
            co_return;
        const QByteArray bytes = picked->bytes;
        const std::optional<QByteArray> marked = co_await CctvAnnotateScreen::run(self, bytes);
        if (!self)
            co_return;
        // Leaving the marking screen with its back action does not cancel the attachment: the
        // photo is then attached without marks.
        self->attachPhoto(bytes, marked.value_or(bytes));
    } catch (...) {
        // The message goes to the register when it still exists and otherwise to the sheet.
        if (self)
            platform::ui::showSnackBar(self->_screen ? static_cast<QWidget*>(self->_screen) : self,
                failureLine(QStringLiteral("Could not attach the photo: "), std::current_exception()),
                kCctvRed);
    }
}

QCoro::Task<> CctvReportSheet::pickVideo()
{
    QPointer<CctvReportSheet> self(this);
    try {
        const auto source = co_await cctvAskSource(
            this, QStringLiteral("Attach Video"), QStringLiteral("Choose video source"));
        if (!self || !source)
            co_return;
        const std::optional<platform::pickers::PickedFile> picked = platform::pickers::pickers().pickFile(
            self, { QStringLiteral("Video clips (*.mp4 *.m4v *.mov *.webm)") });
        if (!self || !picked)
            co_return;
        // The kind is judged from the file's bytes, since the picker's filter looks at nothing but
        // the name. A renamed document is refused here, and an earlier attachment stays in place.
        const std::optional<MediaType> type = mediaTypeOfBytes(picked->bytes);
        if (!type || !type->isVideo) {
            platform::ui::showSnackBar(
                self, app::tr(QStringLiteral("That file is not a video clip")), kCctvRed);
            co_return;
        }
        self->attachVideo(picked->bytes);
    } catch (...) {
        if (self)
            platform::ui::showSnackBar(self,
                failureLine(QStringLiteral("Could not attach the video: "), std::current_exception()),
                kCctvRed);
    }
}

QCoro::Task<> CctvReportSheet::analyse()
{
    // One request at a time, and none without a photo. _pickedPhoto is empty while a video is
    // attached.
    if (_analysing || !_pickedPhoto)
        co_return;
    QPointer<CctvReportSheet> self(this);
    QPointer<CctvScreen> screen = _screen;
    _analysing = true;
    rebuild();
    try {
        const QByteArray photo = *_pickedPhoto;
        const std::optional<MediaType> type = mediaTypeOfBytes(photo);
        // A picture whose type is not recognised is sent as JPEG. The request always needs some
        // media type, and the service judges the content.
        Json body
            = cctvAiRequestBody(photo, type && type->isImage ? type->contentType : QByteArray("image/jpeg"));
        const Json answer = co_await platform::backend::BackendClient::instance().invoke(
            QStringLiteral("claude-proxy"), std::move(body));
        // When the sheet has closed during the wait, the answer is dropped. Otherwise each part
        // that came back overwrites what the user had entered, and a part that is missing leaves
        // the field alone.
        if (self) {
            const QString reply = answer.is_object() ? rowText(answer, "text") : QString();
            const CctvAiSuggestion s = cctvParseAiReply(reply);
            if (s.category)
                self->setCategory(*s.category);
            if (s.details)
                self->setDetails(*s.details);
            if (screen)
                platform::ui::showSnackBar(screen,
                    app::tr(QStringLiteral("AI suggestion applied — review before submitting")),
                    platform::ui::snackColor(platform::ui::SnackTone::Neutral));
        }
    } catch (...) {
        // Covers a failed call and an unreadable reply alike. The form is left as it was, so the
        // user can go on by hand.
        if (self && screen)
            platform::ui::showSnackBar(
                screen, app::tr(QStringLiteral("AI analysis failed — fill in manually")), kCctvRed);
    }
    if (!self)
        co_return;
    // Success and failure both come through here. Leaving earlier while the sheet is alive would
    // keep the button disabled for good.
    self->_analysing = false;
    self->rebuild();
}

QCoro::Task<> CctvReportSheet::submit()
{
    // A second click during the upload or the insert would file the report twice.
    if (_submitting)
        co_return;
    QPointer<CctvReportSheet> self(this);
    QPointer<CctvScreen> screen = _screen;
    QWidget* anchor = screen ? static_cast<QWidget*>(screen) : static_cast<QWidget*>(this);
    // Checked before the lock is taken, so no reset is needed on this way out.
    if (!_branchId) {
        platform::ui::showSnackBar(anchor, app::tr(QStringLiteral("Please select a branch")),
            platform::ui::snackColor(platform::ui::SnackTone::Neutral));
        co_return;
    }
    _submitting = true;
    rebuild();
    auto& db = platform::backend::BackendClient::instance();
    // The row is filled before the first wait, so edits made while the upload runs do not slip
    // into it. The Arabic category name is stored next to the key. "No Action" makes the new
    // report count as not acted on.
    Json row { { "branch_id", _branchId->toStdString() }, { "report_type", _category.toStdString() },
        { "report_type_ar", cctvCategoryArabic(_category).toStdString() },
        { "incident_time", timeText().trimmed().toStdString() },
        { "details", details().trimmed().toStdString() }, { "mgr_action", "No Action" },
        { "reported_by", "Manager" } };
    // The media first: a failed upload is reported and nothing is filed.
    const std::optional<QByteArray> media = _photoBytes ? _photoBytes : _videoBytes;
    if (media) {
        // Decided before the upload, because the attachment can change during the wait and the
        // link must go to the field that matches what was sent.
        const bool photo = _photoBytes.has_value();
        const std::optional<MediaType> type = mediaTypeOfBytes(*media);
        // The bytes must be recognised and be of the expected kind, because the upload takes its
        // extension and content type from the result. A refusal releases the lock and files
        // nothing.
        if (!type || (photo ? !type->isImage : !type->isVideo)) {
            _submitting = false;
            rebuild();
            platform::ui::showSnackBar(anchor,
                app::tr(photo ? QStringLiteral("The photo is not an image that can be uploaded")
                              : QStringLiteral("The clip is not a video that can be uploaded")),
                kCctvRed);
            co_return;
        }
        try {
            const QString name
                = cctvObjectName(platform::clock().nowUtc().toMSecsSinceEpoch(), type->extension);
            auto bucket = db.storage(QStringLiteral("cctv-photos"));
            co_await bucket.upload(name, *media, type->contentType);
            const QString link = bucket.getPublicUrl(name);
            // A photo goes into image_url and a video into the two arrays, one entry in both so
            // that they stay matched by position. These are the places cctvMedia() reads.
            if (photo) {
                row["image_url"] = link.toStdString();
            } else {
                row["media_urls"] = Json::array({ link.toStdString() });
                row["media_types"] = Json::array({ "video" });
            }
        } catch (...) {
            const QString why = friendlyError(std::current_exception());
            if (!self)
                co_return;
            self->_submitFailed(failureLine(photo ? QStringLiteral("Could not upload the photo: ")
                                                  : QStringLiteral("Could not upload the video: "),
                why));
            co_return;
        }
    }
    try {
        // Runs after the upload has succeeded, or straight away when nothing is attached. A
        // failure here keeps the sheet open with its content.
        co_await db.from(QStringLiteral("cctv_reports")).insert(row).execute();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return;
        self->_submitFailed(failureLine(QStringLiteral("Could not submit report: "), why));
        co_return;
    }
    // The translation runs on its own; its answer and its failure are not waited for.
    [](QString name) -> QCoro::Task<> {
        // An exception is swallowed, as the report is already filed and the cards fall back to the
        // original text. The function's name is passed as a parameter so that it lives in the
        // coroutine's own frame after submit() has moved on.
        try {
            co_await platform::backend::BackendClient::instance().invoke(name, Json(nullptr));
        } catch (...) {
        }
    }(QStringLiteral("translate-cctv"));
    // The sheet may have been closed while the report was being filed. The report stands either
    // way, so the register below reloads regardless.
    if (self) {
        emit self->submitted();
        self->finishWith(QStringLiteral("submitted"));
    }
    if (screen)
        co_await screen->_load();
}

// --- the manager action

CctvActionSheet::CctvActionSheet(CctvScreen* screen, Json report, Rows employees)
    : platform::ui::BottomSheet(screen, 1.0)
    , _screen(screen)
    , _report(std::move(report))
    , _employees(std::move(employees))
{
    setObjectName(QStringLiteral("cctvActionSheet"));
    setTopRadius(20);
    const QString stored = rowText(_report, "employee_id");
    // Left without a value when nobody is stored, which is different from an empty id: save()
    // writes null for it.
    if (!stored.isEmpty())
        _employeeId = stored;
    const QString action = rowText(_report, "mgr_action");
    // A report without a decision starts on "No Action", so saving it unchanged writes that text
    // in place of null.
    _action = action.isEmpty() ? QStringLiteral("No Action") : action;
    // The comment as it was written is edited here, not its translation, although the card prefers
    // to show the translated one.
    _comment = rowText(_report, "mgr_comment");

    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(10);
    col->addWidget(
        opsText(app::tr(QStringLiteral("Manager Action")), 18, QFont::Bold, colmera::scheme().ink, content));
    auto* category = opsText(cctvCategoryName(rowText(_report, "report_type"), appIsArabic()), 15,
        QFont::DemiBold, colmera::scheme().secondaryText, content);
    category->setObjectName(QStringLiteral("shownCategory"));
    col->addWidget(category);
    col->addWidget(opsText(cctvIsolate(cctvBranchName(_report)) + QStringLiteral("  ·  ")
            + cctvIsolate(rowText(_report, "incident_time")),
        12, QFont::Normal, colmera::scheme().mutedText, content));
    // No gallery and no gap for a report without media.
    if (QWidget* gallery = _mediaGallery()) {
        col->addSpacing(12);
        col->addWidget(gallery);
    }

    _employeePicker = new QComboBox(content);
    _employeePicker->setObjectName(QStringLiteral("employeePicker"));
    _employeePicker->setPlaceholderText(app::tr(QStringLiteral("Identify Employee")));
    for (const Json& e : _employees)
        _employeePicker->addItem(rowText(e, "name") + QStringLiteral(" · ") + rowText(e, "role"), rowText(e, "id"));
    // A stored employee who is no longer in the active list gives -1, so the placeholder is shown.
    // _employeeId still holds the stored id, because the handler is connected afterwards and skips
    // -1, and a save without a new pick keeps that person.
    _employeePicker->setCurrentIndex(_employeeId ? _employeePicker->findData(*_employeeId) : -1);
    cctvOnPick(_employeePicker, this, [this](const QString& id) { _employeeId = id; });
    col->addWidget(_employeePicker);

    _actionPicker = new QComboBox(content);
    _actionPicker->setObjectName(QStringLiteral("actionPicker"));
    for (const QString& action : cctvManagerActions())
        _actionPicker->addItem(app::trFor(u"CctvScreen", action), action);
    // A stored action outside the list leaves the picker blank in the same way, and _action keeps
    // the stored text until another is picked.
    _actionPicker->setCurrentIndex(int(cctvManagerActions().indexOf(_action)));
    cctvOnPick(_actionPicker, this, [this](const QString& action) { _action = action; });
    col->addWidget(_actionPicker);

    _commentEdit = new QPlainTextEdit(content);
    _commentEdit->setObjectName(QStringLiteral("commentField"));
    _commentEdit->setPlaceholderText(app::tr(QStringLiteral("Manager comment / reason...")));
    // Set before the handler is connected; from then on _comment follows each edit, and save()
    // reads the member and not the field.
    _commentEdit->setPlainText(_comment);
    _commentEdit->setFixedHeight(80);
    connect(
        _commentEdit, &QPlainTextEdit::textChanged, this, [this] { _comment = _commentEdit->toPlainText(); });
    col->addWidget(_commentEdit);

    auto* saveButton = cctvPrimaryButton(app::tr(QStringLiteral("Save Action")), content);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    QPointer<CctvActionSheet> self(this);
    connect(saveButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->save();
    });
    col->addWidget(saveButton);
    col->addStretch();
    paintField(content, cctvFieldLook());
    setContent(new CctvSheetScroll(content));
}

void CctvActionSheet::setEmployee(const std::optional<QString>& id)
{
    if (!id)
        return; // the picker never sets a report back to having no one
    const int i = _employeePicker->findData(*id);
    if (i >= 0)
        _employeePicker->setCurrentIndex(i);
}

void CctvActionSheet::setAction(const QString& action)
{
    // An action outside the list is ignored. Positions in the list and in the picker are the same,
    // so the index can be used directly.
    const int i = int(cctvManagerActions().indexOf(action));
    if (i >= 0)
        _actionPicker->setCurrentIndex(i);
}

void CctvActionSheet::setComment(const QString& comment)
{
    _commentEdit->setPlainText(comment);
}

QWidget* CctvActionSheet::_mediaGallery()
{
    const QList<QPair<QString, QString>> media = cctvMedia(_report);
    if (media.isEmpty())
        return nullptr;
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("mediaGallery"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    QStringList photos, videos;
    // Sorted by kind so that photos share one strip and videos follow as buttons. Any other kind
    // is left out.
    for (const auto& [link, kind] : media) {
        if (kind == QLatin1String("photo"))
            photos << link;
        else if (kind == QLatin1String("video"))
            videos << link;
    }
    if (!photos.isEmpty()) {
        auto* strip = new QWidget;
        auto* h = new QHBoxLayout(strip);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        for (const QString& link : photos) {
            auto* thumb = new CctvThumb(link, strip);
            // The link is copied into the handler since the list of photos ends with this method.
            // The gallery box is the viewer's anchor and outlives the taps on the thumbs inside
            // it.
            auto* tap = new core::Tappable(
                thumb, [box, link] { CctvScreen::_viewPhoto(box, link); }, 10);
            h->addWidget(tap);
        }
        h->addStretch();
        auto* scroll = new QScrollArea(box);
        scroll->setObjectName(QStringLiteral("photoStrip"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The thumbs are 120 high; the rest leaves room below them. The strip scrolls sideways
        // alone.
        scroll->setFixedHeight(120 + 14);
        scroll->setWidget(strip);
        col->addWidget(scroll);
    }
    for (const QString& link : videos) {
        QPushButton* b = inlineVideo(link, box);
        b->setObjectName(QStringLiteral("videoButton"));
        // Only a secure link is handed to another application.
        b->setEnabled(cctvOpenableLink(link));
        col->addWidget(b);
    }
    return box;
}

QCoro::Task<> CctvActionSheet::save()
{
    if (_saving)
        co_return;
    QPointer<CctvActionSheet> self(this);
    QPointer<CctvScreen> screen = _screen;
    _saving = true;
    // Everything the writes depend on is copied before the first wait. The user can still change
    // the pickers meanwhile, and the report and the misconduct case must describe the same
    // decision.
    const QString id = rowText(_report, "id");
    const std::optional<QString> employee = _employeeId;
    const QString action = _action;
    const QString comment = _comment.trimmed();
    const QString category = rowText(_report, "report_type");
    const QString description = rowText(_report, "details");
    // The case this report already opened for this employee, if it was saved with
    // "Misconduct" before: a re-save must not open a second one.
    const bool wasMisconduct = rowText(_report, "mgr_action") == QLatin1String("Misconduct") && employee
        && rowText(_report, "employee_id") == *employee;
    try {
        auto& db = platform::backend::BackendClient::instance();
        // Without an employee the column is set to null and not left out, so the row ends up
        // exactly as the sheet shows it.
        Json values { { "employee_id", employee ? Json(employee->toStdString()) : Json(nullptr) },
            { "mgr_action", action.toStdString() }, { "mgr_comment", comment.toStdString() } };
        // A lost answer is read back before the misconduct is decided on.
        const WriteStepWork update = [id, values]() -> QCoro::Task<Json> {
            co_return co_await platform::backend::BackendClient::instance()
                .from(QStringLiteral("cctv_reports"))
                .update(values)
                .eq(QStringLiteral("id"), id)
                .select(QStringLiteral("id"))
                .execute();
        };
        const WriteStepCheck updated = rowHolds(QStringLiteral("cctv_reports"), id, values);
        const bool written = co_await runDecisionStep(update, updated,
            app::tr(QStringLiteral("Not known: whether the report was saved. Reload and check.")));
        // Turns a report that was not written into an error, so the handler below shows it and no
        // misconduct case is opened for it.
        if (!written)
            throw std::runtime_error("this report no longer exists");
        // The sheet's copy is brought up to date as soon as the report is written, before the case
        // is opened. If opening the case then fails and the user saves again, wasMisconduct is
        // true and the search below runs: it finds a case whose answer was lost, or finds none and
        // opens it.
        if (self) {
            self->_report["mgr_action"] = action.toStdString();
            self->_report["employee_id"] = employee ? Json(employee->toStdString()) : Json(nullptr);
        }
        // A case needs a person, so "Misconduct" without an employee is saved on the report alone.
        if (action == QLatin1String("Misconduct") && employee) {
            bool exists = false;
            // The search runs just for a repeated save. Changing a report from "Warning" to
            // "Misconduct", or to another employee, goes straight to a new case. The case holds no
            // report id, so it is recognised by employee, type and description together, taken
            // from the report with the same values that the insert below uses.
            if (wasMisconduct) {
                auto q = db.from(QStringLiteral("misconducts"));
                q.select(QStringLiteral("id"))
                    .eq(QStringLiteral("employee_id"), *employee)
                    .eq(QStringLiteral("type"), category)
                    .eq(QStringLiteral("description"), description)
                    .limit(1);
                const Json found = co_await q.execute();
                // One match is enough, hence the limit of 1; its status does not matter.
                exists = found.is_array() && !found.empty();
            }
            if (!exists) {
                Json misconduct { { "employee_id", employee->toStdString() },
                    { "type", category.toStdString() }, { "description", description.toStdString() },
                    { "status", "pending" } };
                co_await db.from(QStringLiteral("misconducts")).insert(misconduct).execute();
            }
        }
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return;
        // The sheet stays open with the user's choices so that the save can be repeated. Its
        // button is not disabled during a save; this flag alone holds back a second one.
        self->_saving = false;
        cctvFailSnack(screen, self, failureLine(QStringLiteral("Could not save"), why));
        co_return;
    }
    // The signal goes out before the sheet finishes, while its fields can still be read.
    if (self) {
        emit self->saved();
        self->finishWith(QStringLiteral("saved"));
    }
    // The register fetches again so that its cards show the decision, even when the sheet was
    // closed during the save.
    if (screen)
        co_await screen->_load();
}

QUILLORA_REGISTER_SCREEN(CctvScreen)

} // namespace app
