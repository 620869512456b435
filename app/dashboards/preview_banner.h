#pragma once

// The band that says a View-As preview runs, names what is previewed (role or user, and
// the branch) and offers the way out. Above the shell's bottom bar it is the full band;
// over every other screen the root shows its compact form, one line across the top. It
// takes no room while no preview runs. A component, not a screen of the catalogue.

#include <QWidget>
#include <optional>

class QVariantAnimation;

namespace platform::ui {
class TextBlock;
}

namespace app {

class ViewContext;

// The name shown for a previewed role key: the matching View-As option's label
// (translated), else the key itself, else "role" (translated).
QString _label(const std::optional<QString>& roleKey);
// The band's first line for a preview.
QString previewBannerTitle(const ViewContext& context);

class PreviewBanner : public QWidget {
    Q_OBJECT
public:
    enum class Form { Full, Compact };
    explicit PreviewBanner(QWidget* parent = nullptr, Form form = Form::Full);

    Form form() const { return _form; }
    QString titleText() const;
    QString subtitleText() const;
    // The Exit Preview pill's action.
    void exitTapped();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();

    Form _form;
    platform::ui::TextBlock* _title;
    platform::ui::TextBlock* _subtitle;
    platform::ui::TextBlock* _exit;
    QWidget* _content;
    QColor _color;
    QVariantAnimation* _fade;
};

} // namespace app
