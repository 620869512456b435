#pragma once

// The employees dashboard's paper-file checklist: for each employee the ten papers of
// their file, ticked by hand as they come in. The ticks stay on this device, in the
// local preferences under "docs_" + the employee id, as a JSON array of ten booleans.

#include "app/domain/hr/employee_model.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <array>
#include <optional>

class QVBoxLayout;

namespace platform {
class PreferenceStore;
}

namespace app {

using DocTicks = std::array<bool, 10>;

// The ten papers, in stored order.
const QStringList& kDocumentChecklistItems();
// "docs_" + the employee id.
QString documentChecklistKey(const EmpModel& e);
// The stored text read back: ten flags. A text that is not a JSON array gives ten false
// flags; an array of other length or with non-boolean values is read position by
// position (missing or non-boolean positions false).
DocTicks documentChecklistDecode(const std::optional<QString>& stored);
// The JSON text stored: "[true,false,...]" without spaces.
QString documentChecklistEncode(const DocTicks& ticks);
int documentChecklistDone(const DocTicks& ticks);
// The employees shown for a search: lower-case clean name or role contains it, by clean name.
QList<EmpModel> documentChecklistFiltered(const QList<EmpModel>& employees, const QString& search);

class DocumentsTab : public QWidget {
    Q_OBJECT
public:
    explicit DocumentsTab(QList<EmpModel> employees, QWidget* parent = nullptr);

    void _load();
    DocTicks _dc(const EmpModel& e) const;
    void _tog(const EmpModel& e, int index, bool on);
    void setSearch(const QString& s);
    void select(const std::optional<EmpModel>& e);
    const std::optional<EmpModel>& selected() const { return _selected; }

private:
    void rebuild();
    QWidget* _listView();
    QWidget* _cl();

    QList<EmpModel> _employees;
    QString _search;
    std::optional<EmpModel> _selected;
    QHash<QString, DocTicks> _ticks;
    platform::PreferenceStore* _store = nullptr;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
