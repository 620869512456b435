#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

namespace platform::ui {
class TextBlock;
}

namespace app {

// The one status vocabulary: a data status as a person reads it. The code as stored
// ("PENDING", "in_transit", "partially-paid") becomes its word ("Pending", "In Transit",
// "Partially Paid"); statusText gives that word in the session's language (the status
// words' own Arabic where one differs from the shared tables, e.g. "Open" as a state).
QString statusWord(const QString& status);
QString statusText(const QString& status);

// A coloured pill for a status: the colour at 10 % behind its word (statusText).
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
