#pragma once

// The frame the medical registers (policies, staff and family enrollment) are built on:
// the top bar, the column the card list is laid in, the add button with the refresh
// action, the list's loading and empty states, the card round a record, the date
// question, and the write and removal steps with their failure snack bars.

#include "app/utils/json.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcorotask.h>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace platform::ui {
class BottomSheet;
}

namespace app {

class AppCard;

class MedicalListScreen : public QWidget {
    Q_OBJECT
public:
    bool loading() const { return _loading; }

signals:
    void loaded();
    void saved(bool ok);
    void deleted(bool ok);

protected:
    // Names the screen and puts up its top bar; the screen may add what stands above
    // its list into _outer, then calls addList.
    MedicalListScreen(const QString& name, const QString& title, const QString& subtitle, QWidget* parent);
    // The column the list is built in (_col) and the add button over it; `refresh` is
    // the screen's refresh action.
    void addList(std::function<void()> add, std::function<void()> refresh);
    void resizeEvent(QResizeEvent* e) override;

    // Clears the list and shows the loading wheel, `empty` when there are no rows, or a
    // card per row in a scroll column.
    void showCards(const Rows& rows, const QString& empty, const std::function<QWidget*(const Json&)>& card);
    // The sheet's write: `write` runs with the save button busy and answers an empty text
    // when it is done (else why not). Done, the sheet closes and `reload` runs; not done,
    // the button comes back and `failure` + why is said. `saved` tells the outcome.
    QCoro::Task<> saveFromSheet(QPointer<platform::ui::BottomSheet> sheet, QPointer<QPushButton> button,
        std::function<QCoro::Task<QString>()> write, QString failure, std::function<void()> reload);
    // The end of a record's card: its text column `texts` across `line`, then the delete
    // button that runs `onDelete` with the row's id while the screen stands.
    void addTextsAndDelete(QHBoxLayout* line, QVBoxLayout* texts, QWidget* inner, const Json& row,
        std::function<void(QString)> onDelete);
    // Ends a sheet's form and opens the sheet: the save button at the foot of `col` runs
    // `onSave` with the sheet and the button while the screen, the sheet and the enabled
    // button stand.
    void openWithSave(platform::ui::BottomSheet* sheet, QVBoxLayout* col,
        std::function<void(QPointer<platform::ui::BottomSheet>, QPointer<QPushButton>)> onSave);
    // saveFromSheet for a sheet that adds the row `row` to `table`; nothing is done while
    // the form holds no row yet.
    QCoro::Task<> insertFromSheet(QPointer<platform::ui::BottomSheet> sheet, QPointer<QPushButton> button,
        QString table, std::optional<Json> row, QString failure, std::function<void()> reload);
    // Asks `question`, then removes the row `id` of `table`; `reload` runs when it went,
    // `failure` + why is said when it did not, and `deleted` tells which. False when the
    // question was declined or the removal failed.
    QCoro::Task<bool> removeAfterQuestion(
        QString question, QString table, QString id, QString failure, std::function<void()> reload);

    bool _loading = true;
    quint64 _generation = 0;
    QVBoxLayout* _outer = nullptr;
    QVBoxLayout* _col = nullptr;
    QPushButton* _fab = nullptr;
};

// The card round a record's content.
AppCard* medicalCard(QWidget* inner, const QString& name);
// The date question of the medical sheets, in the screen's language.
std::optional<QDate> medicalPickDate(
    QWidget* parent, const QDate& initial, const QDate& first, const QDate& last, const QString& title);
// The policies to pick from in an enrollment sheet: id and name, at most 50, by name.
QCoro::Task<Rows> medicalPolicyChoices();

} // namespace app
