#pragma once

// Where a branch records stock it threw away: one entry at a time (item, quantity,
// unit, cost, category, reason, an optional photo) above the latest entries of the
// chosen branch and their total cost.

#include "app/utils/json.h"
#include "app/utils/media_type.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <variant>

#include <qcorotask.h>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace app {

// --- the waste rules, callable without a widget

QStringList wasteUnits(); // kg, g, L, pcs, portions
QStringList wasteCategories(); // Food, Beverage, Packaging, Other

// The photo's object name: "waste_", the epoch milliseconds, "." and the extension of
// what the bytes hold.
QString wasteObjectName(qint64 epochMs, const SniffedType& type);

struct WasteForm {
    std::optional<QString> branchId;
    QString itemName;
    QString quantity;
    QString unit = QStringLiteral("kg");
    QString cost;
    QString category = QStringLiteral("Food");
    QString reason;
};
// Why a form cannot be saved, and in which colour the refusal shows.
struct WasteRefusal {
    QString message;
    bool missingInput = false; // amber: a choice is missing; else red
};
// The row to insert, dated `businessDay`, or the refusal. The quantity must read in full
// as a number above 0 ("1,250", "12,5", "abc", 0 and -2 are refused); the cost is 0 when
// empty and is refused when it does not read as a number of at least 0.
std::variant<WasteRefusal, Json> wasteRow(const WasteForm& form, const QString& businessDay);
// The sum of `cost` over the entries, a missing cost 0.
double wasteTotalCost(const Rows& entries);
// "2 kg · Food · Downtown"
QString wasteEntryLine(const Json& entry);

class WasteLogScreen : public QWidget {
    Q_OBJECT
public:
    explicit WasteLogScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    bool saving() const { return _saving; }
    const Rows& entries() const { return _entries; }
    const Rows& branches() const { return _branches; }
    const std::optional<QString>& branchFilter() const { return _branch; }
    double _totalCost() const { return wasteTotalCost(_entries); }
    bool hasPhoto() const { return _photo.has_value(); }
    const QString& photoName() const { return _photoName; }

    // The form as typed.
    WasteForm form() const;
    void setForm(const WasteForm& form);
    void setBranch(const std::optional<QString>& branchId);
    void setPendingPhoto(QByteArray bytes, QString name);
    void removePhoto();

    QCoro::Task<> _load();
    void _pickPhoto();
    QCoro::Task<> _save();

signals:
    void loaded();
    // After every save attempt; the snack's text.
    void saveDone(const QString& message);

private:
    void rebuild();
    QWidget* _formCard();
    QWidget* _entryCard(const Json& entry);
    void say(const QString& message, const QColor& color);

    bool _loading = true;
    bool _saving = false;
    bool _filterFixed = false;
    std::optional<QString> _branch;
    Rows _entries;
    // How many rows of the last read were not rows and are not shown.
    int _unreadRows = 0;
    Rows _branches;
    WasteForm _form;
    std::optional<QByteArray> _photo;
    QString _photoName;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
