#pragma once

#include "app/core/theme/ql_tokens.h"
#include "platform/pickers/pickers.h"

#include <QByteArray>
#include <QList>
#include <QMargins>
#include <QPair>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QComboBox;

namespace platform::ui {
class BottomSheet;
class TextBlock;
enum class Glyph;
} // namespace platform::ui

// The core package's form kit: the pieces its record forms and lists are built from.
// None of them translates: callers pass translated texts.
namespace app {
class NumberField;
}

namespace core {

class Tappable;
class QlBadge;

// "—" for nothing, else the currency word of the interface language ("EGP", "ج.م"), a
// space and the amount grouped "#,##0" in Latin digits.
QString qcEgp(std::optional<double> amount);

// The input look shared by every core text field and drop-down.
struct QcInput {
    QString hint;
    QString label;
    QWidget* suffix = nullptr;
    QString styleSheet() const;
    void applyTo(QLineEdit* edit) const;
    void applyTo(QPlainTextEdit* edit) const;
    void applyTo(QComboBox* box) const;
};
QcInput qcInput(const QString& hint = {}, const QString& label = {}, QWidget* suffix = nullptr);

// Centres its child and limits it to maxWidth.
class QcContent : public QWidget {
    Q_OBJECT
public:
    explicit QcContent(QWidget* child, int maxWidth = 760, QWidget* parent = nullptr);
};

class QcSection : public QWidget {
    Q_OBJECT
public:
    QcSection(const QString& title, const QString& subtitle, const QList<QWidget*>& children,
              QWidget* parent = nullptr);
};

class QcLabel : public QWidget {
    Q_OBJECT
public:
    QcLabel(const QString& text, bool required = false, QWidget* parent = nullptr);
};

// A text field: numeric (decimal point, no sign) when `number`, several lines when
// maxLines > 1; onChanged after every edit.
class QcField : public QWidget {
    Q_OBJECT
public:
    QcField(const QString& hint, const QString& label, bool number = false, int maxLines = 1,
            std::function<void(const QString&)> onChanged = {}, QWidget* parent = nullptr);
    QString text() const;
    void setText(const QString& t);
    QWidget* editor() const;
    bool numeric() const { return _number; }
    // The typed-number field of a numeric one, else null.
    app::NumberField* number() const { return _numberField; }

private:
    bool _number;
    QLineEdit* _line = nullptr;
    app::NumberField* _numberField = nullptr;
    QPlainTextEdit* _multi = nullptr;
};

// One box per option, wrapping; the selected one deep green. A tap reports its value,
// also when already selected.
class QcSegment : public QWidget {
    Q_OBJECT
public:
    using Option = QPair<QVariant, QString>;
    QcSegment(const QList<Option>& options, const QVariant& selected, std::function<void(const QVariant&)> onChanged,
              QWidget* parent = nullptr);
    QList<bool> selectedFlags() const;
    void tap(int index);

private:
    QList<Option> _options;
    QVariant _selected;
    std::function<void(const QVariant&)> _onChanged;
};

class QcChip : public QWidget {
    Q_OBJECT
public:
    QcChip(const QString& label, bool selected, std::function<void()> onTap = {}, QColor color = ql::deepGreen,
           QWidget* parent = nullptr);
    bool selected() const { return _selected; }

private:
    bool _selected;
};

// Chips in one row that scrolls sideways, 16 at both ends.
class QcChipRow : public QWidget {
    Q_OBJECT
public:
    explicit QcChipRow(const QList<QWidget*>& chips, QWidget* parent = nullptr);
};

class QcRow : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QStringList lines;
        QString flagReason;
        QString value;
        QlBadge* badge = nullptr;
        QWidget* footer = nullptr;
        std::function<void()> onTap;
    };
    QcRow(const QString& title, QlSeverity severity, Options options, QWidget* parent = nullptr);
    // The texts shown in the text column, in order (for checks).
    QStringList shownLines() const { return _shown; }
    bool flagShown() const { return _flag; }

private:
    QStringList _shown;
    bool _flag = false;
};

class QcListPanel : public QWidget {
    Q_OBJECT
public:
    QcListPanel(const QString& title, const QList<QWidget*>& rows, int count, std::optional<QColor> color = {},
                QWidget* parent = nullptr);
};

struct QcStat {
    QString label;
    QString value;
    std::optional<QColor> color;
};

class QcSummary : public QWidget {
    Q_OBJECT
public:
    explicit QcSummary(const QList<QcStat>& stats, QWidget* parent = nullptr);
};

class QcEmpty : public QWidget {
    Q_OBJECT
public:
    QcEmpty(platform::ui::Glyph icon, const QString& title, const QString& body = {}, QWidget* parent = nullptr);
};

class QcPrimaryButton : public QWidget {
    Q_OBJECT
public:
    QcPrimaryButton(const QString& label, std::function<void()> onTap = {}, bool busy = false,
                    std::optional<platform::ui::Glyph> icon = {}, QColor color = ql::deepGreen,
                    QWidget* parent = nullptr);
    bool enabledForTap() const { return _enabled; }
    QColor background() const { return _bg; }
    bool showsLabel() const { return _showsLabel; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool _enabled;
    bool _showsLabel;
    QColor _bg;
};

class QcSecondaryButton : public QWidget {
    Q_OBJECT
public:
    QcSecondaryButton(const QString& label, std::function<void()> onTap = {},
                      std::optional<platform::ui::Glyph> icon = {}, QColor color = ql::deepGreen, bool compact = false,
                      QWidget* parent = nullptr);
    QColor borderColor() const { return _border; }
    QColor labelColor() const { return _labelColor; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor _border;
    QColor _labelColor;
};

// The bar at the foot of a form screen.
class QcActionBar : public QWidget {
    Q_OBJECT
public:
    explicit QcActionBar(QWidget* child, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

class QcAddButton : public QWidget {
    Q_OBJECT
public:
    QcAddButton(std::function<void()> onTap, const QString& label, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// The tap area that shows a slip's photo or asks for one.
class QcPhotoSlot : public QWidget {
    Q_OBJECT
public:
    QcPhotoSlot(const QByteArray& bytes, std::function<void()> onTap, const QString& label,
                const QString& retakeLabel, qreal height, QWidget* parent = nullptr);
    bool hasPhoto() const { return !_image.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage _image;
};

// Asks camera or gallery in a bottom sheet; `done` gets the source, or nothing when the
// sheet is dismissed.
platform::ui::BottomSheet* showQcSourceSheet(QWidget* context, const QString& cameraLabel, const QString& galleryLabel,
                                             const QString& title,
                                             std::function<void(std::optional<platform::pickers::ImageSource>)> done);

// A black full-screen viewer for a stored photo (pan, zoom 1x to 5x); `done` runs when it
// closes. A broken address shows the broken-image mark.
class QDialog* showQcPhoto(QWidget* context, const QString& url, std::function<void()> done = {});

} // namespace core
