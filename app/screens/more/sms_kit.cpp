/*
 * Small building blocks for SMS screens: painted inputs and buttons, choice chips, a scrolling
 * column, layout clearing and the write that closes a broadcast. The chips hold no choice of their
 * own: a tap is passed to a callback, and the caller shows the result by building the row again,
 * for which smsRefillLanguageRow joins smsClearLayout and smsLanguageChips.
 */
#include "app/screens/more/sms_kit.h"

#include "app/screens/operations/delivery_kit.h"
#include "app/services/sms_wallet.h"
#include "app/theme/palette.h"
#include "app/widgets/flat_looks.h"
#include "platform/ui/choice_chip.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/text_block.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

void smsFieldLook(QWidget* field)
{
    const auto& s = colmera::scheme();
    // The style needs the class name of the widget it is for. Anything that is neither a combo box
    // nor a line edit is treated as a QPlainTextEdit.
    const char* type = qobject_cast<QComboBox*>(field) ? "QComboBox"
        : qobject_cast<QLineEdit*>(field)              ? "QLineEdit"
                                                       : "QPlainTextEdit";
    // Text fields keep the palette's text and placeholder colours (a style sheet colour
    // would draw the placeholder in it at half strength); a box names its text colour.
    paintField(field,
        { .kinds = QLatin1String(type), .ground = s.field, .border = s.strongLine, .radius = 10,
            .padding = QStringLiteral("9px 12px"), .extra = QStringLiteral("font-size:14px;"),
            .focus = colmera::accent, .dropWidth = 28, .listInk = s.ink, .listSelection = s.accentTint });
}

QPushButton* smsSendButton(const QString& label, int height, QWidget* parent)
{
    auto* b = new QPushButton(label, parent);
    b->setCursor(Qt::PointingHandCursor);
    paintSolidButton(b, colmera::accent.name(), 12,
        QStringLiteral("padding:0 18px;font-weight:700;font-size:14px;"),
        colmera::scheme().raised.name(QColor::HexArgb), colmera::scheme().mutedText.name(QColor::HexArgb));
    b->setFixedHeight(height);
    return b;
}

QWidget* smsCaption(const QString& text, QWidget* parent)
{
    auto* t = dlvText(text, 13, QFont::Bold, colmera::scheme().ink, parent);
    t->setObjectName(QStringLiteral("caption"));
    return t;
}

QWidget* smsChip(const QString& label, bool selected, std::function<void()> onTap, QWidget* parent)
{
    auto* chip = new platform::ui::ChoiceChip(label, parent);
    chip->setSelectedColor(colmera::accent);
    chip->setChecked(selected);
    chip->setFocusPolicy(Qt::NoFocus);
    chip->setProperty("selected", selected);
    QPointer<QWidget> guard(chip);
    QObject::connect(chip, &QAbstractButton::clicked, chip, [chip, selected, guard, onTap] {
        // A tap never unchecks: the choice is the row's, not the chip's.
        chip->setChecked(selected);
        if (!guard || !onTap)
            return;
        // Queued because the callback may delete this very chip while its click is still being
        // handled. With the chip as context, the call is dropped if the chip is destroyed first.
        QMetaObject::invokeMethod(
            guard, [onTap] { onTap(); }, Qt::QueuedConnection);
    });
    return chip;
}

QWidget* smsLanguageChips(const QList<QPair<QString, QString>>& choices, const QString& current,
    std::function<void(const QString&)> onPick, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    QPointer<QWidget> guard(row);
    for (const auto& [code, label] : choices) {
        // A named copy, as a structured binding cannot be captured by a lambda before C++20.
        const QString c = code;
        auto* chip = smsChip(
            label, c == current,
            [guard, onPick, c] {
                if (guard && onPick)
                    onPick(c);
            },
            row);
        chip->setObjectName(QStringLiteral("lang_") + c);
        h->addWidget(chip);
    }
    h->addStretch();
    return row;
}

QScrollArea* smsScrollColumn(QWidget* parent, int bottom, int spacing, QVBoxLayout** col)
{
    auto* scroll = platform::ui::clearScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget;
    auto* c = new QVBoxLayout(page);
    c->setContentsMargins(16, 16, 16, bottom);
    c->setSpacing(spacing);
    // The layout is set before this call so that the area can size the page, which it now owns.
    // The column goes back through col, which must not be null.
    scroll->setWidget(page);
    *col = c;
    return scroll;
}

void smsRefillLanguageRow(QWidget* holder, const QList<QPair<QString, QString>>& choices,
    const QString& current, std::function<void(const QString&)> onPick)
{
    // The holder must already have a layout; it is emptied and used again, so the row stays in its
    // place on the screen.
    QLayout* row = holder->layout();
    smsClearLayout(row);
    row->addWidget(smsLanguageChips(choices, current, std::move(onPick), holder));
}

void smsClearLayout(QLayout* col)
{
    // takeAt hands over the item but not its widget, so both need deleting. The widget is hidden
    // at once because its deletion waits for the event loop.
    while (QLayoutItem* item = col->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        // For a nested layout the item and the layout are the same object, so only one of the two
        // deletes may run.
        if (QLayout* l = item->layout())
            delete l;
        else
            delete item;
    }
}

// Returns an empty string on success and the worded error on failure, so the caller needs no try
// block. The id and the counts are taken by value because they must outlast the wait.
QCoro::Task<QString> smsRecordDelivery(
    QString broadcastId, SmsDelivery d, QString (*wording)(const std::exception_ptr&))
{
    Json done = Json::object();
    done["status"] = smsFinalStatus(d).toStdString();
    done["sent_count"] = d.sent;
    done["failed_count"] = d.failed;
    done["sent_at"] = smsLocalStamp().toStdString();
    try {
        co_await finishSmsBroadcast(broadcastId, std::move(done));
    } catch (...) {
        co_return wording(std::current_exception());
    }
    co_return QString();
}

} // namespace app
