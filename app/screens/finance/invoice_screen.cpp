/*
 * Shows up to 200 invoices as tappable cards and reads them again once an editor opened from here
 * is destroyed. _load raises the loading flag, draws the spinner through _rebuild and hands the
 * read to _loads; both of its outcomes finish in settleLoad, which is given that flag and
 * _rebuild. _rebuild picks the body from _loading and _rows, so both must be right before it runs.
 * The floating button must exist before the first _rebuild, which takes the column's bottom margin
 * from its height.
 */
#include "app/screens/finance/invoice_screen.h"

#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/domain/finance/invoice_rules.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/finance/finance_hub_kit.h"
#include "app/screens/finance/invoice_generator_screen.h"
#include "app/screens/finance/invoice_look.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/money.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/navigator.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

// The latest invoices, newest first.
QCoro::Task<Json> readInvoices()
{
    // The server sorts before it cuts, so when there are more than 200 invoices the oldest are the
    // ones left out.
    co_return co_await platform::backend::BackendClient::instance()
        .from(QStringLiteral("invoices"))
        .select(QStringLiteral("id,invoice_no,client,amount,grand_total,due_date,status"))
        .order(QStringLiteral("created_at"), platform::backend::SortOrder::Descending)
        .limit(200)
        .execute();
}

} // namespace

double invoiceListAmount(const Json& row)
{
    // A zero or negative total counts as not filled in: with grand_total 0 and amount 500 the card
    // shows 500, with 570 and 500 it shows 570.
    const double grand = rowNumber(row, "grand_total");
    return moneySign(grand) > 0 ? grand : rowNumber(row, "amount");
}

QString invoiceListMoney(double value)
{
    return withCurrency(fmtNum(value), QLatin1Char(' '));
}

QString invoiceListTitle(const Json& row)
{
    // An invoice without a number still gets a title to tell it by: id 3f2a9c1e-77b0 gives
    // 3F2A9C1E.
    const QString no = rowText(row, "invoice_no");
    return no.isEmpty() ? rowText(row, "id").left(8).toUpper() : no;
}

InvoiceScreen::InvoiceScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("InvoiceScreen"));
    _col = screenColumn(this);
    _col->addWidget(new AppTopBar(
        QStringLiteral("Sales Invoices"), QStringLiteral("Outgoing invoices & billing"), nullptr, this));
    addAction(new platform::ui::RefreshAction(this, [this] {
        if (!_rows.empty())
            _load();
    }));
    _fab = taskFab(this, app::tr(QStringLiteral("New Invoice")));
    QPointer<InvoiceScreen> self(this);
    connect(_fab, &QPushButton::clicked, this, [self] {
        if (self)
            self->_open();
    });
    _rebuild();
    _load();
}

void InvoiceScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    taskPlaceFab(this, _fab);
}

QCoro::Task<LoadOutcome> InvoiceScreen::_load()
{
    // Both steps come before the read starts, so the spinner shows at once in place of the old
    // cards.
    _loading = true;
    _rebuild();
    return _loads.run(
        this, readInvoices,
        [](InvoiceScreen& s, Json rows) {
            s._rows = rowsOf(rows);
            settleLoad(&s, s._loading, &InvoiceScreen::_rebuild);
        },
        [](InvoiceScreen& s, const std::exception_ptr& e) {
            // A failed read leaves _rows as it was, so the invoices of the last good read stay on
            // the list.
            settleLoad(&s, s._loading, &InvoiceScreen::_rebuild,
                failureLine(QStringLiteral("Could not load invoices: "), failureOwnText(e)));
        });
}

QWidget* InvoiceScreen::_open(const QString& id)
{
    auto* editor = new InvoiceGeneratorScreen(id);
    // The connection is made before the editor is opened, so no close can be missed. destroyed
    // fires while the editor is being torn down, so the handler uses only the guarded screen
    // pointer and not the editor.
    QPointer<InvoiceScreen> self(this);
    // Closed by saving or by the back action alike: the list reads itself again.
    connect(editor, &QObject::destroyed, this, [self] {
        if (self)
            self->_load();
    });
    if (!openScreen(this, editor))
        return nullptr;
    return editor;
}

void InvoiceScreen::_rebuild()
{
    invoiceSwapBody(_col, _body, nullptr);
    // Loading wins over the rows: during a reload the old invoices are still in _rows, yet only
    // the spinner is shown.
    if (_loading) {
        _body = new LoadingWidget({}, this);
    } else if (_rows.empty()) {
        _body = taskCentredText(app::tr(QStringLiteral("No invoices. Tap New Invoice.")), this);
        _body->setObjectName(QStringLiteral("emptyText"));
    } else {
        QVBoxLayout* col = nullptr;
        QScrollArea* scroll = taskScrollColumn(this, 12, 8, &col);
        QPointer<InvoiceScreen> self(this);
        for (const Json& r : _rows) {
            // An invoice stored without a status is coloured and labelled as a draft.
            QString status = rowText(r, "status");
            if (status.isEmpty())
                status = QStringLiteral("draft");
            const QColor c = invoiceStatusColor(status);
            // Overdue is taken from the stored status and not worked out from due_date, so a date
            // in the past alone does not change the colour of the line or the border.
            const bool overdue = status == QLatin1String("overdue");
            auto* inner = new QWidget;
            auto* h = new QHBoxLayout(inner);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(12);
            h->addWidget(new platform::ui::GlyphWidget(
                platform::ui::Glyph::Info, colmera::scheme().mutedText, 22, inner));
            auto* names = new QVBoxLayout;
            names->setSpacing(2);
            auto* title = invoiceLabel(invoiceListTitle(r), 14, true, colmera::scheme().ink, inner);
            title->setObjectName(QStringLiteral("invoiceTitle"));
            names->addWidget(title);
            names->addWidget(invoiceLabel(rowText(r, "client"), 12, false, colmera::scheme().mutedText, inner));
            if (const QString due = rowText(r, "due_date"); !due.isEmpty()) {
                auto* d = invoiceLabel(app::tr(QStringLiteral("Due:")) + QLatin1Char(' ') + due, 11, false,
                    overdue ? colmera::danger : colmera::scheme().mutedText, inner);
                d->setObjectName(QStringLiteral("dueLine"));
                names->addWidget(d);
            }
            h->addLayout(names, 1);
            auto* end = new QVBoxLayout;
            end->setSpacing(4);
            auto* amount = invoiceLabel(
                invoiceListMoney(invoiceListAmount(r)), 14, true, colmera::scheme().ink, inner);
            amount->setObjectName(QStringLiteral("invoiceAmount"));
            amount->setAlignment(invoiceEndAlign());
            end->addWidget(amount);
            auto* chip = invoiceLabel(invoiceStatusLabel(status), 11, true, c, inner);
            chip->setObjectName(QStringLiteral("statusChip"));
            addGroundStyle(chip, colmera::withOpacity(c, 0.10), 8, QStringLiteral("padding:2px 8px;"));
            end->addWidget(chip, 0, Qt::AlignTrailing);
            h->addLayout(end);
            AppCard::Options o;
            if (overdue)
                o.borderColor = colmera::withOpacity(colmera::danger, 0.35);
            // The id is copied into the handler because r points into _rows, which a reload
            // replaces.
            const QString id = rowText(r, "id");
            auto* tap = new core::Tappable(inner, [self, id] {
                if (self)
                    self->_open(id);
            });
            auto* card = new AppCard(tap, o, col->parentWidget());
            card->setObjectName(QStringLiteral("invoiceCard"));
            col->addWidget(card);
        }
        col->addStretch();
        _body = scroll;
    }
    _col->addWidget(_body, 1);
    // The list ends above the floating button's line, so the button never lies over an
    // invoice (at the smallest window the list would run on beneath it).
    if (_fab) {
        // Set from the button's height and not added to the old margin, so repeated rebuilds do
        // not let it grow: a button 48 high gives 76 each time.
        QMargins m = _col->contentsMargins();
        m.setBottom(_fab->sizeHint().height() + 28);
        _col->setContentsMargins(m);
        // The body just made is a younger sibling and would be stacked over the button without
        // this.
        _fab->raise();
    }
}

QUILLORA_REGISTER_SCREEN(InvoiceScreen)

} // namespace app
