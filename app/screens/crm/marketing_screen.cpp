#include "app/screens/crm/marketing_screen.h"
#include "app/theme/area_colors.h"

#include "app/core/widgets/submit_guard.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/crm/guest_kit.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/paged_query.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "app/widgets/status_chip.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {

QString marketingMoment(const QDateTime& at)
{
    return fmtDate(at.toTimeZone(platform::clock().localZone()), QStringLiteral("d MMM yyyy, h:mm a"));
}

// The create sheet: name, channel, segment, body, planned moment, Save Draft.
class MarketingCreateSheet : public GuestFormSheet {
public:
    MarketingCreateSheet(QWidget* anchor, QPointer<MarketingScreen> screen)
        : GuestFormSheet(anchor, 0.95, QStringLiteral("createCampaignSheet"), app::tr(QStringLiteral("New Campaign")))
        , _screen(std::move(screen))
    {
        QWidget* content = formPage();
        QVBoxLayout* col = form();
        col->addWidget(guestLabelledField(app::tr(QStringLiteral("Campaign name")), _name, content));
        _name->setObjectName(QStringLiteral("nameField"));
        auto* channels = new QHBoxLayout;
        channels->setSpacing(8);
        QPointer<MarketingCreateSheet> self(this);
        for (const char* key : { "sms", "email" }) {
            const QString k = QString::fromLatin1(key);
            auto* b = new QPushButton(
                app::tr(k == QLatin1String("sms") ? QStringLiteral("SMS") : QStringLiteral("Email")),
                content);
            b->setObjectName(QStringLiteral("channel_") + k);
            b->setMinimumHeight(40);
            connect(b, &QPushButton::clicked, this, [self, k] {
                if (self)
                    self->setChannel(k);
            });
            channels->addWidget(b, 1);
            (k == QLatin1String("sms") ? _sms : _email) = b;
        }
        col->addLayout(channels);
        col->addWidget(guestLabelledField(app::tr(QStringLiteral("Segment (optional)")), _segment, content));
        _segment->setObjectName(QStringLiteral("segmentField"));
        col->addWidget(guestFieldLabel(app::tr(QStringLiteral("Message body")), content));
        _body = new QPlainTextEdit(content);
        _body->setObjectName(QStringLiteral("bodyField"));
        _body->setFixedHeight(96);
        col->addWidget(_body);
        auto* sched = new QHBoxLayout;
        _pick = guestPickButton(platform::ui::Glyph::Calendar, QStringLiteral("scheduleRow"), content);
        connect(_pick, &QPushButton::clicked, this, [self] {
            if (self)
                self->pickSchedule();
        });
        sched->addWidget(_pick, 1);
        _clear = new QToolButton(content);
        _clear->setObjectName(QStringLiteral("clearSchedule"));
        _clear->setAutoRaise(true);
        _clear->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Close, colmera::scheme().mutedText, 14));
        connect(_clear, &QToolButton::clicked, this, [self] {
            if (self)
                self->setSchedule(std::nullopt);
        });
        sched->addWidget(_clear);
        col->addLayout(sched);
        _save = finishForm(app::tr(QStringLiteral("Save Draft")), [this] { save(); });
        setChannel(QStringLiteral("sms"));
        setSchedule(std::nullopt);
    }

    void setChannel(const QString& c)
    {
        _channel = c;
        for (QPushButton* b : { _sms, _email }) {
            const bool on = b == (c == QLatin1String("email") ? _email : _sms);
            guestSetToggle(b, on);
        }
    }

    void setSchedule(const std::optional<QDateTime>& at)
    {
        _scheduled = at;
        _pick->setText(at ? marketingMoment(*at) : app::tr(QStringLiteral("Schedule (optional)")));
        _clear->setVisible(bool(at));
    }

    void pickSchedule()
    {
        QPointer<MarketingCreateSheet> self(this);
        const QDateTime now = platform::clock().nowLocal();
        const QDateTime base = _scheduled ? _scheduled->toTimeZone(platform::clock().localZone()) : now;
        platform::ui::DatePickerDialog days(this, base.date(), now.date().addDays(-1),
            now.date().addDays(365), app::tr(QStringLiteral("Schedule (optional)")),
            app::tr(QStringLiteral("OK")), app::tr(QStringLiteral("Cancel")));
        if (days.exec() != QDialog::Accepted || !self)
            return;
        const QDate day = days.date();
        platform::ui::TimePickerDialog times(this, base.time(), QTime(0, 0), QTime(23, 59),
            app::tr(QStringLiteral("Schedule (optional)")), app::tr(QStringLiteral("OK")),
            app::tr(QStringLiteral("Cancel")));
        const bool picked = times.exec() == QDialog::Accepted;
        if (!self)
            return;
        const QTime t = picked ? times.time() : QTime(0, 0);
        setSchedule(QDateTime(day, QTime(t.hour(), t.minute()), platform::clock().localZone()));
    }

    QCoro::Task<> save()
    {
        QPointer<MarketingCreateSheet> self(this);
        if (SubmitGuard::busy(_save))
            co_return;
        const MarketingDraft d
            = marketingDraft(_name->text(), _channel, _segment->text(), _body->toPlainText(), _scheduled);
        if (!d.refusal.isEmpty()) {
            platform::ui::showSnackBar(
                this, app::tr(d.refusal), platform::ui::snackColor(platform::ui::SnackTone::Neutral));
            co_return;
        }
        const SubmitGuard busy(_save);
        const bool saved = co_await guestInsert(
            this, QStringLiteral("marketing_campaigns"), d.row, QStringLiteral("Could not save campaign: "));
        if (!saved || !self)
            co_return;
        QPointer<MarketingScreen> screen = self->_screen;
        busy.keepDisabled();
        self->close();
        if (screen)
            screen->_load();
    }

private:
    QPointer<MarketingScreen> _screen;
    QLineEdit* _name = nullptr;
    QLineEdit* _segment = nullptr;
    QPlainTextEdit* _body = nullptr;
    QPushButton* _sms = nullptr;
    QPushButton* _email = nullptr;
    QPushButton* _pick = nullptr;
    QToolButton* _clear = nullptr;
    QPushButton* _save = nullptr;
    QString _channel;
    std::optional<QDateTime> _scheduled;
};

} // namespace

// --- rules

qint64 marketingInt(const Json& v)
{
    if (v.is_null())
        return 0;
    if (v.is_number())
        return wholeNumber(v.get<double>()).value_or(0);
    bool ok = false;
    const qint64 n = toText(v).trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

std::optional<QString> marketingFmtDate(const Json& v)
{
    if (v.is_null())
        return std::nullopt;
    const QDateTime at = parseIsoDateTime(toText(v));
    if (!at.isValid())
        return std::nullopt;
    return marketingMoment(at);
}

qint64 marketingTotalSent(const Rows& campaigns)
{
    qint64 n = 0;
    for (const Json& c : campaigns)
        n += marketingInt(rowField(c, "sent_count"));
    return n;
}

qint64 marketingDraftCount(const Rows& campaigns)
{
    qint64 n = 0;
    for (const Json& c : campaigns)
        if (rowText(c, "status").toLower() == QLatin1String("draft"))
            ++n;
    return n;
}

std::pair<QColor, QColor> marketingStatusColors(const QString& status)
{
    const QString s = status.toLower();
    QColor c;
    if (s == QLatin1String("sent"))
        c = colmera::success;
    else if (s == QLatin1String("scheduled") || s == QLatin1String("sending"))
        c = colmera::info;
    else if (s == QLatin1String("failed") || s == QLatin1String("cancelled"))
        c = colmera::danger;
    else
        return { colmera::mutedText, colmera::quietGround.current() };
    return { c, colmera::withOpacity(c, 0.12) };
}

MarketingDraft marketingDraft(const QString& name, const QString& channel, const QString& segment,
    const QString& body, const std::optional<QDateTime>& scheduled)
{
    MarketingDraft d;
    const QString n = name.trimmed();
    const QString b = body.trimmed();
    if (n.isEmpty()) {
        d.refusal = QStringLiteral("Name is required");
        return d;
    }
    if (b.isEmpty()) {
        d.refusal = QStringLiteral("Message body is required");
        return d;
    }
    d.row = Json::object();
    d.row["name"] = platform::toUtf8(n);
    d.row["channel"] = channel == QLatin1String("email") ? "email" : "sms";
    d.row["body"] = platform::toUtf8(b);
    d.row["status"] = "draft";
    if (!segment.trimmed().isEmpty())
        d.row["segment"] = platform::toUtf8(segment.trimmed());
    if (scheduled && scheduled->isValid())
        d.row["scheduled_for"] = platform::toUtf8(scheduled->toUTC().toString(Qt::ISODateWithMs));
    return d;
}

// --- the screen

MarketingScreen::MarketingScreen(QWidget* parent)
    : QWidget(parent)
{
    _col = guestScreenFrame(this, QStringLiteral("MarketingScreen"), app::tr(QStringLiteral("Marketing Campaigns")),
        app::tr(QStringLiteral("SMS & email outreach")), [this] { _load(); });
    rebuild();
    _load();
}

QCoro::Task<> MarketingScreen::_load()
{
    QPointer<MarketingScreen> self(this);
    const quint64 generation = ++_generation;
    _loading = true;
    rebuild();
    try {
        Rows rows = co_await fetchAllRows([](int first, int last) {
            return platform::backend::BackendClient::instance()
                .from(QStringLiteral("marketing_campaigns"))
                .select(QStringLiteral(
                    "id, name, channel, segment, body, scheduled_for, status, sent_count, created_at"))
                .order(QStringLiteral("created_at"), platform::backend::SortOrder::Descending)
                .range(first, last)
                .execute();
        });
        if (!self || generation != self->_generation)
            co_return;
        self->_campaigns = std::move(rows);
        settleLoad(self.data(), self->_loading, &MarketingScreen::rebuild);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        self->_campaigns.clear();
        settleLoad(self.data(), self->_loading, &MarketingScreen::rebuild,
            failureLine(QStringLiteral("Could not load campaigns: "), why));
    }
}

QWidget* MarketingScreen::_showCreate()
{
    auto* sheet = new MarketingCreateSheet(window(), QPointer<MarketingScreen>(this));
    sheet->open();
    return sheet;
}

void MarketingScreen::rebuild()
{
    replaceBody(_col, _fab);
    const bool shown = guestListBody(
        this, _col, _body, _loading, QStringLiteral("campaignList"), [this](QVBoxLayout* col, QWidget* page) {
            col->addWidget(_summaryCard());
            if (_campaigns.empty())
                col->addWidget(guestEmpty(QStringLiteral("📣"), app::tr(QStringLiteral("No campaigns yet")),
                    app::tr(QStringLiteral("Create your first SMS or email campaign")), page));
            guestFeedRows(col, page, _campaigns, [this](const Json& c) { return _campaignTile(c); });
        });
    if (!shown)
        return;
    QPointer<MarketingScreen> self(this);
    guestFooterFab(
        _col, _fab, app::tr(QStringLiteral("New Campaign")), QStringLiteral("newCampaign"),
        [self] {
            if (self)
                self->_showCreate();
        },
        this);
}

QWidget* MarketingScreen::_summaryCard()
{
    QList<GuestFigure> figures;
    const QList<std::pair<QString, qint64>> cells {
        { QStringLiteral("Campaigns"), qint64(_campaigns.size()) },
        { QStringLiteral("Total Sent"), marketingTotalSent(_campaigns) },
        { QStringLiteral("Drafts"), marketingDraftCount(_campaigns) },
    };
    for (const auto& [label, value] : cells)
        figures.append(GuestFigure { label, fmtNum(double(value)), QStringLiteral("sum_") + label });
    return guestFigureCard(figures);
}

QWidget* MarketingScreen::_campaignTile(const Json& row)
{
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    const bool email = rowText(row, "channel").toLower() == QLatin1String("email");
    h->addWidget(guestBadge(email ? QStringLiteral("✉") : QStringLiteral("💬"), 40, 10, 18, false, inner), 0,
        Qt::AlignTop);
    auto* col = new QVBoxLayout;
    col->setSpacing(4);
    const QString name = rowText(row, "name");
    auto* title = guestText(name.isEmpty() ? app::tr(QStringLiteral("Untitled campaign")) : name, 14,
        QFont::Bold, colmera::scheme().ink, inner);
    title->setObjectName(QStringLiteral("campaignName"));
    title->setWrap(true);
    title->setMaxLines(2);
    col->addWidget(title);
    auto* pills = new QHBoxLayout;
    pills->setSpacing(6);
    const QString channel = rowText(row, "channel");
    if (!channel.isEmpty())
        pills->addWidget(guestPill(app::appIsArabic() ? app::statusText(channel) : channel.toUpper(), colmera::accentInk(), inner));
    const QString status = rowText(row, "status");
    if (!status.isEmpty()) {
        const auto [ink, ground] = marketingStatusColors(status);
        auto* p = guestPill(statusText(status), ink, inner, ground);
        p->setObjectName(QStringLiteral("statusPill"));
        pills->addWidget(p);
    }
    const QString segment = rowText(row, "segment");
    if (!segment.isEmpty())
        pills->addWidget(guestPill(segment, colmera::mutedText, inner));
    pills->addStretch();
    col->addLayout(pills);
    if (const std::optional<QString> when = marketingFmtDate(rowField(row, "scheduled_for"))) {
        auto* line = new QHBoxLayout;
        line->setSpacing(4);
        line->addWidget(new platform::ui::GlyphWidget(
                            platform::ui::Glyph::Calendar, colmera::scheme().mutedText, 12, inner),
            0, Qt::AlignVCenter);
        auto* t = guestText(*when, 11, QFont::Normal, colmera::scheme().mutedText, inner);
        t->setObjectName(QStringLiteral("scheduledFor"));
        line->addWidget(t, 1, Qt::AlignVCenter);
        col->addLayout(line);
    }
    col->addStretch();
    h->addLayout(col, 1);
    QVBoxLayout* end = guestEndFigure(fmtNum(double(marketingInt(rowField(row, "sent_count")))), 18,
        colmera::scheme().accent, app::tr(QStringLiteral("sent")), inner);
    end->addStretch();
    h->addLayout(end);
    auto* card = new AppCard(inner);
    card->setObjectName(QStringLiteral("campaignTile"));
    return card;
}

QUILLORA_REGISTER_SCREEN(MarketingScreen)

} // namespace app
