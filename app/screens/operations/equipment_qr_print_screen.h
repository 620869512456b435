#pragma once

// Prints the QR stickers of many assets at once: filter the register by branch, brand,
// category and name, tick assets (the ticks survive filter changes) and print.

#include "app/utils/json.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;
class QPushButton;

namespace app {

struct EquipmentQrFilter {
    QString branch = QStringLiteral("All");
    QString brand = QStringLiteral("All");
    QString category = QStringLiteral("All");
    QString search;
};

// "All" and the distinct non-empty categories sorted by character code.
QStringList equipmentQrCategories(const Rows& rows);
// The rows that pass the filters, in loaded order.
Rows equipmentQrFiltered(const Rows& rows, const EquipmentQrFilter& filter);
// The loaded rows whose id is selected, in loaded order.
Rows equipmentQrSelected(const Rows& rows, const QSet<QString>& selection);

class EquipmentQrPrintScreen : public QWidget {
    Q_OBJECT
public:
    explicit EquipmentQrPrintScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    bool printing() const { return _printing; }
    const Rows& rows() const { return _rows; }
    const QSet<QString>& selection() const { return _selection; }
    EquipmentQrFilter& filter() { return _filter; }

    QCoro::Task<> _load();
    void _toggle(const QString& id);
    void _selectAllShown();
    void _clear();
    QCoro::Task<> _print();
    void refresh() { rebuild(); }

signals:
    void loaded();
    void printed();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void rebuild();
    void rebuildList();

    bool _loading = true;
    bool _printing = false;
    Rows _rows;
    Rows _branches;
    Rows _brands;
    EquipmentQrFilter _filter;
    QSet<QString> _selection;
    QVBoxLayout* _col = nullptr;
    QVBoxLayout* _list = nullptr;
    QWidget* _countLine = nullptr;
    QPushButton* _fab = nullptr;
};

} // namespace app
