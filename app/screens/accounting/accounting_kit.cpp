/*
 * Builds the shared widgets that accounting screens and their sheets are put together from, and
 * runs a sheet's submit. Pages and sheets are made in two halves: acctScrollPage or acctSheet
 * hands out an open column, the caller fills it, and acctFinishPage or acctOpenSheet mounts the
 * result. The small structs carry plain pointers between those halves and own nothing. Colours are
 * read from the current scheme while a widget is being built. A submit runs as a coroutine that
 * guards its sheet and button, since either may be gone before the save ends.
 */
#include "app/screens/accounting/accounting_kit.h"

#include "app/core/widgets/submit_guard.h"
#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/screens/finance/finance_hub_kit.h"
#include "app/screens/finance/revenue_kit.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/values.h"
#include "app/widgets/data_status.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/errors.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

// Watches a screen until it is first shown, then calls the load once and goes.
class AcctFirstShow : public QObject {
public:
    // The screen is the parent, so a watcher whose screen is never shown is deleted along with it.
    AcctFirstShow(QWidget* screen, std::function<void()> load)
        : QObject(screen)
        , _load(std::move(load))
    {
        screen->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Other events pass untouched, and false is returned on every path so that the screen
        // still handles its own events, the Show included.
        if (event->type() != QEvent::Show || !_load)
            return false;
        // The filter comes off and the function moves to a local before the call. The load may
        // show the screen again or even destroy it, and this child with it; the local keeps the
        // running function alive, and no member is touched afterwards.
        watched->removeEventFilter(this);
        const std::function<void()> load = std::move(_load);
        _load = nullptr;
        // A plain delete would destroy the object while its own eventFilter is still running.
        deleteLater();
        load();
        return false;
    }

private:
    std::function<void()> _load;
};

} // namespace

void acctFieldLook(QWidget* field, const QString& extra)
{
    const auto& s = colmera::scheme();
    paintField(field,
        { .ground = s.surface, .ink = s.ink, .border = s.strongLine, .radius = 10, .padding = QStringLiteral("0 10px"),
            .extra = extra });
}

QPushButton* acctDateButton(const QDate& d, const QString& name, QWidget* parent, const QDate& first)
{
    auto* b = new QPushButton(QStringLiteral("📅  ") + d.toString(QStringLiteral("yyyy-MM-dd")), parent);
    b->setObjectName(name);
    b->setProperty("date", d);
    b->setMinimumHeight(40);
    acctFieldLook(b, QStringLiteral("text-align:left;"));
    // The picker starts from the property, not from the captured `d`, so a second tap opens on the
    // date picked last. Cancelling leaves both the property and the text alone; accepting must
    // change both, because callers read the property and the user reads the text.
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

QString acctWholeMoney(double value)
{
    // Rounding comes before the conversion to a whole number: -2.5 becomes -3. A value with no
    // whole-number form is shown as 0.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(wholeNumber(roundHalfAway(value)).value_or(0));
}

// --- the screen's frame

QVBoxLayout* acctScreenFrame(QWidget* screen, const QString& name, const QString& title,
    const QString& subtitle, std::function<void()> reload, QWidget* actions)
{
    screen->setObjectName(name);
    auto* col = new QVBoxLayout(screen);
    // No margins here, so the top bar reaches the screen's edges; the body brings its own.
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new AppTopBar(title, subtitle, actions, screen));
    screen->addAction(new platform::ui::RefreshAction(screen, std::move(reload)));
    return col;
}

void acctLoadWhenShown(QWidget* screen, std::function<void()> load)
{
    // The screen owns the watcher, so no pointer is kept. Call this before the screen is shown,
    // else the load waits for the next Show event.
    new AcctFirstShow(screen, std::move(load));
}

AcctPage acctScrollPage(QWidget* parent)
{
    AcctPage p;
    p.scroll = new QScrollArea(parent);
    p.scroll->setWidgetResizable(true);
    p.scroll->setFrameShape(QFrame::NoFrame);
    // The page has no parent yet; it gets an owner only when acctFinishPage hands it to the scroll
    // area.
    p.page = new QWidget;
    p.v = new QVBoxLayout(p.page);
    p.v->setContentsMargins(16, 10, 16, 8);
    p.v->setSpacing(8);
    return p;
}

void acctFinishPage(const AcctPage& page, QVBoxLayout* bodyCol, QWidget* body, const QString& fabText,
    const QString& fabName, std::function<void()> onFab)
{
    page.v->addSpacing(72);
    // The stretch takes up spare height, so the rows of a short page stay at the top. Rows
    // appended to the column after this would land below it.
    page.v->addStretch();
    page.scroll->setWidget(page.page);
    bodyCol->addWidget(page.scroll, 1);
    if (!fabText.isEmpty())
        bodyCol->addWidget(revenueFab(fabText, fabName, std::move(onFab), body), 0, Qt::AlignRight);
}

AcctDarkCard acctDarkCard(QWidget* parent, const QString& name, int spacing)
{
    const auto& s = colmera::scheme();
    AcctDarkCard c;
    // The card's ground is the raised surface in the dark theme and the ink colour in the light
    // one. The light theme's usual ink would vanish on that ground, so texts there are white.
    c.ink = s.dark ? s.ink : colmera::white;
    c.card = revenueBox(parent, name, s.dark ? s.raised : colmera::ink, Qt::transparent, 16);
    c.v = new QVBoxLayout(c.card);
    c.v->setContentsMargins(18, 16, 18, 16);
    c.v->setSpacing(spacing);
    return c;
}

DataStatusBanner* acctStatusBanner(
    const DataStatus& status, const QString& name, std::function<void()> retry, QWidget* parent)
{
    auto* banner = new DataStatusBanner(status, std::move(retry), {}, parent);
    if (!name.isEmpty())
        banner->setObjectName(name);
    banner->refresh();
    return banner;
}

AcctPanel acctEmptyPanel(QWidget* parent)
{
    AcctPanel p;
    p.box = new QWidget(parent);
    p.box->setObjectName(QStringLiteral("emptyState"));
    p.v = new QVBoxLayout(p.box);
    p.v->setContentsMargins(24, 32, 24, 32);
    p.v->setSpacing(8);
    return p;
}

void acctEmptyText(const AcctPanel& panel, const QString& title, const QString& hint)
{
    const auto& s = colmera::scheme();
    panel.v->addWidget(revenueText(app::tr(title), 15, QFont::Bold, s.ink, panel.box), 0, Qt::AlignHCenter);
    panel.v->addWidget(revenueText(app::tr(hint), 12, QFont::Normal, s.mutedText, panel.box), 0, Qt::AlignHCenter);
}

QWidget* acctTapCard(QWidget* parent, const QString& name, QWidget* inner, std::function<void()> onTap)
{
    const auto& s = colmera::scheme();
    QWidget* card = revenueBox(parent, name, s.surface, s.line, 12);
    auto* cl = new QVBoxLayout(card);
    // Without margins the tappable face fills the card, leaving no dead strip at its edge.
    cl->setContentsMargins(0, 0, 0, 0);
    cl->addWidget(new core::Tappable(inner, std::move(onTap), 12, false, card));
    return card;
}

// --- the writes

QCoro::Task<> acctInsert(QString table, Json row)
{
    // The table name and row are taken by value, so the coroutine holds its own copies while it
    // waits, whatever becomes of the caller's.
    auto q = platform::backend::BackendClient::instance().from(table);
    q.insert(row);
    co_await q.execute();
}

void acctSaveFailed(QWidget* anchor, const QString& failure)
{
    // The current exception exists only while a catch block is running; called later, this would
    // have no reason to show.
    const QString why = cashErrorText(std::current_exception());
    if (anchor)
        platform::ui::showSnackBar(anchor, failureLine(failure, why), colmera::danger);
}

// --- the sheets

AcctSheet acctSheet(QWidget* screen, const QString& name, const QString& title, int spacing)
{
    AcctSheet a;
    a.sheet = new platform::ui::BottomSheet(screen->window());
    a.sheet->setObjectName(name);
    // After closing, every pointer in the struct dangles, so code that outlasts the sheet must
    // hold it through a QPointer.
    a.sheet->setAttribute(Qt::WA_DeleteOnClose);
    a.content = new QWidget;
    a.col = new QVBoxLayout(a.content);
    a.col->setContentsMargins(20, 16, 20, 20);
    a.col->setSpacing(spacing);
    a.col->addWidget(revenueText(app::tr(title), 17, QFont::Bold, colmera::scheme().ink, a.content));
    return a;
}

void acctOpenSheet(const AcctSheet& sheet)
{
    sheet.sheet->setPanelColor(colmera::scheme().page);
    // The content has no parent until this point, so every sheet made by acctSheet has to be
    // passed here.
    sheet.sheet->setContent(sheet.content);
    sheet.sheet->open();
}

QWidget* acctFieldLabel(const QString& english, QWidget* parent)
{
    return revenueText(app::tr(english), 12, QFont::DemiBold, colmera::scheme().mutedText, parent);
}

QVBoxLayout* acctLabelled(const QString& english, QWidget* field, QWidget* parent, int spacing)
{
    // The returned layout has no parent; the caller must add it to another layout. The caption
    // belongs to `parent` from the start.
    auto* v = new QVBoxLayout;
    if (spacing >= 0)
        v->setSpacing(spacing);
    v->addWidget(acctFieldLabel(english, parent));
    v->addWidget(field);
    return v;
}

QLineEdit* acctLineEdit(const QString& name, const QString& hint, QWidget* parent, int height)
{
    auto* e = new QLineEdit(parent);
    if (!name.isEmpty())
        e->setObjectName(name);
    e->setPlaceholderText(hint);
    e->setMinimumHeight(height);
    acctFieldLook(e);
    return e;
}

QComboBox* acctCombo(const QString& name, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setMinimumHeight(40);
    acctFieldLook(c);
    return c;
}

QPushButton* acctSubmitButton(const QString& label, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(label, parent);
    b->setObjectName(name);
    b->setMinimumHeight(46);
    paintSubmitButton(b, 12, 600, QStringLiteral("0 18px"));
    return b;
}

void acctSubmitSheet(platform::ui::BottomSheet* sheet, QPushButton* button, std::function<QCoro::Task<bool>()> save)
{
    // The lambda captures nothing on purpose. Its closure is a temporary that is gone once the
    // coroutine first suspends, while parameters are copied into the coroutine and live on.
    [](QPointer<platform::ui::BottomSheet> sheetGuard, QPointer<QPushButton> button,
        std::function<QCoro::Task<bool>()> save) -> QCoro::Task<> {
        // The guard lives until the coroutine ends, so the button stays busy for the whole wait.
        const SubmitGuard busy(button);
        bool saved = false;
        // Nobody awaits this task, so an exception that got out would reach no one.
        try {
            saved = co_await save();
        } catch (...) {
            saved = false;
        }
        // The user may have closed the sheet during the save, which deletes it and empties the
        // guard. The button is pinned as disabled before closing, so it cannot take another tap on
        // the way out.
        if (saved && sheetGuard) {
            busy.keepDisabled();
            sheetGuard->close();
        }
    }(sheet, button, std::move(save));
}

} // namespace app
