#pragma once

// The launcher of the printable documents other subsystems write: an employee's profile
// sheet, the monthly payroll register, the attendance summary and a maintenance order.
// Each card asks for the one input its document needs and hands it to the owning
// subsystem's writer through app/services/document_writers.h; a card whose writer is not
// built yet is disabled and says "Not available yet".

#include "app/utils/json.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

#include <qcorotask.h>

namespace app {

class _ExportCard : public QWidget {
    Q_OBJECT
public:
    _ExportCard(QString icon, QColor accent, QString title, QString subtitle, std::function<void()> onTap,
        QWidget* parent = nullptr);
    bool available() const { return bool(_onTap); }
    QString title() const { return _title; }
    QString subtitle() const { return _subtitle; }
    void tap();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    QSize sizeHint() const override { return { 320, 76 }; }

private:
    QString _icon;
    QColor _accent;
    QString _title;
    QString _subtitle;
    std::function<void()> _onTap;
};

class PdfExportsScreen : public QWidget {
    Q_OBJECT
public:
    // The dialogs the cards open; tests answer them.
    struct Pickers {
        // A simple list dialog: the index chosen, or none when closed.
        std::function<std::optional<int>(QWidget*, const QString& title, const QStringList& items)> choose;
        std::function<std::optional<QDate>(
            QWidget*, QDate initial, QDate first, QDate last, const QString& help)>
            date;
        std::function<std::optional<std::pair<QDate, QDate>>(
            QWidget*, QDate start, QDate end, QDate first, QDate last)>
            range;
    };
    static Pickers& pickers();

    explicit PdfExportsScreen(QWidget* parent = nullptr);

    QList<_ExportCard*> cards() const { return _cards; }

    QCoro::Task<> _pickEmployee();
    QCoro::Task<> _pickMonth();
    QCoro::Task<> _pickAttendance();
    QCoro::Task<> _pickMaintenance();

signals:
    // After a card's flow has ended (a writer called, a picker dismissed or a read failed).
    void flowEnded();

private:
    // Reads the card's list (employees or maintenance requests) and asks for one; the
    // chosen row's id, or none when the read failed (shown in red) or nothing was chosen.
    QCoro::Task<std::optional<QString>> chooseFromList(bool employees);
    // Awaits a writer; its failure is shown in red.
    QCoro::Task<> runWriter(std::function<QCoro::Task<>()> start);

    QList<_ExportCard*> _cards;
};

} // namespace app
