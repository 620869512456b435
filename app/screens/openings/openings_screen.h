#pragma once

// The tenant's job openings, open and filled: a new opening posted in a dialog, an open
// one marked filled.

#include "app/utils/json.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcorotask.h>

class QPushButton;
class QVBoxLayout;

namespace platform::ui {
class ModalDialog;
}

namespace app {

// The number of openings still open ("active").
int openingsActiveCount(const Rows& rows);
// The card line under the title: the branch (embedded name, else as typed) and the kind.
QString openingsLine(const Json& row);

class OpeningsScreen : public QWidget {
    Q_OBJECT
public:
    explicit OpeningsScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }

    QCoro::Task<> _load();
    // Marks an open opening filled; false when it failed or was no longer open.
    QCoro::Task<bool> _fill(QString id);
    platform::ui::ModalDialog* _add();
    // Posts an opening; true when stored. A title of blanks is refused.
    QCoro::Task<bool> _post(QString title, QString branch, bool urgent);

signals:
    void loaded();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void rebuild();
    QWidget* _card(const Json& row);

    bool _loading = true;
    bool _writing = false;
    Rows _rows;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QPushButton* _fab = nullptr;
};

} // namespace app
