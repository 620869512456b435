#include "app/screens/accounting/accounting_kit.h"

#include "app/l10n/translations.h"
#include "app/screens/finance/revenue_kit.h"
#include "app/theme/palette.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/text_block.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace app {

QString acctFieldStyle()
{
    const auto& s = colmera::scheme();
    return QStringLiteral("background:%1;color:%2;border:1px solid %3;border-radius:10px;padding:0 10px;")
        .arg(s.surface.name(), s.ink.name(), s.strongLine.name(QColor::HexArgb));
}

QPushButton* acctDateButton(const QDate& d, const QString& name, QWidget* parent, const QDate& first)
{
    auto* b = new QPushButton(QStringLiteral("📅  ") + d.toString(QStringLiteral("yyyy-MM-dd")), parent);
    b->setObjectName(name);
    b->setProperty("date", d);
    b->setMinimumHeight(40);
    b->setStyleSheet(QStringLiteral("QPushButton{%1text-align:left;}").arg(acctFieldStyle()));
    QObject::connect(b, &QPushButton::clicked, b, [b, first] {
        platform::ui::DatePickerDialog dialog(b->window(), b->property("date").toDate(), first,
            QDate(2100, 1, 1), app::tr(QStringLiteral("Date")), app::tr(QStringLiteral("OK")),
            app::tr(QStringLiteral("Cancel")));
        if (dialog.exec() != QDialog::Accepted)
            return;
        b->setProperty("date", dialog.date());
        b->setText(QStringLiteral("📅  ") + dialog.date().toString(QStringLiteral("yyyy-MM-dd")));
    });
    return b;
}

QWidget* acctEmptyState(const QString& message, QWidget* parent)
{
    const auto& s = colmera::scheme();
    QWidget* box = revenueBox(parent, QStringLiteral("emptyState"), s.surface, s.line, 12);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(16, 18, 16, 18);
    v->addWidget(revenueText(app::tr(message), 13, QFont::Normal, s.mutedText, box), 0, Qt::AlignHCenter);
    return box;
}

} // namespace app
