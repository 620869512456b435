#include "app/main.h"

#include "app/theme/fonts.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace app {

QWidget* createRoot(QWidget* parent)
{
    loadBundledFonts();
    // Placeholder root until the start-up road lands.
    auto* root = new QWidget(parent);
    auto* layout = new QVBoxLayout(root);
    auto* title = new QLabel(QStringLiteral("Quillora ERP"), root);
    title->setAlignment(Qt::AlignCenter);
    title->setTextFormat(Qt::PlainText);
    QFont f(QStringLiteral("DM Sans"));
    f.setPointSize(22);
    f.setWeight(QFont::Bold);
    title->setFont(f);
    layout->addWidget(title);
    return root;
}

} // namespace app
