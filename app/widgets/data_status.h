#pragma once

#include <QMargins>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <exception>
#include <functional>
#include <qcorotask.h>
#include <vector>

namespace platform::ui {
class TextBlock;
}
class QPushButton;

namespace app {

// The figure groups of a screen that failed in the current load. A failed figure is
// shown as "—", never as 0; one banner names the groups.
class DataStatus {
public:
    // Records `label` under `key` (a repeat keeps the key's place) and writes a debug line.
    void fail(const QString& key, const QString& error, const QString& label);
    void reset();
    bool ok(const QString& key) const;
    // The value when the key has not failed, else "—".
    QString text(const QString& key, const QString& value) const;
    QStringList failedLabels() const;
    bool hasFailures() const { return !_failed.empty(); }

    // Awaits the loader; on any failure records it and returns the fallback instead.
    template <typename T>
    QCoro::Task<T> guard(QString key, std::function<QCoro::Task<T>()> loader, T fallback, QString label)
    {
        try {
            co_return co_await loader();
        } catch (const std::exception& e) {
            fail(key, QString::fromUtf8(e.what()), label);
        } catch (...) {
            fail(key, QStringLiteral("unknown error"), label);
        }
        co_return fallback;
    }

private:
    std::vector<std::pair<QString, QString>> _failed;
};

// The banner's sentence for a record (empty when nothing failed).
QString dataStatusMessage(const DataStatus& status);

// One warning line naming the failed groups, with "Retry"; takes no space (not even its
// margin) when nothing failed. Call refresh() after each load.
class DataStatusBanner : public QWidget {
    Q_OBJECT
public:
    DataStatusBanner(const DataStatus& status, std::function<void()> onRetry, QMargins margin = {},
                     QWidget* parent = nullptr);
    void refresh();
    QString message() const;
    QPushButton* retryButton() const { return _retry; }

private:
    const DataStatus& _status;
    platform::ui::TextBlock* _message;
    QPushButton* _retry;
};

} // namespace app
