#pragma once

// Pulls today's business day of point-of-sale sales through the backend's sync
// function and shows what the last week holds in `sales`.

#include "app/utils/json.h"

#include <QString>
#include <QWidget>

#include <optional>

#include <qcorotask.h>

class QPushButton;
class QVBoxLayout;

namespace platform::ui {
class TextBlock;
}

namespace app {

// The screen's money text: "EGP 12.3K" from 1000 up, else "EGP 950" (no grouping;
// "ج.م" in Arabic).
QString posSyncFmt(double amount);
// The sum of the gross revenue of the rows dated `today`.
double posSyncTodayTotal(const Rows& rows, const QString& today);

// How one answer of the sync function reads.
struct SyncAnswer {
    enum class Kind {
        success, // `synced` present and a number
        refused, // no usable `synced`: neither counted nor a failure
        failed // `synced` or `grand_total` present but not a number
    };
    Kind kind = Kind::refused;
    qint64 synced = 0; // whole branches
    std::optional<double> grandTotal;
    QString why; // refused: the answer's error or the answer as text; failed: what was wrong
};
SyncAnswer readSyncAnswer(const Json& answer);
// The status line after a sync: "✓ Synced 3 branches — EGP 45678" or "Error: …".
QString posSyncStatusLine(const SyncAnswer& a);

class PosSyncScreen : public QWidget {
    Q_OBJECT
public:
    explicit PosSyncScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    bool syncing() const { return _syncing; }
    const QString& statusLine() const { return _status; }
    const Rows& rows() const { return _rows; }
    QPushButton* syncButton() const { return _syncButton; }

    QCoro::Task<> _loadHistory();
    QCoro::Task<> _syncToday();

signals:
    void loaded();
    void synced();

private:
    void rebuild();

    bool _syncing = false;
    QString _status;
    bool _loading = true;
    Rows _rows;
    quint64 _generation = 0;

    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
    QPushButton* _syncButton = nullptr;
};

} // namespace app
