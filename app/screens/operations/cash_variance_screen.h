#pragma once

// End-of-day till counts: the cash the system expects against the cash counted, per
// branch and day, each count its own record; a shortage beyond EGP 500 raises a finance
// alert. Shows the chosen branch's latest records and their signed total.

#include "app/utils/json.h"

#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include <qcorotask.h>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace app {

class NumberField;

// --- rules, callable without a widget

// True when the count is more than EGP 500 short (exactly -500 is not).
bool cashVarianceIsShortage(double variance);
// "Cash shortage 2026-03-07 — Marina: EGP -650 (expected 900, counted 250)".
QString cashVarianceAlertMessage(
    const QString& date, const QString& branchName, double expected, double actual);
// The signed sum of the records' variances (missing counts 0).
double cashVarianceTotal(const Rows& records);
// The record card's figure: "+EGP 40" when over or even, "EGP -650" when short.
QString cashVarianceFigure(double variance);
// A stored amount as its plain number text (0 when missing): 900, 18650.5.
QString cashVarianceStored(const Json& row, std::string_view column);

class CashVarianceScreen : public QWidget {
    Q_OBJECT
public:
    explicit CashVarianceScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    bool saving() const { return _saving; }
    const Rows& records() const { return _records; }
    const Rows& branches() const { return _branches; }
    const std::optional<QString>& branch() const { return _branch; }
    QDate date() const { return _date; }
    QLineEdit* expectedField() const;
    QLineEdit* actualField() const;
    NumberField* expectedBox() const { return _expected; }
    NumberField* actualBox() const { return _actual; }
    QPlainTextEdit* notesField() const { return _notes; }
    double _totalVariance() const { return cashVarianceTotal(_records); }

    QCoro::Task<> _load();
    QCoro::Task<> _save();
    void _setDate(QDate day);
    // The form's drop-down (no reload) and the list's (reloads).
    void _chooseBranch(const QString& id, bool reload);

signals:
    void loaded();
    void saved();

private:
    void rebuild();
    void _pickDate();
    QString _branchName(const QString& id) const;
    QComboBox* _branchBox(QWidget* parent, bool compact, bool reload);
    QWidget* _record(const Json& row, QWidget* parent);

    // The failure of the last load: shown in place of the form and the records.
    QString _failure;
    bool _loading = true;
    bool _saving = false;
    Rows _records;
    Rows _branches;
    std::optional<QString> _branch;
    QDate _date;
    quint64 _generation = 0;
    NumberField* _expected = nullptr;
    NumberField* _actual = nullptr;
    QPlainTextEdit* _notes = nullptr;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
    QWidget* _form = nullptr; // the form's fields live here across rebuilds
};

} // namespace app
