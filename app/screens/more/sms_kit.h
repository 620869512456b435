#pragma once

// Pieces the SMS, broadcast and guest-broadcast screens share: the outlined field look,
// a caption above a control, the language chips and the scrolling page column.

#include <QString>
#include <QStringList>
#include <exception>
#include <functional>

#include <qcorotask.h>

class QLayout;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace app {

struct SmsDelivery;

// The outlined input look of the messaging screens (line edits, text boxes, drop-downs),
// in the installed theme.
void smsFieldLook(QWidget* field);
// The full-width send button: filled with the accent colour, faded while disabled.
class QPushButton* smsSendButton(const QString& label, int height, QWidget* parent);
// A caption in bold above a control.
QWidget* smsCaption(const QString& text, QWidget* parent);
// A pill choice, filled with the accent colour when selected; `onTap` runs queued, so
// the chip's row may be rebuilt from it.
QWidget* smsChip(const QString& label, bool selected, std::function<void()> onTap, QWidget* parent);
// A row of language chips, one per (code, label); the chip of `current` is filled.
// `onPick` gets the code of a tapped chip (queued, so the row may be rebuilt).
QWidget* smsLanguageChips(const QList<QPair<QString, QString>>& choices, const QString& current,
    std::function<void(const QString&)> onPick, QWidget* parent);
// Puts fresh language chips (see smsLanguageChips) into `holder`'s row, in place of
// what the row held.
void smsRefillLanguageRow(QWidget* holder, const QList<QPair<QString, QString>>& choices,
    const QString& current, std::function<void(const QString&)> onPick);
// A frameless scroll area holding one column (margins 16/16/16/`bottom`).
QScrollArea* smsScrollColumn(QWidget* parent, int bottom, int spacing, QVBoxLayout** col);
// Deletes every item of a layout (its widgets on the next turn).
void smsClearLayout(QLayout* col);

// Closes the broadcast `broadcastId` with what `d` delivered: its final status, the sent
// and failed counts and the local time. The record is finished even when the screen has
// closed meanwhile. Answers the failure as `wording` puts it when the record could not be
// written, else an empty text.
QCoro::Task<QString> smsRecordDelivery(
    QString broadcastId, SmsDelivery d, QString (*wording)(const std::exception_ptr&));

} // namespace app
