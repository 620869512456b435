#pragma once

// Bulk-loads records from a CSV file into one of five tables: the user picks a data
// type and a file; the file is read, checked against the columns the type accepts and
// sent in batches, with a progress bar while it runs.

#include "app/screens/more/csv_import_rules.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include <qcorotask.h>

class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace app {

class ImportScreen : public QWidget {
    Q_OBJECT
public:
    explicit ImportScreen(QWidget* parent = nullptr);

    const ImportTarget* _type() const { return _selected.isEmpty() ? nullptr : importTargetById(_selected); }
    void select(const QString& id);
    bool busy() const { return _busy; }
    // True while the picked file is read (on a worker thread); rowsRead() counts its rows.
    bool reading() const { return _reading; }
    int rowsRead() const { return _rowsRead; }
    const QString& resultText() const { return _result; }
    bool resultIsError() const { return _resultIsError; }
    int storedRows() const { return _stored; }
    int totalRows() const { return _total; }
    QPushButton* importButton() const { return _importButton; }

    QCoro::Task<> _pickAndImport();

signals:
    void importDone();

private:
    void rebuild();
    void finish(const QString& text, bool error);
    void showProgress();

    QString _selected;
    bool _busy = false;
    QString _result;
    bool _resultIsError = false;
    int _stored = 0;
    int _total = 0;
    bool _reading = false;
    int _rowsRead = 0;

    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
    QPushButton* _importButton = nullptr;
    QPointer<QProgressBar> _progress;
};

} // namespace app
