/*
 * Shows one tappable card per printable document and runs the flow behind each tap. A tap starts a
 * coroutine that gets one input from a list dialog or a date picker, then starts the matching
 * writer from documentWriters() through runWriter, which turns a thrown error into a red snack
 * bar. The dialogs are reached through the shared pickers() table, so they can be swapped. A flow
 * closes by emitting flowEnded if the screen still exists. Because the screen can be destroyed
 * while a read or a writer is pending, the coroutines hold it through a QPointer and test it after
 * waiting.
 */
#include "app/screens/exports/pdf_exports_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/language.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/services/document_writers.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/mirror.h"
#include "platform/ui/modal_dialog.h"
#include "platform/ui/snack_bar.h"

#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

using platform::backend::BackendClient;
using platform::backend::SortOrder;

// The earliest day both date pickers accept; their latest day is today, so a future period cannot
// be picked.
const QDate kExportsFirstDay(2020, 1, 1);

// The English or the Arabic text of a pair, by the interface language; drawn through
// the translation lookup again.
QString exportsPair(const char* english, const char* arabic)
{
    return app::tr(app::isArabic() ? QString::fromUtf8(arabic) : QString::fromUtf8(english));
}

// The default for Pickers::choose. The call blocks in the dialog's own event loop until a row is
// clicked or the dialog is closed; closing it without a click leaves the result empty.
std::optional<int> exportsChoose(QWidget* parent, const QString& title, const QStringList& items)
{
    platform::ui::ModalDialog dialog(parent, title);
    dialog.setObjectName(QStringLiteral("exportsChoice"));
    auto* list = new QListWidget(&dialog);
    list->addItems(items);
    list->setMinimumSize(320, 240);
    dialog.setContent(list);
    std::optional<int> chosen;
    // One click both chooses and closes. The rows are added in the order of the given items, so
    // the row number is also the index into the caller's list. Capturing by reference works
    // because exec() returns before these locals go away.
    QObject::connect(list, &QListWidget::itemClicked, &dialog, [&](QListWidgetItem* item) {
        chosen = list->row(item);
        dialog.accept();
    });
    dialog.exec();
    return chosen;
}

void exportsFailed(QWidget* screen, const QString& prefix, const QString& why)
{
    platform::ui::showSnackBar(screen, failureLine(prefix, why), colmera::danger);
}

} // namespace

// --- the card

_ExportCard::_ExportCard(QString icon, QColor accent, QString title, QString subtitle,
    std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , _icon(std::move(icon))
    , _accent(std::move(accent))
    , _title(std::move(title))
    , _subtitle(std::move(subtitle))
    , _onTap(std::move(onTap))
{
    setMinimumHeight(76);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // available() reads _onTap, which the initializer list has already filled. Nothing sets it
    // later, so a card stays enabled or disabled for its whole life.
    setCursor(available() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setEnabled(available());
    setAccessibleName(_title);
}

// Public, so a card can be triggered without a mouse event. The test matters for such calls,
// because a card without a writer holds an empty function and calling that would throw.
void _ExportCard::tap()
{
    if (_onTap)
        _onTap();
}

void _ExportCard::mouseReleaseEvent(QMouseEvent* e)
{
    // Qt sends the release to the widget that took the press, even when the pointer has left it.
    // The position test lets a user cancel by dragging off the card before letting go.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        tap();
}

// All positions are worked out for a left-to-right card and then passed through Mirror, so a
// right-to-left layout needs no second set of numbers. The order across is the icon tile, the two
// text lines, then a chevron or the "not available" text.
void _ExportCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& s = colmera::scheme();
    // The opacity stays on the painter, so it fades everything drawn below, the explanatory text
    // included.
    if (!available())
        p.setOpacity(0.55);
    QPainterPath card;
    // The half-pixel inset puts the centre of the one-pixel outline inside the widget, so its
    // edges are not cut off.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.fillPath(card, s.surface);
    p.setPen(QPen(s.line, 1));
    p.drawPath(card);

    const platform::ui::Mirror mirror = platform::ui::Mirror::of(this);
    const qreal pad = 16;
    const QRectF tile = mirror.rect(QRectF(pad, (height() - 44) / 2.0, 44, 44));
    QPainterPath tilePath;
    tilePath.addRoundedRect(tile, 12, 12);
    p.fillPath(tilePath, colmera::withOpacity(_accent, 0.12));
    QFont emoji = font();
    emoji.setPointSizeF(18);
    p.setFont(emoji);
    p.setPen(_accent);
    p.drawText(tile, Qt::AlignCenter, _icon);

    const QString endText = available() ? QString() : app::tr(notAvailableYetText());
    QFont small = font();
    small.setPointSizeF(10);
    const QFontMetricsF smallMetrics(small);
    // The end zone is sized before the text because the titles get what is left: 20 for the
    // chevron, or the measured width of the message plus 4.
    const qreal endWidth = available() ? 20 : smallMetrics.horizontalAdvance(endText) + 4;
    const QRectF end = mirror.rect(QRectF(width() - pad - endWidth, 0, endWidth, height()));
    if (available()) {
        platform::ui::paintGlyph(p, QRectF(end.center().x() - 10, end.center().y() - 10, 20, 20),
            platform::ui::Glyph::ChevronEnd, s.mutedText, mirror.rtl());
    } else {
        p.setFont(small);
        p.setPen(s.mutedText);
        p.drawText(end, Qt::AlignCenter, endText);
    }

    const qreal textStart = pad + 44 + 14;
    // On an enabled card 320 wide, the text starts at 16 + 44 + 14 = 74 and gets 320 - 74 - 16 -
    // 20 - 8 = 202. The floor of 10 applied below keeps the rectangle valid on a very narrow card.
    const qreal textWidth = width() - textStart - pad - endWidth - 8;
    const QRectF text = mirror.rect(QRectF(textStart, 0, std::max<qreal>(textWidth, 10), height()));
    // The side is already chosen for the reading direction. Without AlignAbsolute Qt would swap
    // left and right once more in a right-to-left layout.
    const Qt::Alignment side = (mirror.rtl() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    QFont title = font();
    title.setPointSizeF(14);
    title.setBold(true);
    const QFontMetricsF tm(title);
    // The title, a gap of 2 and the subtitle are centred as one block, so the card's height can
    // change without moving the lines apart.
    const qreal block = tm.height() + 2 + smallMetrics.height();
    const qreal top = (height() - block) / 2;
    p.setFont(title);
    p.setPen(s.ink);
    p.drawText(QRectF(text.left(), top, text.width(), tm.height()), side | Qt::AlignVCenter,
        tm.elidedText(_title, Qt::ElideRight, text.width()));
    p.setFont(small);
    p.setPen(s.mutedText);
    p.drawText(QRectF(text.left(), top + tm.height() + 2, text.width(), smallMetrics.height()),
        side | Qt::AlignVCenter, smallMetrics.elidedText(_subtitle, Qt::ElideRight, text.width()));
}

// --- the screen

PdfExportsScreen::Pickers& PdfExportsScreen::pickers()
{
    // One table for the whole process, handed out by reference: replacing an entry changes it for
    // every screen. The button texts are translated inside the lambdas, at each call, so they
    // follow the language in use when the dialog opens.
    static Pickers p {
        exportsChoose,
        [](QWidget* parent, QDate initial, QDate first, QDate last, const QString& help) {
            return platform::ui::pickDate(parent, initial, first, last, help, app::tr(QStringLiteral("OK")),
                app::tr(QStringLiteral("Cancel")));
        },
        [](QWidget* parent, QDate start, QDate end, QDate first, QDate last) {
            return platform::ui::pickDateRange(parent, start, end, first, last,
                app::tr(QStringLiteral("Select range")), app::tr(QStringLiteral("OK")),
                app::tr(QStringLiteral("Cancel")));
        },
    };
    return p;
}

PdfExportsScreen::PdfExportsScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PdfExportsScreen"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new AppTopBar(exportsPair("PDF Exports", "تصدير PDF"),
        exportsPair("Export reports and documents", "تصدير التقارير والوثائق"), nullptr, this));

    auto* page = new QWidget;
    auto* list = new QVBoxLayout(page);
    list->setContentsMargins(16, 12, 16, 24);
    list->setSpacing(12);
    const DocumentWriters& writers = documentWriters();
    QPointer<PdfExportsScreen> self(this);
    // Turns a member coroutine into a card callback. The returned task is dropped on purpose: a
    // QCoro task starts at once and runs on without its handle, so each flow has to guard its own
    // use of the screen.
    auto flow = [self](QCoro::Task<> (PdfExportsScreen::*pick)()) -> std::function<void()> {
        return [self, pick] {
            if (self)
                (self->*pick)();
        };
    };
    struct Card {
        const char* icon;
        QColor accent;
        const char* title;
        const char* titleAr;
        const char* sub;
        const char* subAr;
        bool built;
        QCoro::Task<> (PdfExportsScreen::*pick)();
        const char* name;
    };
    // Whether a writer is present is sampled here, once. A writer installed afterwards does not
    // enable its card until a new screen is built.
    const Card cards[] = {
        { "👤", colmera::info, "Employee Profile", "ملف موظف", "Complete employee profile sheet",
            "بطاقة موظف كاملة", bool(writers.employeeProfile), &PdfExportsScreen::_pickEmployee,
            "employeeCard" },
        { "🧾", colmera::success, "Payroll Register", "سجل الرواتب",
            "Monthly payroll grouped by bank", "الرواتب الشهرية مجمعة حسب البنك",
            bool(writers.payrollRegister), &PdfExportsScreen::_pickMonth, "payrollCard" },
        { "📅", colmera::warning, "Attendance Report", "تقرير الحضور",
            "Per-employee attendance summary", "الحضور والغياب لكل موظف", bool(writers.attendanceReport),
            &PdfExportsScreen::_pickAttendance, "attendanceCard" },
        { "🔧", colmera::accentInk(), "Maintenance Order", "أمر صيانة", "Printable maintenance ticket",
            "تذكرة صيانة قابلة للطباعة", bool(writers.maintenanceOrder), &PdfExportsScreen::_pickMaintenance,
            "maintenanceCard" },
    };
    for (const Card& c : cards) {
        auto* card = new _ExportCard(QString::fromUtf8(c.icon), c.accent, exportsPair(c.title, c.titleAr),
            exportsPair(c.sub, c.subAr), c.built ? flow(c.pick) : std::function<void()> {}, page);
        card->setObjectName(QString::fromLatin1(c.name));
        // The list keeps the order of the array above. It does not own the cards; they are
        // children of the page.
        _cards << card;
        list->addWidget(card);
    }
    list->addStretch();
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page was created without a parent; the scroll area takes ownership of it here.
    scroll->setWidget(page);
    col->addWidget(scroll, 1);
}

namespace {

// The two list reads: active employees by name (at most 500), and the newest 50
// maintenance requests. Built here, so no query builder lives in a coroutine frame.
QCoro::Task<Json> exportsListRequest(bool employees)
{
    if (employees)
        return BackendClient::instance()
            .from(QStringLiteral("employees"))
            .select(QStringLiteral("id, name"))
            .eq(QStringLiteral("is_active"), true)
            .order(QStringLiteral("name"), SortOrder::Ascending)
            .limit(500)
            .execute();
    return BackendClient::instance()
        .from(QStringLiteral("maintenance_requests"))
        .select(QStringLiteral("id, description"))
        .order(QStringLiteral("created_at"), SortOrder::Descending)
        .limit(50)
        .execute();
}

} // namespace

// Reads the rows, offers their texts in a dialog and maps the chosen index back to a row id. A
// failed read and a dismissed dialog both give an empty result, so the callers need not tell them
// apart.
QCoro::Task<std::optional<QString>> PdfExportsScreen::chooseFromList(bool employees)
{
    QPointer<PdfExportsScreen> self(this);
    Rows rows;
    QString failure;
    try {
        const Json answer = co_await exportsListRequest(employees);
        rows = rowsOf(answer);
    } catch (const std::exception& e) {
        // The message is only stored here and shown after the check that the screen is still
        // there, since the wait may have outlived it.
        failure = QString::fromUtf8(e.what()); // the raw error text
    } catch (...) {
        failure = friendlyError(std::current_exception());
    }
    if (!self)
        co_return std::nullopt;
    // A null string means nothing was thrown. An exception with an empty message still gives a
    // non-null string and is treated as a failure.
    if (!failure.isNull()) {
        exportsFailed(self,
            employees ? QStringLiteral("Could not load employees: ")
                      : QStringLiteral("Could not load maintenance requests: "),
            failure);
        co_return std::nullopt;
    }
    // The labels are a prefix of the rows, so an index into the labels points at the same row.
    // With 120 employees read, the dialog offers the first 50 by name.
    const std::size_t shown = employees ? std::min<std::size_t>(rows.size(), 50) : rows.size();
    QStringList labels;
    for (std::size_t i = 0; i < shown; ++i)
        labels << rowText(rows[i], employees ? "name" : "description");
    const QString title = employees ? exportsPair("Select Employee", "اختر موظفاً")
                                    : exportsPair("Select Request", "اختر تذكرة");
    const std::optional<int> chosen = pickers().choose(self, title, labels);
    // The index comes from a replaceable function, so it is checked before use: with 50 labels
    // only 0 to 49 pass. With no rows at all no index passes. From here on only locals are used,
    // not the screen.
    if (!chosen || *chosen < 0 || *chosen >= labels.size())
        co_return std::nullopt;
    co_return rowText(rows[std::size_t(*chosen)], "id");
}

// The function is taken by value so that the coroutine frame keeps it, with the input it captured,
// until the writer has finished.
QCoro::Task<> PdfExportsScreen::runWriter(std::function<QCoro::Task<>()> start)
{
    QPointer<PdfExportsScreen> self(this);
    try {
        co_await start();
    } catch (...) {
        // The writer's own failure, not swallowed: the print never came.
        const QString why = friendlyError(std::current_exception());
        if (self)
            exportsFailed(self, QStringLiteral("Could not make the document: "), why);
    }
}

// Since runWriter catches what the writer throws, the closing flowEnded is reached after a failed
// document as well as after a dismissed choice.
QCoro::Task<> PdfExportsScreen::_pickEmployee()
{
    QPointer<PdfExportsScreen> self(this);
    const std::optional<QString> id = co_await chooseFromList(true);
    // The writer is looked up afresh after the wait instead of relying on the state seen when the
    // card was built.
    if (self && id && documentWriters().employeeProfile) {
        const QString chosen = *id;
        const std::function<QCoro::Task<>()> start
            = [self, chosen] { return documentWriters().employeeProfile(self, chosen); };
        co_await runWriter(start);
    }
    if (self)
        emit self->flowEnded();
}

QCoro::Task<> PdfExportsScreen::_pickMonth()
{
    QPointer<PdfExportsScreen> self(this);
    const QDate today = platform::clock().nowLocal().date();
    const std::optional<QDate> day = pickers().date(
        this, today, kExportsFirstDay, today, app::tr(QStringLiteral("Select any day in the month")));
    if (day && documentWriters().payrollRegister) {
        // Only the month of the picked day matters: both 2024-03-01 and 2024-03-17 give "2024-03".
        const QString month = day->toString(QStringLiteral("yyyy-MM"));
        const std::function<QCoro::Task<>()> start
            = [self, month] { return documentWriters().payrollRegister(self, month); };
        co_await runWriter(start);
    }
    if (self)
        emit self->flowEnded();
}

QCoro::Task<> PdfExportsScreen::_pickAttendance()
{
    QPointer<PdfExportsScreen> self(this);
    const QDate today = platform::clock().nowLocal().date();
    // The range offered first spans 31 days counting both ends; on 31 March it starts on 1 March.
    const auto range = pickers().range(this, today.addDays(-30), today, kExportsFirstDay, today);
    if (range && documentWriters().attendanceReport) {
        const QDate first = range->first;
        const QDate last = range->second;
        const std::function<QCoro::Task<>()> start
            = [self, first, last] { return documentWriters().attendanceReport(self, first, last); };
        co_await runWriter(start);
    }
    if (self)
        emit self->flowEnded();
}

QCoro::Task<> PdfExportsScreen::_pickMaintenance()
{
    QPointer<PdfExportsScreen> self(this);
    const std::optional<QString> id = co_await chooseFromList(false);
    if (self && id && documentWriters().maintenanceOrder) {
        // This writer takes a list of ids, so the single choice is wrapped in a list of one.
        const QStringList ids(*id);
        const std::function<QCoro::Task<>()> start
            = [self, ids] { return documentWriters().maintenanceOrder(self, ids); };
        co_await runWriter(start);
    }
    if (self)
        emit self->flowEnded();
}

QUILLORA_REGISTER_SCREEN(PdfExportsScreen)

} // namespace app
