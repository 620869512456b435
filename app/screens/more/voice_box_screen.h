#pragma once

// The staff voice box: the anonymous letters staff send through the Speak-Up form, for
// the owner and the general manager, filtered by category or unread, with a mark on
// letters from the same device; opening a letter marks it read. Its QR screen shows
// (and prints) one code per branch that opens the form tagged to that branch.

#include "app/utils/json.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <optional>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// --- rules

struct VoiceCategory {
    QString key;
    QString label;
    QColor color;
};
// The five categories in their order.
const QList<VoiceCategory>& voiceCategories();
// A letter's category: a missing one counts as "other"; a key outside the table shows
// as "other" (but keeps its own key for filtering).
QString voiceCategoryKey(const Json& row);
const VoiceCategory& voiceCategoryOf(const Json& row);
bool voiceUnread(const Json& row);
// The sender as shown: the stored name when it holds more than blanks, else "Anonymous".
QString voiceSender(const Json& row, bool* anonymous = nullptr);
// The device id without "-", its first six characters, upper-cased; empty without one.
QString voiceDeviceShort(const Json& row);
QHash<QString, int> voiceDeviceCounts(const Rows& letters);
int voiceSameDeviceCount(const Json& row, const QHash<QString, int>& counts);
int voiceUnreadCount(const Rows& letters);
Rows voiceFiltered(const Rows& letters, const QString& filter);
// The subtitle: "Anonymous letters", then " · N new" when N letters are unread.
QString voiceSubtitle(int unread);
// A letter's moment in the device's local time with the pattern given, in the display
// language; empty when missing or unreadable.
QString voiceFmtTime(const Json& row, const QString& pattern);
// The address a locker-room code carries: the configured https form address with the
// branch id as the query item "b"; an empty URL when the address is not https.
QUrl voiceUrl(const QString& formAddress, const QString& branchId);
// The configured Speak-Up form address (setting "pages/speak_up").
QString voiceFormAddress();
// The QR code of a text as a black-on-white image, `size` pixels square (null on failure).
QImage voiceQrImage(const QString& payload, int size);
// The printable sheet: one code per branch with its name, through the document kit.
QByteArray voiceQrSheet(const Rows& branches, const QString& formAddress);

// --- the letters

class VoiceBoxScreen : public QWidget {
    Q_OBJECT
public:
    explicit VoiceBoxScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& letters() const { return _letters; }
    const QString& filter() const { return _filter; }
    void setFilter(const QString& key);
    Rows _filtered() const;

    QCoro::Task<> _load();
    // Marks the letter read (at once on screen) and opens it in a sheet.
    QWidget* _openLetter(const QString& id);

signals:
    void loaded();

private:
    void rebuild();
    void rebuildBar();
    QWidget* _chips();
    QWidget* _letterCard(const Json& row);
    QWidget* _deviceRow(const Json& row, QWidget* parent);
    void _markRead(const QString& id);

    bool _allowed = false;
    bool _loading = true;
    Rows _letters;
    QString _filter = QStringLiteral("all");
    QHash<QString, int> _deviceCounts;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QWidget* _bar = nullptr;
    QWidget* _chipRow = nullptr;
    QWidget* _body = nullptr;
};

// --- the locker-room codes

class VoiceQrScreen : public QWidget {
    Q_OBJECT
public:
    explicit VoiceQrScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& branches() const { return _branches; }
    QCoro::Task<> _load();
    // Prints the sheet of codes; false when nothing could be printed.
    bool printSheet();

signals:
    void loaded();

private:
    void rebuild();

    bool _loading = true;
    Rows _branches;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
