#pragma once

#include <QWidget>

namespace platform::ui {
class TextBlock;
}

namespace app {

// A small heading above a group of cards: translated title in muted text, 13, 800,
// and an optional action (a tap target such as a "View all" link) at the end.
class SectionTitle : public QWidget {
    Q_OBJECT
public:
    explicit SectionTitle(const QString& title, QWidget* action = nullptr, QWidget* parent = nullptr);
    platform::ui::TextBlock* titleText() const { return _title; }

private:
    void refresh();
    QString _english;
    platform::ui::TextBlock* _title;
};

} // namespace app
