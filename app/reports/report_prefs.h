#pragma once

// The two per-device report lists: the reports opened last ("rpt_recents", newest
// first, at most 6) and the starred ones ("rpt_favourites", in the order starred).
// They belong to the device, not to the signed-in user.

#include <QString>
#include <QStringList>

#include <qcorotask.h>

namespace app {

class ReportPrefs {
public:
    ReportPrefs() = delete;

    static inline const QString recentsKey = QStringLiteral("rpt_recents");
    static inline const QString favouritesKey = QStringLiteral("rpt_favourites");
    static constexpr int maxRecents = 6;

    // The stored lists; empty when the key is absent.
    static QCoro::Task<QStringList> recents();
    static QCoro::Task<QStringList> favourites();
    // Moves the id to the front of the recent list (once) and keeps the first 6.
    static QCoro::Task<> touch(QString id);
    // Stars or unstars the id; true when it is now a favourite.
    static QCoro::Task<bool> toggleFavourite(QString id);
};

} // namespace app
