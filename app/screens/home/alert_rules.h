#pragma once

// The alerts inbox's rules: how each alert type is drawn and where it leads, what a
// tapped alert opens, and its age and heading texts.

#include "app/utils/json.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace app {

struct AlertDestination {
    QString label;
    QString screen; // registered class name
};

struct AlertStyle {
    QString icon;
    QColor color;
    std::optional<AlertDestination> destination;
};
// The icon, colour and destination of an alert type; unknown types (and null) get a
// bell without destination.
AlertStyle alertStyleOf(const QString& type);

// Unread when `is_read` is false, null or missing.
bool alertIsUnread(const Json& alert);
// The ids (as text) of the unread alerts, in order.
QStringList alertUnreadIds(const Rows& alerts);
// The alerts the list shows: all in history mode, otherwise the unread ones.
Rows alertVisible(const Rows& alerts, bool history);

// What a tap on an alert opens.
enum class AlertOpen { ReceiptReview, SettlementPreview, Detail };
AlertOpen alertOpenTarget(const Json& alert);
// Whether the card offers "Tap to review photo".
bool alertHasPhoto(const Json& alert);

// "5m ago", "3h ago" or "2d ago" (untranslated); empty when the text is not a moment.
QString alertTimeAgo(const Json& createdAt, const QDateTime& now);
// "Void Unsigned" for void_unsigned; "Notification" (translated) for an empty type.
QString alertTypeLabel(const QString& type);

} // namespace app
