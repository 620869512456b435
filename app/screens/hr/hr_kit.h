#pragma once

// The frame of the HR registers (misconduct, separations, contracts, e-signatures,
// holidays, overtime, performance): one column rebuilt from the state, the refresh
// action, the read of the register, and the writes of their forms with their failure
// snack bars.

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <vector>

#include <qcorotask.h>

class QComboBox;
class QDialog;
class QHBoxLayout;
class QPushButton;
class QTabBar;
class QLineEdit;
class QVBoxLayout;

namespace platform::ui {
class BottomSheet;
class TextBlock;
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
    virtual QCoro::Task<LoadOutcome> _load() = 0;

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
    QCoro::Task<LoadOutcome> loadRows(std::function<QCoro::Task<Rows>()> read, QString failure,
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
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
};

// The rows of a register shown by the chip `filter`: every row for "All", else those whose
// status is the chip's word in lower case.
Rows hrRowsByStatus(const Rows& rows, const QString& filter);
// A click on the chip `chip` shows `screen` by `filter`, once the click is over (the chip
// is rebuilt with the screen).
void hrFilterOnClick(QPushButton* chip, HrRegisterScreen* screen, const QString& filter);

// The flush column of the screen, named `name`, whose refresh action runs `refresh`.
QVBoxLayout* hrScreenColumn(QWidget* screen, const QString& name, std::function<void()> refresh);

// The tab bar of a screen rebuilt with its tab: set at `current`; a tap runs `show` with
// the tab once the tap is over (the bar goes with the rebuild), while the screen is there.
void hrTabsOnTap(QTabBar* tabs, QWidget* screen, int current, std::function<void(int)> show);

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

// The looks the HR screens share, each a shared flat look; colours are theme words.
// A block (a rule, a dot, a bar) filled with `fill`, `radius` corners (0: square).
void hrFillLook(QWidget* w, const QColor& fill, int radius = 0);
// A band or a box filled by its own name only (its children keep their looks): the
// widget's object name must be set first.
void hrBandLook(QWidget* w, const QColor& fill, int radius = 0);
// The same with an outline of `edge`, `width` pixels wide.
void hrFramedLook(QWidget* w, const QColor& fill, const QColor& edge, int radius, int width = 1);
// A filled button: white text on `fill`, no border, `radius` corners, `extra` its own
// declarations; turned off, it takes `disabledFill` (none: Qt's own drawing).
void hrFilledButtonLook(
    QWidget* b, const QColor& fill, int radius, const QString& extra, const QColor& disabledFill = QColor());
// A borderless rounded button or pill: `ink` text on `ground`, `radius` corners, `extra`
// its own declarations (padding, heights, weight).
void hrPillButtonLook(QWidget* b, const QColor& ground, const QColor& ink, int radius, const QString& extra);
// The choice chip of a filter strip: white on the accent when `on`, else `offInk` on
// `offGround`.
void hrChoiceChipLook(
    QWidget* chip, bool on, const QColor& offGround, const QColor& offInk, int radius, const QString& extra);
// A label pill: `ink` text on `ground`, `radius` corners, `padding` (CSS), then `extra`.
void hrLabelPillLook(QWidget* l, const QColor& ink, const QColor& ground, int radius, const QString& padding,
    const QString& extra);
// A link-like text in `ink` at `weight` (600, 700).
void hrLinkLook(QWidget* w, const QColor& ink, int weight);
// A borderless text button in bold `ink`, `extra` its own declarations.
void hrTextButtonLook(QWidget* b, const QColor& ink, const QString& extra = {});
// Text (or a rule's line) in `ink`.
void hrInkLook(QWidget* w, const QColor& ink);
// The round initial of a person: `ink` on `ground`, `radius` the half of its side, bold,
// at `fontPx` pixels when given.
void hrInitialLook(QWidget* w, const QColor& ground, const QColor& ink, int radius, int fontPx = 0);
// A rounded button with an outline: `ink` text on `ground` inside `edge`.
void hrOutlinedButtonLook(QWidget* b, const QColor& ground, const QColor& ink, const QColor& edge, int radius,
    const QString& extra);
// A checkable chip: `ink` on `ground` (inside `edge` when valid); checked, white on the
// accent without an outline.
void hrCheckChipLook(QWidget* b, const QColor& ground, const QColor& ink, const QColor& edge, int radius,
    const QString& extra);
// A progress bar: `chunk` on `track`, both rounded by `radius`, no border.
void hrProgressLook(QWidget* bar, const QColor& track, const QColor& chunk, int radius);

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
// The `onSearch` of a screen that shows its list by its setSearch.
template <class Screen> std::function<void(const QString&)> hrSearchSetter(QPointer<Screen> self)
{
    return [self](const QString& s) {
        if (self)
            self->setSearch(s);
    };
}

// A write from the bottom sheet `sheet` of `screen` with `*busy` (a flag of the screen) held
// while `write` runs. Written: the flag drops, the sheet closes and `then` runs (true). Not
// written: the flag drops and the failure is said on the sheet, or on the screen when
// `orScreen` and the sheet is gone: as `refusal` words it when it names one (not empty),
// else as `failure` + why. Once the screen is gone nothing more is touched.
using HrRefusal = std::function<QString(const std::exception_ptr&)>;
QCoro::Task<bool> hrSheetWrite(QWidget* screen, bool* busy, QPointer<platform::ui::BottomSheet> sheet,
    std::function<QCoro::Task<>()> write, std::function<QCoro::Task<>()> then, QString failure, bool orScreen,
    HrRefusal refusal = {});
// A `then` for hrSheetWrite: the screen is read again, without waiting for the read.
template <class Screen> std::function<QCoro::Task<>()> hrRereadLater(QPointer<Screen> self)
{
    return [self]() -> QCoro::Task<> {
        if (self)
            self->_load();
        co_return;
    };
}

// A case card about the employee of a row (its "employees" object): the card's column and
// its first line, the name (15 px, bold) taking the width, where the screen adds its badge.
struct HrCaseCard {
    Json employee;
    QString role; // translated; empty without an employee
    QWidget* body = nullptr;
    QVBoxLayout* col = nullptr;
    QHBoxLayout* head = nullptr;
    platform::ui::TextBlock* name = nullptr;
};
HrCaseCard hrCaseCard(const Json& row);

// The decision buttons of a pending case, side by side `spacing` apart at the foot of its
// card; off while the screen is `busy`. A click runs `decide` with its button's status.
struct HrDecision {
    QString label;
    QColor color;
    bool filled = false;
    QString name;
    QString status;
};
void hrDecisionRow(QVBoxLayout* col, QWidget* body, int spacing, bool busy,
    const std::vector<HrDecision>& decisions, std::function<void(const QString&)> decide);

// A register of cases about employees, read with the active staff for its entry form.
class HrCaseScreen : public HrRegisterScreen {
    Q_OBJECT
public:
    const Rows& employees() const { return _employees; }

protected:
    using HrRegisterScreen::HrRegisterScreen;
    // loadRows of `table` (casesLoad) with the active staff into _employees.
    QCoro::Task<LoadOutcome> loadCases(QString table, QString columns, QString orderColumn, QString failure);
    // A decision on a case with the screen busy (its buttons off until it is done): `decide`
    // answers whether it was written; not written, someone decided first (`already` is
    // said). Then the register is read again. A failure is said as `failure` + why.
    QCoro::Task<bool> decideCase(std::function<QCoro::Task<bool>()> decide, QString already, QString failure);

    bool _busy = false;
    Rows _employees;
};

} // namespace app
