#pragma once

// The frame of the HR registers (misconduct, separations, contracts, e-signatures,
// holidays, overtime, performance): one column rebuilt from the state, the refresh
// action, the read of the register, and the writes of their forms with their failure
// snack bars.

#include "app/utils/json.h"

#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>

#include <qcorotask.h>

class QColor;
class QComboBox;
class QDialog;
class QPushButton;
class QLineEdit;
class QVBoxLayout;

namespace platform::ui {
class BottomSheet;
}

namespace app {

class HrRegisterScreen : public QWidget {
    Q_OBJECT
public:
    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }
    // The chip the register is shown by ("All" for every row).
    const QString& filter() const { return _filter; }
    void setFilter(const QString& f);
    virtual QCoro::Task<> _load() = 0;

signals:
    void loaded();

protected:
    // Names the screen and lays its column; the refresh action calls refresh().
    HrRegisterScreen(const QString& name, QWidget* parent);
    virtual void refresh() { _load(); }
    virtual void rebuild() = 0;

    // How a failure is put into words for a snack bar (none: friendlyError).
    using Wording = QString (*)(const std::exception_ptr&);

    // Reads the register into _rows with `read` (and `also` run beside it while the read
    // is the newest); a failure is said as `failure` + why. Either way the screen is
    // rebuilt and `loaded` told; an older read overtaken by a newer one is dropped.
    QCoro::Task<> loadRows(std::function<QCoro::Task<Rows>()> read, QString failure,
        std::function<void()> also = {}, Wording words = nullptr);
    // Adds `row` to `table` for the form `form` (a sheet or a dialog) with `*busy` held
    // while it is written. Added, `close` runs and the register is read again (true); not
    // added, `failure` + why is said on the form, or on the screen when `orScreen` and the
    // form is gone.
    QCoro::Task<bool> addRow(QString table, Json row, QPointer<QWidget> form, std::function<void()> close,
        bool* busy, QString failure, bool orScreen);
    // addRow for a bottom sheet, which closes once the row is in.
    QCoro::Task<bool> addFromSheet(QString table, Json row, QPointer<platform::ui::BottomSheet> sheet,
        bool* busy, QString failure, bool orScreen);
    // Removes the row `id` of `table` and reads the register again; a failure is said as
    // `failure` + why.
    QCoro::Task<bool> removeRow(QString table, QString id, QString failure);

    bool _loading = true;
    QString _filter = QStringLiteral("All");
    Rows _rows;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
};

// The rows of a register shown by the chip `filter`: every row for "All", else those whose
// status is the chip's word in lower case.
Rows hrRowsByStatus(const Rows& rows, const QString& filter);
// A click on the chip `chip` shows `screen` by `filter`, once the click is over (the chip
// is rebuilt with the screen).
void hrFilterOnClick(QPushButton* chip, HrRegisterScreen* screen, const QString& filter);

// The flush column of a screen whose top bar is laid again with its state, and at its
// top the slot the bar goes in (put in `*barSlot`).
QVBoxLayout* hrBarFrame(QWidget* screen, QVBoxLayout** barSlot);
// Under such a frame, the body that takes the rest of the height; its flush column.
QVBoxLayout* hrFrameBody(QWidget* screen, QVBoxLayout* outer);

// The foot of an entry dialog under its column `col`: Cancel (closes it) and the accent
// Save, which is returned for the form to connect.
QPushButton* hrDialogSaveRow(QDialog* dialog, QVBoxLayout* col);
// The active staff (id, name) by name, for an entry form's picker.
QCoro::Task<Rows> hrActiveStaffNames();

// A register's list: its column (16 px sides, rows `spacing` apart) on a new page put in
// `*host`.
QVBoxLayout* hrListColumn(QWidget** host, int spacing);
// A case card's column (lines 4 px apart) on a new body put in `*body`.
QVBoxLayout* hrCardColumn(QWidget** body);

// The rounded fill of a tile, a badge box or a summary bar (10 px corners).
void hrRoundedFill(QWidget* w, const QColor& fill);

// The head of a case's entry sheet (`name`, titled `title`): the employee picker (with
// each one's role when `withRole`) and the type drop-down of `types`, under which the
// screen adds the rest of its form.
struct HrCaseSheet {
    platform::ui::BottomSheet* sheet = nullptr;
    QVBoxLayout* col = nullptr;
    QWidget* body = nullptr;
    QComboBox* picker = nullptr;
    QComboBox* type = nullptr;
};
HrCaseSheet hrCaseSheet(QWidget* screen, const QString& name, const QString& title, const Rows& employees,
    bool withRole, const QStringList& types);

// Under a searchable list's top bar: the search field (`hint`, holding `text`) on its bar,
// `top` below the bar's top edge; typing calls `onSearch`. Then, unless `loading` (the
// wheel), the list's scroll: its column, rows `spacing` apart, is returned and its page
// put in `*host`; loading returns none.
QVBoxLayout* hrSearchList(QVBoxLayout* col, QWidget* screen, const QString& text, const QString& hint, int top,
    int spacing, bool loading, std::function<void(const QString&)> onSearch, QWidget** host);

// A register of cases about employees, read with the active staff for its entry form.
class HrCaseScreen : public HrRegisterScreen {
    Q_OBJECT
public:
    const Rows& employees() const { return _employees; }

protected:
    using HrRegisterScreen::HrRegisterScreen;
    // loadRows of `table` (casesLoad) with the active staff into _employees.
    QCoro::Task<> loadCases(QString table, QString columns, QString orderColumn, QString failure);
    // A decision on a case with the screen busy (its buttons off until it is done): `decide`
    // answers whether it was written; not written, someone decided first (`already` is
    // said). Then the register is read again. A failure is said as `failure` + why.
    QCoro::Task<bool> decideCase(std::function<QCoro::Task<bool>()> decide, QString already, QString failure);

    bool _busy = false;
    Rows _employees;
};

} // namespace app
