/*
 * Keeps the recent and the starred report ids as string lists in the preference store; each change
 * reads the stored list, edits that copy and writes it back without suspending in between.
 */
#include "app/reports/report_prefs.h"

#include "platform/prefs/preference_store.h"

namespace app {

namespace {

QStringList storedReportList(const QString& key)
{
    return platform::prefs().getStringList(key).value_or(QStringList {});
}

} // namespace

QCoro::Task<QStringList> ReportPrefs::recents()
{
    co_return storedReportList(recentsKey);
}

QCoro::Task<QStringList> ReportPrefs::favourites()
{
    co_return storedReportList(favouritesKey);
}

QCoro::Task<> ReportPrefs::touch(QString id)
{
    QStringList list = storedReportList(recentsKey);
    // Without this, reopening B in [A, B, C] would give [B, A, B, C] instead of [B, A, C].
    list.removeOne(id);
    list.prepend(id);
    platform::prefs().setStringList(recentsKey, list.mid(0, maxRecents));
    co_return;
}

QCoro::Task<bool> ReportPrefs::toggleFavourite(QString id)
{
    QStringList list = storedReportList(favouritesKey);
    const bool starred = !list.contains(id);
    if (starred)
        list.append(id);
    else
        list.removeOne(id);
    platform::prefs().setStringList(favouritesKey, list);
    co_return starred;
}

} // namespace app
