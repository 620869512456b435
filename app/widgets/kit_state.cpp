/*
 * Holds the session values that components read and announces changes through changed(). Language
 * and help mode emit only on a real change, while the other value setters emit on each call.
 * Translation, page help and the follow-up to a branch choice go through bound functions; with
 * none bound, the lookups give the English text or an empty string. The row reader stands apart
 * and touches no KitState.
 */
#include "app/widgets/kit_state.h"

#include <QFile>
#include <QTextStream>

namespace app {

KitState& KitState::app()
{
    // Built on the first call; core() has its own static, so a language set on one leaves the
    // other as it was.
    static KitState s;
    return s;
}

KitState& KitState::core()
{
    static KitState s;
    return s;
}

void KitState::setLanguage(const QString& language)
{
    if (language == _language)
        return;
    _language = language;
    emit changed();
}

void KitState::setHelpMode(bool on)
{
    if (on == _helpMode)
        return;
    _helpMode = on;
    emit changed();
}

QString KitState::tr(const QString& english) const
{
    if (!arabic() || !_translator)
        return english;
    const QString t = _translator(english, true);
    return t.isEmpty() ? english : t;
}

QString KitState::pageInfo(const QString& title, bool arabic) const
{
    return _pageHelp ? _pageHelp(title, arabic) : QString();
}

void KitState::setTranslator(Translator t)
{
    _translator = std::move(t);
    emit changed();
}

void KitState::setPageHelp(PageHelp h)
{
    _pageHelp = std::move(h);
    emit changed();
}

void KitState::setBranches(Rows branches, QStringList allowedIds)
{
    _branches = std::move(branches);
    _allowedBranchIds = std::move(allowedIds);
    emit changed();
}

void KitState::selectBranch(const QString& id, const QString& name)
{
    _selectedBranchId = id;
    _selectedBranchName = name;
    // The hook runs once the fields are set but before changed(), so it can already read the new
    // choice from this object.
    if (_onSelectBranch)
        _onSelectBranch(id, name);
    emit changed();
}

void KitState::setOnSelectBranch(std::function<void(const QString&, const QString&)> hook)
{
    _onSelectBranch = std::move(hook);
}

void KitState::setTenantId(const QString& id)
{
    _tenantId = id;
    emit changed();
}

void KitState::setDemoMode(bool on)
{
    _demo = on;
    emit changed();
}

void KitState::reset()
{
    // These values repeat the initialisers in the header, so a default has to change in both
    // places.
    _language = QStringLiteral("en");
    _helpMode = true;
    _translator = {};
    _pageHelp = {};
    _selectedBranchId.clear();
    _selectedBranchName = QStringLiteral("All Branches");
    _branches.clear();
    _allowedBranchIds.clear();
    _onSelectBranch = {};
    _tenantId = QStringLiteral("00000000-0000-0000-0000-000000000001");
    _demo = false;
    emit changed();
}

QHash<QString, QString> readTranslationRows(const QString& path)
{
    QHash<QString, QString> rows;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return rows;
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        // A line with no tab (-1) or an empty key (0) is dropped. Only the first tab splits, and a
        // repeated key keeps its last row.
        if (tab > 0)
            rows.insert(line.left(tab), line.mid(tab + 1));
    }
    return rows;
}

} // namespace app
