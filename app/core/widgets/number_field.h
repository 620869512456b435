#pragma once

// The one field for a typed number (money, quantity, whole count). It takes only what
// the strict parser reads (parseTypedNumber): digits, one decimal point where the field
// takes decimals, a leading sign where it takes one. A keystroke or a paste that would
// leave anything else is refused, the text stays as it was, and the reason shows under
// the field itself; so does a value that is not complete when the form asks for it.

#include <QWidget>
#include <optional>

class QBoxLayout;
class QLineEdit;

namespace platform::ui {
class TextBlock;
}

namespace app {

// What a typed-number field takes.
struct NumberRules {
    bool decimals = true; // a decimal point with digits after it
    bool sign = false; // a leading "-" or "+"
    bool required = true; // the empty text is refused as a value

    // An amount of money or a quantity: decimals, no sign.
    static NumberRules amount() { return {}; }
    // A count of people, days, units: whole, no sign.
    static NumberRules whole() { return { false, false, true }; }
    // An adjustment that may go either way: decimals and a sign.
    static NumberRules signedAmount() { return { true, true, true }; }
    NumberRules optional() const
    {
        NumberRules r = *this;
        r.required = false;
        return r;
    }
};

// Why `text` cannot be typed into a field with these rules (the English text of the
// reason), or the empty text when it can: it may still be on its way to a number
// ("", "-", ".", "12."). Blanks around the text are allowed; Arabic-Indic digits and
// the Arabic decimal separator count as their Western forms.
QString numberTypingRefusal(const QString& text, const NumberRules& rules);
// Why `text` is not a value of the field (the English text of the reason), or the
// empty text when it is one: the typing reason, else an empty required field, an
// incomplete number, or one too large to hold.
QString numberValueRefusal(const QString& text, const NumberRules& rules);

// The number `text` holds for a field with these rules, or nullopt when it is not a
// value of the field (refused, incomplete, or empty). A screen's own rule over a typed
// text reads it through this, so it takes exactly what its field takes.
std::optional<double> numberValue(const QString& text, const NumberRules& rules);

class NumberField : public QWidget {
    Q_OBJECT
public:
    explicit NumberField(NumberRules rules = {}, QWidget* parent = nullptr);
    // Adopts an editor a screen has already styled; the field becomes its parent.
    NumberField(QLineEdit* editor, NumberRules rules, QWidget* parent = nullptr);

    // Puts a number field in the place `editor` holds in `layout`, adopting the editor.
    static NumberField* replaceIn(QBoxLayout* layout, QLineEdit* editor, NumberRules rules);

    QLineEdit* edit() const { return _edit; }
    const NumberRules& rules() const { return _rules; }
    QString text() const;
    void setText(const QString& text);
    void setPlaceholderText(const QString& text);
    bool isBlank() const;

    // The number, or nullopt when the text is not a value of the field (an optional
    // field left empty is nullopt too; isBlank tells the two apart).
    std::optional<double> value() const;
    // Checks the text as the field's value: shows the reason under the field and
    // returns false when it is refused.
    bool check();
    // check(), and then a number above zero: the number, or nullopt with the reason
    // under the field (`notPositive`, English, for zero and below).
    std::optional<double> checkedPositive(
        const QString& notPositive = QStringLiteral("Enter a valid amount"));
    // check() on each field: every refused one shows its reason, the first takes the
    // focus. True when all of them hold a value.
    static bool checkAll(const QList<NumberField*>& fields);
    // Shows a reason of the form's own (English; shown translated) under the field;
    // the empty text clears it.
    void setError(const QString& reason);
    // The reason shown now (translated), or the empty text.
    QString error() const;
    platform::ui::TextBlock* message() const { return _message; }
    // Hands the message line to the caller's layout, for a field too narrow to hold the
    // reason under itself (a quantity beside its steppers); it still shows and hides
    // with the field's reason.
    QWidget* takeMessage();

signals:
    void textChanged(const QString& text);
    // A keystroke or paste was refused; `reason` is the English text.
    void refused(const QString& reason);

private:
    friend class NumberFieldValidator;
    void build();
    void refuse(const QString& reason);

    QLineEdit* _edit;
    NumberRules _rules;
    QString _reason;
    platform::ui::TextBlock* _message = nullptr;
};

} // namespace app
