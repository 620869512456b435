#pragma once

// One SMS to the guests of the guest list: all guests with a phone number, or those of
// one area, one brand or both. Paid from the SMS wallet, sent through the same contract
// as the staff SMS screen; every send leaves its record in the SMS history.

#include "app/utils/json.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

#include <qcorotask.h>

class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace platform::ui {
class TextBlock;
}

namespace app {

// --- rules

// The sorted distinct non-empty trimmed values of a column.
QStringList cbcDistinct(const Rows& guests, std::string_view column);
// The guests the filters select: a phone that is not blank after trimming, and the
// trimmed area and last brand equal to the selected ones (none selects every value).
Rows cbcMatched(const Rows& guests, const std::optional<QString>& area, const std::optional<QString>& brand);
// The trimmed phones of the matched guests, blanks dropped, each once (first kept).
QStringList cbcPhones(const Rows& matched);
// The sum of `total_spend` of the matched guests (null counts 0), repeats included.
double cbcSpend(const Rows& matched);
// The spend figure: the currency word, a blank and the sum grouped with English digits.
QString cbcSpendText(double spend);
// The record's name: "Customers", then " · " and the area and " · " and the brand when
// chosen.
QString cbcAudienceLabel(const std::optional<QString>& area, const std::optional<QString>& brand);
// The SMS the send needs: its parts times the phones.
qint64 cbcNeeded(const QString& message, qint64 phones);
// "Sent to N customers", with " (F failed)" when some failed.
QString cbcResultText(qint64 sent, qint64 failed);

// The longest message the box takes.
inline constexpr int kCbcMessageLimit = 480;

// --- the screen

class CustomerBroadcastScreen : public QWidget {
    Q_OBJECT
public:
    explicit CustomerBroadcastScreen(QWidget* parent = nullptr);

    // State, for tests.
    bool loading() const { return _loading; }
    bool sending() const { return _sending; }
    const QString& language() const { return _lang; }
    const Rows& guests() const { return _guests; }
    const QStringList& areas() const { return _areas; }
    const QStringList& brands() const { return _brands; }
    const std::optional<QString>& selectedArea() const { return _area; }
    const std::optional<QString>& selectedBrand() const { return _brand; }
    QPlainTextEdit* messageBox() const { return _message; }
    QPushButton* sendButton() const { return _sendButton; }
    QString recipientCountText() const;
    QString spendText() const;

    Rows _matched() const;
    void setArea(const std::optional<QString>& area);
    void setBrand(const std::optional<QString>& brand);
    void setLanguage(const QString& lang);

    QCoro::Task<> _load();
    // Asks for confirmation of a send to `count` guests, then sends.
    void _confirmSend(qint64 count);
    // The whole send, without the question; a second call while one runs does nothing.
    QCoro::Task<> _send();

signals:
    void loaded();
    void sendFinished();

private:
    void rebuild();
    void refreshHeader();
    void refreshButton();
    QWidget* _filterChips(const QStringList& values, const std::optional<QString>& selected, bool brand);

    bool _loading = true;
    bool _sending = false;
    QString _lang = QStringLiteral("en");
    Rows _guests;
    QStringList _areas;
    QStringList _brands;
    std::optional<QString> _area;
    std::optional<QString> _brand;

    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
    QVBoxLayout* _filters = nullptr;
    QWidget* _langRow = nullptr;
    platform::ui::TextBlock* _countText = nullptr;
    platform::ui::TextBlock* _spendText = nullptr;
    platform::ui::TextBlock* _counter = nullptr;
    QPlainTextEdit* _message = nullptr;
    QPushButton* _sendButton = nullptr;
};

} // namespace app
