#pragma once

// The inbox of the tenant's alerts: the 100 newest, unread ones by default and all of
// them in history mode. A tapped alert opens the flagged receipt's review, the card
// settlement's slip preview, or a detail sheet with a way to the responsible screen;
// alerts are marked read one at a time or all at once.

#include "app/utils/json.h"

#include <QHash>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;
class QScrollArea;

namespace platform::ui {
class BottomSheet;
}

class QPushButton;

namespace app {

class AppTopBar;

class AlertsScreen : public QWidget {
    Q_OBJECT
public:
    explicit AlertsScreen(QWidget* parent = nullptr);

    const Rows& alerts() const { return _alerts; }
    bool loading() const { return _loading; }
    bool history() const { return _history; }
    void setHistory(bool on);
    QString subtitleText() const;
    // The messages of the cards shown, in order.
    QStringList shownMessages() const;

    QCoro::Task<> _load();
    QCoro::Task<> _loadBranchNames();
    QCoro::Task<> _markRead(const QString& id);
    QCoro::Task<> _markAllRead();
    void _onTapAlert(const Json& alert);
    platform::ui::BottomSheet* _showDetail(const Json& alert);
    QCoro::Task<> _showSettlementPreview(Json alert);
    std::optional<QString> _branchOf(const Json& alert) const;

    // The confirmation of "Clear all": yes or no. Tests answer it.
    using Confirm = std::function<bool(QWidget* parent, int count)>;
    static void setConfirm(Confirm confirm);
    // The confirmation asked by default: the "Clear all alerts?" dialog over `parent`.
    static bool askClearAll(QWidget* parent, int count);

signals:
    void loaded();
    void previewShown(platform::ui::BottomSheet* sheet);

private:
    void rebuild();
    QWidget* card(const Json& alert);
    void openThenReload(QWidget* screen);
    QPushButton* markReadButton(platform::ui::BottomSheet* sheet, const QString& id, QWidget* parent);

    Rows _alerts;
    bool _loading = true;
    bool _history = false;
    QHash<QString, QString> _branchNames;
    quint64 _generation = 0;
    QVBoxLayout* _col;
    QWidget* _top = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
