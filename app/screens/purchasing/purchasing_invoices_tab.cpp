#include "app/screens/purchasing/purchasing_invoices_tab.h"

#include "app/app_state.h"
#include "app/l10n/translations.h"
#include "app/screens/purchasing/purchasing_invoice_detail.h"
#include "app/screens/purchasing/purchasing_screen.h"
#include "app/theme/palette.h"
#include "app/utils/format_purchasing.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/nav/shell_icons.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

namespace {

// The leading badge: a tick for an e-invoice, a receipt mark otherwise.
QWidget* invoicesBadge(bool eta, QWidget* parent)
{
    // Deep green as ink (lighter on the dark theme) for the e-invoice mark.
    const QColor colour = eta ? colmera::scheme().green : colmera::accent;
    auto* badge = new QWidget(parent);
    badge->setObjectName(eta ? QStringLiteral("etaBadge") : QStringLiteral("receiptBadge"));
    badge->setFixedSize(40, 40);
    badge->setAttribute(Qt::WA_StyledBackground, true);
    QColor tint = colour;
    tint.setAlpha(30);
    badge->setStyleSheet(QStringLiteral("#%1{background:%2;border-radius:20px;}")
                             .arg(badge->objectName(), tint.name(QColor::HexArgb)));
    auto* l = new QVBoxLayout(badge);
    l->setContentsMargins(0, 0, 0, 0);
    if (eta) {
        l->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::CheckCircle, colour, 20, badge), 0,
            Qt::AlignCenter);
    } else {
        auto* icon = new QLabel(badge);
        icon->setPixmap(shellIconPixmap(QStringLiteral("receipt"), colour, 20));
        l->addWidget(icon, 0, Qt::AlignCenter);
    }
    return badge;
}

} // namespace

QString PurchasingInvoicesTab::subtitleOf(const Json& invoice)
{
    const Json& date = field(invoice, "invoice_date");
    const QString when = date.is_null() ? QStringLiteral("—") : purchasingDate(toText(date));
    const bool eta = text(invoice, "source") == QLatin1String("eta");
    return when + QStringLiteral("  •  #") + text(invoice, "invoice_no") + QStringLiteral("  ")
        + (eta ? QStringLiteral("· ETA") : QString());
}

PurchasingInvoicesTab::PurchasingInvoicesTab(
    Rows invoices, std::function<void()> onRefresh, std::function<void()> onNew, QWidget* parent)
    : QWidget(parent)
    , _invoices(std::move(invoices))
{
    setObjectName(QStringLiteral("invoicesTab"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const colmera::Scheme& sc = colmera::scheme();
    if (_invoices.empty()) {
        outer->addStretch();
        auto* icon = new QLabel(this);
        icon->setPixmap(shellIconPixmap(QStringLiteral("receipt"), sc.mutedText, 56));
        outer->addWidget(icon, 0, Qt::AlignHCenter);
        auto* none
            = purchasingText(app::tr(QStringLiteral("No invoices")), 15, QFont::DemiBold, sc.mutedText, this);
        none->setObjectName(QStringLiteral("emptyText"));
        none->setHAlign(Qt::AlignHCenter);
        outer->addWidget(none);
        auto* add = new QPushButton(QStringLiteral("+  ") + app::tr(QStringLiteral("New Invoice")), this);
        add->setObjectName(QStringLiteral("emptyNewInvoice"));
        add->setCursor(Qt::PointingHandCursor);
        add->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;font-weight:700;padding:8px;}")
                               .arg(colmera::accent.name()));
        connect(add, &QPushButton::clicked, this, [onNew] {
            if (onNew)
                onNew();
        });
        outer->addWidget(add, 0, Qt::AlignHCenter);
        outer->addStretch();
        return;
    }
    addAction(new platform::ui::RefreshAction(this, [onRefresh] {
        if (onRefresh)
            onRefresh();
    }));
    const bool arabic = AppState::instance().isArabic();
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 12, 16, 80);
    col->setSpacing(8);
    for (const Json& inv : _invoices) {
        auto* inner = new QWidget;
        auto* h = new QHBoxLayout(inner);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        h->addWidget(invoicesBadge(text(inv, "source") == QLatin1String("eta"), inner));
        auto* mid = new QVBoxLayout;
        mid->setSpacing(3);
        auto* name = purchasingText(invoiceSupplierName(inv, arabic), 14, QFont::Bold, sc.ink, inner);
        name->setObjectName(QStringLiteral("invoiceSupplier"));
        name->setMaxLines(1);
        mid->addWidget(name);
        auto* sub = purchasingText(subtitleOf(inv), 11, QFont::Normal, sc.mutedText, inner);
        sub->setObjectName(QStringLiteral("invoiceSubtitle"));
        mid->addWidget(sub);
        h->addLayout(mid, 1);
        auto* amount = purchasingText(purchasingMoney(num(inv, "total")), 14, QFont::Bold, sc.ink, inner);
        amount->setObjectName(QStringLiteral("invoiceAmount"));
        h->addWidget(amount);
        AppCard::Options o;
        o.padding = QMargins(12, 12, 12, 12);
        QPointer<PurchasingInvoicesTab> self(this);
        const Json row = inv;
        o.onTap = [self, row] {
            if (self)
                openPurchaseInvoiceDetail(self, row);
        };
        auto* card = new AppCard(inner, o, page);
        card->setObjectName(QStringLiteral("invoiceCard"));
        col->addWidget(card);
    }
    col->addStretch();
    outer->addWidget(purchasingScroll(page, this));
}

} // namespace app
