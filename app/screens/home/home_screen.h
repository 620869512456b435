#pragma once

// The executive home dashboard: today's sales, staffing, approvals, reviews, alerts and
// branch figures for the selected branch or the whole group, from three database
// functions and the live activity feed. It reloads every five minutes, when the
// application comes back after a while and when the branch changes, and prepares the
// previous day's WhatsApp report.

#include "app/domain/home/home_rules.h"
#include "app/screens/home/home_panels.h"
#include "app/utils/json.h"
#include "app/widgets/data_status.h"

#include <QDateTime>
#include <QWidget>
#include <optional>

#include <qcorotask.h>

class QScrollArea;
class QIcon;
class QTimer;

namespace platform::backend {
class RealtimeStream;
}
namespace platform::ui {
class BottomSheet;
class RefreshAction;
} // namespace platform::ui

namespace app {

class HomeScreen : public QWidget {
    Q_OBJECT
public:
    // The periods and time limits of the screen; tests shorten them.
    struct Timings {
        int refreshMs = 300 * 1000; // the periodic reload
        int resumeAfterMs = 90 * 1000; // a resume reloads only after this long
        int dashboardTryMs = 20 * 1000; // one try of home_dashboard
        int dashboardPauseMs = 1500; // between the two tries
        int sideCallMs = 20 * 1000; // home_dashboard_extras and hr_on_shift_now
        int reportCompsMs = 12 * 1000; // the daily report's point-of-sale comps
    };
    static Timings& timings();

    // The section arrangement for an available width: below 600 px, 600 to 1,023 px,
    // 1,024 px or more.
    enum class Arrangement { narrow, middle, wide };
    static Arrangement arrangementFor(int width);

    explicit HomeScreen(QWidget* parent = nullptr);
    ~HomeScreen() override;

    // What the screen holds.
    const HomeFigures& figures() const { return _figures; }
    bool loading() const { return _loading; }
    bool sharing() const { return _sharing; }
    const DataStatus& status() const { return _status; }
    const std::optional<Json>& latestEvent() const { return _latestEvent; }
    const std::optional<QString>& loadedBranchId() const { return _loadedBranchId; }
    int loadsStarted() const { return _loadsStarted; }
    Arrangement arrangement() const { return _arrangement; }
    platform::backend::RealtimeStream* eventStream() const { return _eventSub; }

    // Loads every figure; completes when the results are applied (or the screen closed).
    QCoro::Task<> _load();
    // The one read of the newest activity event.
    QCoro::Task<> _seedLatestEvent();
    // Gathers, writes and previews the previous business day's report.
    QCoro::Task<> _shareWhatsApp();
    // The application's state changed; becoming active again is a resume, which reloads
    // when no load runs and the last one started more than the resume period ago.
    void didChangeAppLifecycleState(Qt::ApplicationState state);

    // Money text, masked while revenue is hidden.
    QString _money(double v) const;

signals:
    // A load applied its results.
    void loaded();
    // The daily report's preview sheet opened with the report text.
    void reportPreviewShown(platform::ui::BottomSheet* sheet, const QString& report);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void _startLoad();
    void _startShare();
    void _build();
    void _checkBranchChange();
    HomeView _view() const;
    bool _hide() const;
    bool _figuresShown() const;

    QWidget* _spaced(const QList<QWidget*>& items);
    QWidget* _header(bool switcherInside);
    QWidget* _headerRow(bool withSwitcher);
    QWidget* _hdrBtn(
        const QIcon& icon, const QString& label, const QString& name, std::function<void()> onTap);
    QString _greeting() const;
    QWidget* _hero();
    QWidget* _heroBtn(
        QWidget* content, const QString& label, const QString& name, std::function<void()> onTap);
    QWidget* _vsYesterday();
    QWidget* _kpiStrip(bool figuresShown, bool hidden);
    QWidget* _syncStatus();
    QWidget* _statusBanner();
    QWidget* _exceptions();
    QWidget* _exceptionRow(const Json& alert);
    QWidget* _branchPerformance(bool table);
    QWidget* _branchStrip(const Rows& rows);
    QWidget* _branchTable(const Rows& rows);
    QWidget* _branchDelta(const Json& row);
    void _openBranch(const Json& row);
    QWidget* _healthAndStaff(const HomeView& view);
    void _showReportPreview(const QString& report);
    void _go(const QString& className);

    HomeFigures _figures;
    bool _sharing = false;
    std::optional<QDateTime> _lastLoadAt;
    bool _loading = true;
    DataStatus _status;
    std::optional<QString> _loadedBranchId;
    bool _branchKnown = false;
    std::optional<Json> _latestEvent;
    int _loadsStarted = 0;
    quint64 _generation = 0;
    Arrangement _arrangement = Arrangement::narrow;

    QTimer* _refreshTimer = nullptr;
    platform::backend::RealtimeStream* _eventSub = nullptr;
    platform::ui::RefreshAction* _refresh = nullptr;
    QScrollArea* _scroll = nullptr;
};

} // namespace app
