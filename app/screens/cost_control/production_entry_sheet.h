#pragma once

// The two production order entries of the kitchen: a fabrication (butchery) order that
// breaks one raw cut into outputs costed by their relative sales value, and an assembly
// order that blends several inputs into one product costed per net kg. Both sheets share
// one frame (header fields, rows with Add and delete, a live summary band, "Commit order")
// and the rules below, which are callable without a widget.

#include "app/utils/json.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include <qcorotask.h>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace app {

// --- the rules

// One editable line of a sheet: four texts and a flag. Fabrication outputs: name, weight
// kg, reference price per kg, code; the flag marks a waste line. Assembly inputs: name,
// quantity, unit price, unit; assembly outputs: name, net kg, (unused), portion kg.
struct ProdRow3 {
    QString f1, f2, f3, f4;
    bool waste = false;
};

// A typed number of a sheet for the live figures: the strict reading, 0 when the text is
// empty or does not read in full.
double prodParse(const QString& text);
// The first non-empty text of `texts` that does not read in full as a number ("1,250",
// "12,5", "abc"), or nothing when every one reads. A commit refuses such a text.
std::optional<QString> prodBadNumber(const QStringList& texts);
// "yyyy-MM-dd" of a day.
QString prodDayText(const QDate& day);
// The date picker's bounds: 1 January 2024 to 31 December of the business year after
// `businessToday`'s.
QDate prodFirstDay();
QDate prodLastDay(const QDate& businessToday);

// The live figures of a fabrication order.
struct FabricationFigures {
    double input = 0; // V = gross kg × price per kg
    double refTotal = 0; // R = Σ weight × reference price of the non-waste rows
    double usable = 0; // U = Σ weight of the non-waste rows
    std::optional<double> loadingFactor; // V / R, only when R > 0
    double wastePct = 0; // (G − U) / G × 100 when G > 0, else 0
    double yieldPct = 0; // U / G × 100 when G > 0, else 0
};
FabricationFigures fabricationFigures(
    const QString& grossKg, const QString& pricePerKg, const QList<ProdRow3>& outputs);
// The cost per kg an output carries: its reference price × the loading factor; a waste
// line, or an order without a loading factor, carries none.
std::optional<double> fabricationOutputCostKg(const ProdRow3& output, const FabricationFigures& figures);
// The summary band's texts: "Input", "Ref total", "LF", "Waste".
QStringList fabricationFigureTexts(const FabricationFigures& f);

struct FabricationHeader {
    QString serial, name, code, supplier, grossKg, pricePerKg;
    QDate date;
};
Json fabricationHeaderJson(const FabricationHeader& h);
// One object per row with a trimmed name and a weight above 0, in row order.
Json fabricationOutputsJson(const QList<ProdRow3>& outputs);

// An assembly input's cost: its quantity in the unit its price is kept per (g and kg
// priced per kg, ml and l per litre, a count or an unknown unit as typed) × the price.
double assemblyInputCost(const QString& qty, const QString& unit, const QString& unitPrice);
// The live figures of an assembly order.
struct AssemblyFigures {
    double inputs = 0; // I = Σ input costs
    double net = 0; // N = Σ net kg of the outputs
    std::optional<double> blendPerKg; // I / N, only when N > 0
    std::optional<double> wastePct; // (G − N) / G × 100, only when G > 0
    std::optional<double> yieldPct; // N / G × 100, only when G > 0
};
AssemblyFigures assemblyFigures(
    const QString& grossKg, const QList<ProdRow3>& inputs, const QList<ProdRow3>& outputs);
// One piece's cost of an output: the blend cost per kg × its portion kg, when both are there.
std::optional<double> assemblyPieceCost(const ProdRow3& output, const AssemblyFigures& figures);
// The summary band's texts: "Inputs", "Net", "Blend", "Waste".
QStringList assemblyFigureTexts(const AssemblyFigures& f);

struct AssemblyHeader {
    QString serial, name, code, grossKg;
    QDate date;
};
Json assemblyHeaderJson(const AssemblyHeader& h);
// Named inputs with a quantity above 0. A quantity in a unit of mass or volume is sent in
// kg (or l) with that unit, so the server's quantity × unit price is the line's cost.
Json assemblyInputsJson(const QList<ProdRow3>& inputs);
// Named outputs with a net kg above 0; a portion kg that is not above 0 goes as null.
Json assemblyOutputsJson(const QList<ProdRow3>& outputs);

// One figure of a dark summary band: the label in small muted white over the value in
// bold white, centred.
QWidget* prodKv(const QString& label, const QString& value, QWidget* parent);
// The dark band the figures stand in, named "summaryBand", and its row for them.
QWidget* prodSummaryBand(QWidget* parent, QHBoxLayout** row);

// --- the sheet

class ProductionEntrySheet : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Fabrication, Assembly };
    // What a commit sends, given to the caller (the screen): the RPC's name and parameters.
    using Commit = std::function<QCoro::Task<Json>(QString rpc, Json params)>;

    ProductionEntrySheet(Kind kind, Commit commit, QWidget* parent = nullptr);

    Kind kind() const { return _kind; }
    // The header field texts, in screen order. Fabrication: serial, raw cut name, code,
    // supplier, gross kg, price/kg; assembly: serial, blend name, code, issued gross kg.
    QStringList header() const { return _header; }
    void setHeader(int index, const QString& text);
    QDate date() const { return _date; }
    void setDate(const QDate& d);
    const QList<ProdRow3>& rows() const { return _rows; }
    const QList<ProdRow3>& inputs() const { return _inputs; }
    void setRow(int index, const ProdRow3& row);
    void setInput(int index, const ProdRow3& row);
    void addRow();
    void addInput();
    void removeRow(int index);
    void removeInput(int index);
    bool committing() const { return _committing; }

    FabricationFigures fabrication() const;
    AssemblyFigures assembly() const;
    // The summary band's four texts as shown.
    QStringList figureTexts() const;

    // The parameters the commit sends, or nothing when there is nothing to send
    // (`why` says what is missing) or a number does not read.
    std::optional<Json> _commitParams(QString* why) const;
    // "Commit order": sends, waits, and closes the sheet on an ok answer. Emits done.
    QCoro::Task<> _commitOrder();

signals:
    // After a commit attempt: whether it was stored, and the message shown.
    void committed(bool ok, const QString& message);

private:
    void rebuild();
    void refreshFigures();
    QWidget* _rowTile(int index, bool input);
    QLineEdit* _f(QVBoxLayout* into, const QString& label, const QString& value, bool num,
        std::function<void(const QString&)> onCh);
    void _dateBtn(QVBoxLayout* into);
    void say(const QString& text, const QColor& color);

    Kind _kind;
    Commit _commit;
    QStringList _header;
    QDate _date;
    QList<ProdRow3> _rows;
    QList<ProdRow3> _inputs;
    bool _committing = false;

    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
    QList<QLabel*> _figureLabels;
    QList<QLabel*> _rowCostLabels;
    QPushButton* _commitButton = nullptr;
};

} // namespace app
