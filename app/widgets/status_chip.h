#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

namespace platform::ui {
class TextBlock;
}

namespace app {

// A coloured pill for a status word: the colour at 10 % behind the translated word.
class StatusChip : public QWidget {
    Q_OBJECT
public:
    explicit StatusChip(const QString& status, std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr);

    // The colour of a status word: the first list (success, warning, danger, info) with a
    // word contained anywhere in the lower-cased status decides; else muted text.
    static QColor colorFor(const QString& status);
    QColor chipColor() const { return _color; }
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();
    QString _status;
    QColor _color;
    platform::ui::TextBlock* _text;
};

} // namespace app
