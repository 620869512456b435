/*
 * Shows the lines of one requisition in a bottom sheet and gives back how much of each arrived.
 * The received quantities live in one state object, which starts from the lines. A tap, a step or
 * a typed number changes that state first, and then the rows, the two count pills and the footer
 * button are drawn again from it. Signing off finishes the sheet with a map of line id to
 * quantity. The coroutine at the end opens the sheet, waits for it to finish and turns that map
 * back into numbers, or into no value when there was no sign-off.
 */
#include "app/screens/operations/store_requisition_receive.h"

#include "app/core/widgets/tappable.h"
#include "app/screens/operations/ops_widgets.h"
#include "app/theme/palette.h"
#include "app/utils/values.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/nav/shell_icons.h"
#include "platform/ui/clear_scroll_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <qcorosignal.h>

namespace app {

namespace {

} // namespace

StoreReqReceiveSheet::StoreReqReceiveSheet(
    QWidget* parent, const Rows& lines, const QString& branchName, bool arabic)
    : platform::ui::BottomSheet(parent, 0.9)
    , _state(ReqReceiveState::start(lines))
    , _arabic(arabic)
{
    setObjectName(QStringLiteral("receiveSheet"));
    const colmera::Scheme& sc = colmera::scheme();
    setPanelColor(sc.surface);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(18, 10, 18, 16);
    col->setSpacing(10);
    auto* handle = new QWidget(content);
    handle->setFixedSize(40, 4);
    handle->setAttribute(Qt::WA_StyledBackground);
    paintRoundedFill(handle, sc.strongLine.name(QColor::HexArgb), 2);
    col->addWidget(handle, 0, Qt::AlignHCenter);
    QString title = arabic ? QStringLiteral("استلام") : QStringLiteral("Receive");
    if (!branchName.isEmpty())
        title += QStringLiteral(" · ") + branchName;
    QLabel* t = invLabel(title, sc.ink, 18, true, content);
    t->setObjectName(QStringLiteral("receiveTitle"));
    col->addWidget(t);
    QLabel* sub = invLabel(arabic ? QStringLiteral("كل الأصناف مُعلَّمة مستلمة. اضغط فقط على الناقص.")
                                  : QStringLiteral("Everything's marked received. Tap only what's short."),
        sc.mutedText, 13, false, content);
    sub->setWordWrap(true);
    col->addWidget(sub);
    auto* pills = new QHBoxLayout;
    _fullPill = invLabel(QString(), colmera::success, 12, true, content);
    _fullPill->setObjectName(QStringLiteral("fullPill"));
    _shortPill = invLabel(QString(), colmera::danger, 12, true, content);
    _shortPill->setObjectName(QStringLiteral("shortPill"));
    pills->addWidget(_fullPill);
    pills->addWidget(_shortPill);
    pills->addStretch();
    col->addLayout(pills);
    // The search field exists only from 13 lines up. With 12 or fewer `_search` stays null and the
    // query stays empty, so the whole list is shown.
    if (lines.size() > 12) {
        _search = new QLineEdit(content);
        _search->setObjectName(QStringLiteral("receiveSearch"));
        _search->setPlaceholderText(arabic ? QStringLiteral("ابحث عن صنف") : QStringLiteral("Search item"));
        QPointer<StoreReqReceiveSheet> self(this);
        connect(_search, &QLineEdit::textChanged, this, [self](const QString& q) {
            if (!self)
                return;
            self->_query = q;
            self->rebuildList();
        });
        col->addWidget(_search);
    }
    auto* divider = new QWidget(content);
    divider->setFixedHeight(1);
    divider->setAttribute(Qt::WA_StyledBackground);
    paintRoundedFill(divider, sc.line.name(QColor::HexArgb), 0);
    col->addWidget(divider);
    QScrollArea* scroll = platform::ui::clearScrollArea(content);
    _listHost = new QWidget;
    _list = new QVBoxLayout(_listHost);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(6);
    scroll->setWidget(_listHost);
    scroll->setMinimumHeight(220);
    col->addWidget(scroll, 1);
    _signOff = new QPushButton(content);
    _signOff->setObjectName(QStringLiteral("signOffButton"));
    _signOff->setMinimumHeight(44);
    invSetButtonIcon(_signOff, shellIconPixmap(QStringLiteral("check"), Qt::white, 16));
    paintSolidButton(_signOff, colmera::success.name(), 12, QStringLiteral("font-weight:700;"));
    connect(_signOff, &QPushButton::clicked, this, &StoreReqReceiveSheet::signOff);
    col->addWidget(_signOff);
    setContent(content);
    // The first fill comes last because it writes into `_list`, both pills and the sign-off
    // button, which must all exist by then.
    rebuildList();
}

// A blank query keeps each line. Otherwise a line stays when its name in the sheet's language or
// its code contains the trimmed text, upper or lower case alike. The order is that of the state's
// lines.
QStringList StoreReqReceiveSheet::shownIds() const
{
    const QString q = _query.trimmed().toLower();
    QStringList out;
    for (std::size_t i = 0; i < _state.lines.size(); ++i) {
        const Json& line = _state.lines[i];
        if (!q.isEmpty() && !reqItemName(line, _arabic).toLower().contains(q)
            && !rowText(line, "code").toLower().contains(q))
            continue;
        // Ids and lines are matched by position, so `ids` and `lines` must keep the same length
        // and order.
        out << _state.ids.at(int(i));
    }
    return out;
}

// The state decides what a tap on the circle changes; the list is then drawn anew, as the row's
// mark, colours and stepper all depend on it.
void StoreReqReceiveSheet::toggle(const QString& id)
{
    _state.toggle(id);
    rebuildList();
}

void StoreReqReceiveSheet::step(const QString& id, int delta)
{
    // From the value held now, not one captured when the row was drawn: two quick taps
    // count twice.
    _state.set(id, _state.received.value(id) + delta);
    rebuildList();
}

// The id is taken by value because the coroutine goes on after the question is answered, when the
// row that passed it may long have been replaced.
QCoro::Task<> StoreReqReceiveSheet::typeQty(QString id)
{
    QPointer<StoreReqReceiveSheet> self(this);
    QString unit;
    for (const Json& line : _state.lines)
        if (rowText(line, "id") == id)
            unit = rowText(line, "unit");
    const std::optional<double> answer = co_await invAskQuantity(this,
        _arabic ? QStringLiteral("الكمية المستلمة") : QStringLiteral("Received how many?"),
        _state.received.value(id), unit, _arabic);
    // The sheet can be gone by the time the answer comes, so the pointer is tested before any
    // member is touched. An empty answer leaves the quantity as it was.
    if (!self || !answer)
        co_return;
    self->_state.set(id, *answer);
    self->rebuildList();
}

// The map is built from the whole state and not from the rows on show, so lines hidden by the
// search are signed off too, with the quantity they hold.
void StoreReqReceiveSheet::signOff()
{
    QVariantMap out;
    for (auto it = _state.received.cbegin(); it != _state.received.cend(); ++it)
        out.insert(it.key(), it.value());
    finishWith(out);
}

// Both counts cover the whole state, so typing in the search field does not change them. The short
// pill turns red from one short line up and is muted at zero.
void StoreReqReceiveSheet::refreshCounts()
{
    const int s = _state.shortCount();
    _fullPill->setText(QStringLiteral("✓ %1 %2")
                           .arg(_state.fullCount())
                           .arg(_arabic ? QStringLiteral("كامل") : QStringLiteral("in full")));
    _shortPill->setText(
        QStringLiteral("! %1 %2").arg(s).arg(_arabic ? QStringLiteral("ناقص") : QStringLiteral("short")));
    const QColor sc = s > 0 ? colmera::danger : colmera::mutedText;
    paintInk(_shortPill, sc, 0, 0, QStringLiteral("background:transparent;"));
    _signOff->setText(_state.footer(_arabic));
}

void StoreReqReceiveSheet::rebuildList()
{
    // `takeAt` hands the layout item over, so it is deleted here. Its widget goes through
    // `deleteLater`, because this often runs inside the click of a button in the very row being
    // removed. The stretch at the end has no widget and loses only its item.
    while (QLayoutItem* item = _list->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    const colmera::Scheme& sc = colmera::scheme();
    QPointer<StoreReqReceiveSheet> self(this);
    const QStringList shown = shownIds();
    for (std::size_t i = 0; i < _state.lines.size(); ++i) {
        const QString id = _state.ids.at(int(i));
        if (!shown.contains(id))
            continue;
        const Json& line = _state.lines[i];
        const bool isShort = _state.isShort(id);
        const bool open = _state.open.contains(id);
        const double r = _state.received.value(id);
        const double d = _state.dispatched.value(id);
        auto* row = new QWidget(_listHost);
        row->setObjectName(QStringLiteral("receiveRow"));
        row->setProperty("lineId", id);
        row->setAttribute(Qt::WA_StyledBackground);
        if (isShort)
            paintBox(row, colmera::withOpacity(colmera::danger, 0.04), colmera::danger, 12);
        else
            paintBox(row, sc.surface, sc.line, 12);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(10, 8, 10, 8);
        h->setSpacing(10);
        // Short wins over open: a line that is both gets the cross and the red ring. The pencil is
        // left for a line that was opened but still isn't short.
        const bool received = !isShort && !open;
        const QString mark
            = received ? QStringLiteral("✓") : (isShort ? QStringLiteral("✕") : QStringLiteral("✎"));
        auto* circle = new QPushButton(mark, row);
        circle->setObjectName(QStringLiteral("receiveToggle"));
        circle->setFixedSize(28, 28);
        // Received: white on the success fill; otherwise a ring of the short or open colour.
        const QString size
            = QStringLiteral("font-weight:700;padding:0;min-width:28px;max-width:28px;min-height:28px;max-height:28px;");
        const QColor ring = isShort ? colmera::danger : colmera::warning;
        if (received)
            paintChip(circle, colmera::success, colmera::white, {}, 14, size);
        else
            paintChip(circle, colmera::white, ring, {}, 14,
                QStringLiteral("border:2px solid %1;").arg(ring.name()) + size);
        connect(circle, &QPushButton::clicked, this, [self, id] {
            if (self)
                self->toggle(id);
        });
        h->addWidget(circle);
        auto* names = new QVBoxLayout;
        names->setSpacing(0);
        QLabel* name = invLabel(reqItemName(line, _arabic), sc.ink, 14, true, row);
        names->addWidget(name);
        names->addWidget(
            invLabel(((_arabic ? QStringLiteral("مُرسل") : QStringLiteral("sent")) + QLatin1Char(' ')
                         + reqQtyText(d) + QLatin1Char(' ') + rowText(line, "unit"))
                         .trimmed(),
                sc.mutedText, 12, false, row));
        h->addLayout(names, 1);
        // Lines received in full and not opened get no stepper, which keeps the list to a circle
        // and a name wherever nothing has to be changed.
        if (open || isShort) {
            // The buttons are told whether there is room to move. With 5 sent and 5 held, minus
            // gets true and plus gets false; with 0 held it is the other way round.
            QPushButton* minus = invStepButton(QStringLiteral("−"), r > 0, row);
            minus->setObjectName(QStringLiteral("receiveMinus"));
            connect(minus, &QPushButton::clicked, this, [self, id] {
                if (self)
                    self->step(id, -1);
            });
            h->addWidget(minus);
            auto* value = new QPushButton(reqQtyText(r) + QLatin1Char('\n') + rowText(line, "unit"), row);
            value->setObjectName(QStringLiteral("receiveValue"));
            value->setFlat(true);
            // The number is red while less is held than was sent, for example 3 of 5, and in the
            // normal ink at 5 of 5.
            paintTextButton(value, (r < d ? colmera::danger : sc.ink).name());
            connect(value, &QPushButton::clicked, this, [self, id] {
                if (self)
                    self->typeQty(id);
            });
            h->addWidget(value);
            QPushButton* plus = invStepButton(QStringLiteral("+"), r < d, row);
            plus->setObjectName(QStringLiteral("receivePlus"));
            connect(plus, &QPushButton::clicked, this, [self, id] {
                if (self)
                    self->step(id, 1);
            });
            h->addWidget(plus);
        }
        _list->addWidget(row);
    }
    // The stretch keeps a short list at the top of the scroll area. The next rebuild takes it out
    // with the rows, so it is added again each time.
    _list->addStretch();
    refreshCounts();
    emit changedState();
}

// The lines and the name are taken by value, so they belong to the coroutine and not to the
// caller's row.
QCoro::Task<std::optional<QMap<QString, double>>> storeReqAskReceipt(
    QWidget* parent, Rows lines, QString branchName, bool arabic)
{
    QPointer<StoreReqReceiveSheet> sheet(new StoreReqReceiveSheet(parent, lines, branchName, arabic));
    sheet->open();
    // Waits without blocking the event loop. The parent may delete the sheet in the meantime,
    // hence the test of the pointer before its value is read.
    co_await qCoro(sheet.data(), &QDialog::finished);
    if (!sheet)
        co_return std::nullopt;
    const QVariant value = sheet->value();
    sheet->deleteLater();
    // Only a sign-off sets a value, so an invalid one means the sheet was closed some other way.
    // An empty map is still a valid value and comes back as an empty result, not as none.
    if (!value.isValid())
        co_return std::nullopt;
    QMap<QString, double> out;
    const QVariantMap m = value.toMap();
    for (auto it = m.cbegin(); it != m.cend(); ++it)
        out.insert(it.key(), it.value().toDouble());
    co_return out;
}

} // namespace app
