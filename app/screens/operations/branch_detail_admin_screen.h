#pragma once

// One branch's contacts and its management staff with today's presence: the branch's
// and the staff's numbers are dialled from here, the location opens a web map search,
// and the name, location and two phone numbers are edited through the edit approvals
// (an owner or gm saves at once, anyone else files the edit for their approval).

#include "app/utils/json.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

#include <qcorotask.h>

class QVBoxLayout;

namespace platform::ui {
class BottomSheet;
}

namespace app {

class BranchDetailAdminScreen : public QWidget {
    Q_OBJECT
public:
    // `name` is the title and the label of a queued edit; it stays while the screen is open.
    BranchDetailAdminScreen(QString branchId, QString name, QWidget* parent = nullptr);

    // The editable columns with their labels, in the sheet's order.
    static const std::vector<std::pair<QString, QString>>& editableFields();
    // The telephone link of a typed number: white space removed; an empty link when no
    // digit is left.
    static QUrl callUrl(const QString& number);
    // The updated record of the sheet's texts, each trimmed.
    static Json updatedRecord(const Json& typed);
    // Why the updated record may not be saved (empty when it may): a branch keeps a name.
    static QString refusal(const Json& updated);

    bool loading() const { return _loading; }
    bool saving() const { return _saving; }
    const Json& record() const { return _record; }
    const Rows& members() const { return _members; }
    QString branchId() const { return _branchId; }

    QCoro::Task<> _load();
    void _call(const QString& number);
    void _openMap(const QString& query);
    platform::ui::BottomSheet* _editBranch();
    // Submits the sheet's values: the answer of the edit approvals, or none when the
    // values were refused or the submit failed (the sheet then stays open as typed).
    QCoro::Task<bool> _save(Json current, bool applyAtOnce, Json typed, QPointer<QWidget> sheet);

signals:
    void loaded();
    void saved();

private:
    void rebuild();
    QWidget* _card(const QString& title, const QList<QWidget*>& rows);
    QWidget* _tapRow(int icon, const QString& label, const QString& value, std::function<void()> onTap,
        const QString& objectName);
    QWidget* _teamRow(const Json& member);

    QString _branchId;
    QString _name;
    bool _loading = true;
    bool _saving = false;
    Json _record = Json::object();
    Rows _members;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
