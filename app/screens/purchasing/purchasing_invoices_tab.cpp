/*
 * Draws the invoices it is given as a scrolling list of cards, or an empty state with a button for
 * a new invoice. The choice is made once in the constructor and no method changes the rows later,
 * so new data needs a new tab. A tapped card hands a copy of its row to openPurchaseInvoiceDetail.
 * The refresh callback is used only when there are cards, the new-invoice callback only when there
 * are none.
 */
#include "app/screens/purchasing/purchasing_invoices_tab.h"

#include "app/l10n/language.h"
#include "app/l10n/translations.h"
#include "app/screens/purchasing/purchasing_invoice_detail.h"
#include "app/screens/purchasing/purchasing_screen.h"
#include "app/theme/palette.h"
#include "app/utils/format.h"
#include "app/utils/format_purchasing.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/nav/shell_icons.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

// The leading badge: a tick for an e-invoice, a receipt mark otherwise.
QWidget* invoicesBadge(bool eta, QWidget* parent)
{
    // Deep green as ink (lighter on the dark theme) for the e-invoice mark.
    const QColor colour = eta ? colmera::scheme().green : colmera::accent;
    // A copy is thinned to 30 of 255, about 12%, so the mark itself keeps the full colour on a
    // pale disc.
    QColor tint = colour;
    tint.setAlpha(30);
    QVBoxLayout* l = nullptr;
    // The badge's layout comes back through the last argument; the mark is added to it below.
    QWidget* badge = purchasingRoundBadge(
        eta ? QStringLiteral("etaBadge") : QStringLiteral("receiptBadge"), 40, tint, parent, &l);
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

// A missing date shows as a dash. The ETA ending depends on the same "source" test that picks the
// badge, so the text and the badge of a card agree.
QString PurchasingInvoicesTab::subtitleOf(const Json& invoice)
{
    const Json& date = rowField(invoice, "invoice_date");
    const QString when = date.is_null() ? QStringLiteral("—") : purchasingDate(toText(date));
    const bool eta = rowText(invoice, "source") == QLatin1String("eta");
    // The "#" and the number are isolated together as left-to-right text, so that in an Arabic
    // line the mark stays in front of its number.
    return when + QStringLiteral("  •  ") + ltrIsolated(QLatin1Char('#') + rowText(invoice, "invoice_no"))
        + QStringLiteral("  ") + (eta ? app::tr(QStringLiteral("· ETA")) : QString());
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
    // This branch returns early, so an empty tab has neither the refresh action nor a scroll area.
    // The stretches above and below keep its content in the middle.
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
        paintTextButton(add, colmera::accent.name(), 700, QStringLiteral("padding:8px;"));
        // The callback may be empty, and calling an empty std::function throws, hence the test.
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
    // Read once here and copied into the card maker, so cards made later use the same language as
    // the first ones.
    const bool arabic = app::isArabic();
    // A year of invoices is a few hundred cards: they are made as they come into view.
    QPointer<PurchasingInvoicesTab> self(this);
    QScrollArea* scroll = cardColumnScroll(
        _invoices,
        [self, arabic](const Json& inv, QWidget* page) -> QWidget* {
            // The texts come in pairs, each followed by the object name of its label: supplier,
            // subtitle, amount.
            const PurchasingRowTexts texts { invoiceSupplierName(inv, arabic), QStringLiteral("invoiceSupplier"),
                subtitleOf(inv), QStringLiteral("invoiceSubtitle"), purchasingMoney(rowNumber(inv, "total")),
                QStringLiteral("invoiceAmount") };
            // The tap handler keeps its own copy of the row, so it does not depend on how long the
            // reference passed to this function stays valid. The badge has no parent yet and is
            // handed to the card.
            return purchasingRowCard(invoicesBadge(rowText(inv, "source") == QLatin1String("eta"), nullptr), texts,
                QStringLiteral("invoiceCard"),
                [self, row = inv] {
                    if (self)
                        openPurchaseInvoiceDetail(self, row);
                },
                page);
        },
        this, QMargins(16, 12, 16, 80), 8);
    platform::ui::makeClearScrollArea(scroll);
    outer->addWidget(scroll);
}

} // namespace app
