#pragma once

#include "app/core/widgets/top_bar_frame.h"

#include <QWidget>

namespace platform::ui {
class Spinner;
}

namespace core {

// The header of the core package's screens: the core state's language and help mode,
// the core translation and page help; a white back box with a deep green arrow.
class AppTopBar : public app::TopBarFrame {
    Q_OBJECT
public:
    explicit AppTopBar(const QString& title, const QString& subtitle = {}, QWidget* actions = nullptr,
                       QWidget* parent = nullptr);
};

// The core screens' spinner in deep green with an optional message under it.
class LoadingWidget : public QWidget {
    Q_OBJECT
public:
    explicit LoadingWidget(const QString& message = {}, QWidget* parent = nullptr);
    bool hasMessage() const { return _hasMessage; }

private:
    bool _hasMessage;
};

} // namespace core
