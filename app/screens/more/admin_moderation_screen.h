#pragma once

// Head office's review of products proposed for the catalogue: the pending
// submissions of global_products with the automatic AI check's verdict, each approved
// ("verified") or rejected at a tap. A decision changes only a row that is still
// pending, and a decision in flight blocks a second tap.

#include "app/utils/json.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// The line under a decision that changed no row: the submission was decided elsewhere.
QString moderationNoRowText();
// The weight chip: weight, a space, unit (each empty when missing).
QString moderationWeightText(const Json& row);

class AdminModerationScreen : public QWidget {
    Q_OBJECT
public:
    explicit AdminModerationScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& submissions() const { return _rows; }
    bool deciding(const QString& id) const { return _inFlight.contains(id); }

    QCoro::Task<> _load();
    QCoro::Task<> _approve(QString id);
    QCoro::Task<> _reject(QString id);

signals:
    void loaded();
    void decided(bool ok);

private:
    QCoro::Task<> _decide(QString id, QString status);
    void _err(const QString& message);
    void rebuild();
    QWidget* _card(const Json& row);

    bool _loading = true;
    Rows _rows;
    QSet<QString> _inFlight;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QWidget* _top = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
