#pragma once

#include <QWidget>
#include <functional>

namespace platform::ui {
class TextBlock;
class Spinner;
} // namespace platform::ui

class QPushButton;

namespace app {

// A centred spinner in accent with an optional untranslated line under it.
class LoadingWidget : public QWidget {
    Q_OBJECT
public:
    explicit LoadingWidget(const QString& message = {}, QWidget* parent = nullptr);
    platform::ui::TextBlock* messageText() const { return _message; }

private:
    platform::ui::TextBlock* _message = nullptr;
};

// An error icon, the untranslated message and a translated "Retry" button.
class ErrorWidget2 : public QWidget {
    Q_OBJECT
public:
    ErrorWidget2(const QString& message, std::function<void()> onRetry, QWidget* parent = nullptr);
    QPushButton* retryButton() const { return _retry; }
    platform::ui::TextBlock* messageText() const { return _message; }

private:
    void refresh();
    QPushButton* _retry;
    platform::ui::TextBlock* _message;
};

// The face of a read that failed, in place of what it would have shown: the failure and
// a retry, named "loadError". It lives inside its screen, so `retry` runs only while the
// screen does.
ErrorWidget2* loadFailureFace(const QString& failure, std::function<void()> retry, QWidget* parent = nullptr);

// A pictogram in an accent-tinted circle, a translated title and subtitle.
class EmptyStateWidget : public QWidget {
    Q_OBJECT
public:
    EmptyStateWidget(const QString& icon, const QString& title, const QString& subtitle, QWidget* parent = nullptr);
    platform::ui::TextBlock* titleText() const { return _title; }
    platform::ui::TextBlock* subtitleText() const { return _subtitle; }

private:
    void refresh();
    QString _englishTitle, _englishSubtitle;
    platform::ui::TextBlock* _title;
    platform::ui::TextBlock* _subtitle;
};

// An outlined "View recording" button that opens the address outside the application.
QPushButton* inlineVideo(const QString& url, QWidget* parent = nullptr);

} // namespace app
