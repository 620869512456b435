#pragma once

// Barcodes of the ordering catalogue: how many items have one, the items with their
// barcode state, and an editor per item where the barcode is typed, scanned with the
// camera or read from a picture of it, or taken from the online suggestions of
// `ean-lookup`.

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"
#include "platform/ui/overlay.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include <qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace app {

class CameraScanPane;

// --- rules

// `name_en` trimmed, else `name_ar` trimmed, else "—".
QString barcodeItemName(const Json& row);
bool barcodeHasCode(const Json& row);
// The search as sent: trimmed, without ",", "(" and ")".
QString barcodeCleanSearch(const QString& text);
struct BarcodeSummary {
    int total = 0;
    int withCode = 0;
    int unverified = 0;
    int coverage = 0; // percent, halves away from zero
};
BarcodeSummary barcodeSummary(const Rows& rows);
// "all", "missing" or "unverified".
Rows barcodeVisible(const Rows& rows, const QString& filter);
// The three columns a save writes: all null for an empty text.
Json barcodeSaveValues(const QString& text, const QString& source);
struct BarcodeSuggestion {
    QString code, name, brands;
};
// The lookup's answer read: the suggestions, and the message line (empty when there
// are suggestions).
struct BarcodeLookup {
    QList<BarcodeSuggestion> suggestions;
    QString message;
};
BarcodeLookup barcodeReadLookup(const Json& answer);
QString barcodeLookupUnavailable();
// The first barcode of any kind read from an encoded picture; none when the bytes are
// not a picture or hold no readable code.
std::optional<QString> barcodeFromImage(const QByteArray& bytes);

// The editor of one item's barcode.
class BarcodeEditor : public QWidget {
    Q_OBJECT
public:
    BarcodeEditor(Json row, QWidget* parent = nullptr);

    QString barcodeText() const;
    QString source() const { return _source; }
    bool saving() const { return _saving; }
    bool lookingUp() const { return _lookingUp; }
    const QList<BarcodeSuggestion>& suggestions() const { return _suggestions; }
    QString messageLine() const { return _message; }
    // Typing (by the user) sets the source to "manual".
    void typeText(const QString& text);
    void useSuggestion(int index);
    // A code read by the camera or from a picture; an empty text changes nothing.
    void useScanned(const QString& code);
    // Asks for a picture and reads its code (off the interface thread).
    QCoro::Task<> scanPhoto();
    // Opens the camera page; the code it returns is used as scanned.
    class BarcodeScanPage* _scanPage();

    QCoro::Task<> lookup();
    // True when saved (the editor closes).
    QCoro::Task<bool> save();

signals:
    void saved();
    void changed();

private:
    void refresh();
    Json _row;
    QString _source;
    bool _saving = false;
    bool _lookingUp = false;
    QList<BarcodeSuggestion> _suggestions;
    QString _message;
    QLineEdit* _field = nullptr;
    QPushButton* _lookupButton = nullptr;
    QPushButton* _saveButton = nullptr;
    QLabel* _messageLabel = nullptr;
    QWidget* _suggestionBox = nullptr;
};

// The camera page of the editor, over the whole window: returns the text of the first
// code it reads, or nothing when the user goes back. Without a camera it offers the
// picture of the barcode, or typing it, instead.
class BarcodeScanPage : public platform::ui::OverlayDialog {
    Q_OBJECT
public:
    explicit BarcodeScanPage(QWidget* anchor);
    CameraScanPane* pane() const { return _pane; }
    // The code read; empty until one is (and after going back).
    QString code() const { return _code; }

signals:
    void codeRead(const QString& code);
    // The user chose the picture of the barcode instead of the camera.
    void photoChosen();

private:
    CameraScanPane* _pane;
    QString _code;
};

class ProductBarcodesScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProductBarcodesScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }
    Rows _visible() const { return barcodeVisible(_rows, _filter); }
    QString filter() const { return _filter; }
    void setFilter(const QString& filter);
    // Submits the search field's text.
    void submitSearch(const QString& text);
    QString appliedSearch() const { return _appliedSearch; }
    // The editor of a row, opened in a bottom sheet.
    BarcodeEditor* _editSheet(const Json& row);

    QCoro::Task<LoadOutcome> _load();

signals:
    void loaded();

private:
    void rebuild();
    bool _loading = true;
    Rows _rows;
    QString _appliedSearch;
    QString _filter = QStringLiteral("all");
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
    QLineEdit* _search = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
