#include "app/screens/inventory/stock_kit.h"

#include "app/l10n/translations.h"
#include "app/utils/values.h"
#include "app/widgets/inventory_ui.h"
#include "platform/backend/backend_client.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

namespace app {

void stockPageSide(QLabel* label, const QWidget* page)
{
    label->setAlignment((page->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft)
        | Qt::AlignAbsolute | Qt::AlignVCenter);
}

QLabel* stockLabel(
    const QString& text, const QColor& color, int px, bool bold, const QWidget* page, QWidget* parent)
{
    QLabel* l = invLabel(text, color, px, bold, parent);
    stockPageSide(l, page);
    return l;
}

QWidget* stockChipRow(QWidget* parent, int height, QHBoxLayout** row)
{
    auto* w = new QWidget(parent);
    w->setFixedHeight(height);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(16, 0, 16, 0);
    h->setSpacing(8);
    *row = h;
    return w;
}

QToolButton* stockRefreshButton(QWidget* screen, std::function<void()> onRefresh)
{
    auto* refresh = new QToolButton(screen);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setText(QStringLiteral("\u21BB"));
    refresh->setAutoRaise(true);
    QPointer<QWidget> guard(screen);
    QObject::connect(refresh, &QToolButton::clicked, screen, [guard, onRefresh] {
        if (guard)
            onRefresh();
    });
    return refresh;
}

QCoro::Task<bool> stockWriteQuantityIfUnchanged(QString id, double quantity, std::optional<double> expected)
{
    Json values = Json::object();
    values["quantity"] = quantity;
    auto write = platform::backend::BackendClient::instance()
                     .from(QStringLiteral("inventory"))
                     .update(values)
                     .eq(QStringLiteral("id"), id);
    if (expected)
        write.eq(QStringLiteral("quantity"), *expected);
    else
        write.is(QStringLiteral("quantity"), platform::backend::IsValue::Null);
    write.select(QStringLiteral("id"));
    const Json written = co_await write.execute();
    co_return !rowsOf(written).empty();
}

QString stockChangedMeanwhileText()
{
    return app::tr(QStringLiteral("This item's stock changed meanwhile — the list was reloaded."));
}

} // namespace app
