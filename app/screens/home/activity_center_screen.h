#pragma once

// The live feed of the tenant's activity events: the newest 50 arrive over a realtime
// stream and replace each other live, older ones are read in pages of 50 on request;
// the feed narrows by time window, severity, module, branch and free text, shows under
// day headings of the fixed UTC+3 clock, and a tapped card opens the event sheet.

#include "app/domain/home/activity_rules.h"
#include "app/utils/json.h"
#include "platform/backend/realtime_stream.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <optional>

#include <qcorotask.h>

class QLineEdit;
class QVBoxLayout;
class QHBoxLayout;
class QTimeLine;

namespace app {

class ActivityCenterScreen : public QWidget {
    Q_OBJECT
public:
    // The live badge's pulse; tests shorten it. It runs only while the screen is shown in
    // the active window, steps every kPulseStepMs and repaints only the badge's dot.
    struct Timings {
        int pulseMs = 2000;
    };
    static constexpr int kPulseStepMs = 80;
    static Timings& timings();

    static constexpr int kPageSize = 50;

    explicit ActivityCenterScreen(QWidget* parent = nullptr);
    ~ActivityCenterScreen() override;

    // State, for the shell and tests.
    bool loading() const { return _loading; }
    bool loadingMore() const { return _loadingMore; }
    bool moreAvailable() const { return _moreAvailable; }
    const std::optional<QString>& error() const { return _error; }
    const Rows& liveRows() const { return _liveRows; }
    const Rows& olderRows() const { return _olderRows; }
    const ActivityFilters& filters() const { return _filters; }
    platform::backend::RealtimeStream* stream() const { return _stream; }
    QTimeLine* pulse() const { return _pulse; }

    Rows _all() const;
    QStringList _branchOptions() const;
    Rows _filtered() const;
    QString subtitleText() const;

    // The filter actions of the chips, the branch sheet and the search field.
    void setWindow(ActivityWindow window);
    void toggleSeverity(const QString& severity);
    void toggleModule(const QString& module);
    void clearModule();
    void setBranch(const std::optional<QString>& branch);
    void setSearch(const QString& text);
    QLineEdit* searchField() const { return _searchField; }

    // The start sequence and the feed's reads.
    void _start();
    QCoro::Task<> _seed();
    void _subscribe();
    void _onEmission(const Json& rows);
    QCoro::Task<> _onStreamError(QString message);
    QCoro::Task<> _loadMore();
    void _retry();
    void _pickBranch();
    void _openEvent(const Json& row);

signals:
    // After every rebuild of the list.
    void rebuilt();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    // Runs or pauses the pulse after a change of visibility or activation.
    void syncPulse();
    void rebuild();
    void rebuildTop();
    void rebuildChips();
    void rebuildBody();
    QWidget* eventCard(const Json& row);
    QWidget* sectionHeading(ActivityDay day, int count);
    QWidget* loadMoreButton();
    QWidget* chip(const QString& name, const QString& label, bool selected, const QColor& color,
        const QString& icon, std::function<void()> onTap);
    QWidget* branchChip();
    void setLiveRows(Rows rows);
    // The rows become the live window; loading and error end.
    void applyLive(Rows rows);

    Rows _liveRows;
    Rows _olderRows;
    bool _loading = true;
    bool _loadingMore = false;
    bool _moreAvailable = true;
    std::optional<QString> _error;
    ActivityFilters _filters;
    bool _started = false;
    bool _pagedOnce = false;
    QSet<QString> _shownIds;
    QHash<QString, bool> _chipSelected; // chip name -> selected, for the change animation

    QPointer<platform::backend::RealtimeStream> _stream;
    QTimeLine* _pulse = nullptr;
    QVBoxLayout* _col = nullptr;
    QWidget* _top = nullptr;
    QLineEdit* _searchField = nullptr;
    QWidget* _clearSearch = nullptr;
    QWidget* _chipRows = nullptr;
    QWidget* _body = nullptr;
    QWidget* _liveDot = nullptr;
};

} // namespace app
