/*
 * Checks typed numbers in two stages and shows the reason for a refusal under the editor. The
 * validator runs numberTypingRefusal on a proposed text; a refusal goes through refuse to setError
 * and the refused signal, while an accepted change reaches textChanged, which clears the reason.
 * numberValueRefusal adds the rules for a finished value and serves check, checkAll and
 * numberValue. Reasons travel and are stored in English and are translated only for display.
 */
#include "app/core/widgets/number_field.h"

#include "app/app_state.h"
#include "app/l10n/translations.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/utils/values.h"
#include "platform/ui/text_block.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QValidator>

namespace app {

namespace {

// The Western form of one typed character: Arabic-Indic and extended digits as 0-9,
// the Arabic decimal separator as ".", the Arabic comma and thousands separator as ",".
QChar westernForm(QChar c)
{
    const char16_t u = c.unicode();
    // The ten digits are contiguous, so the offset from the zero is the digit: U+0665 minus U+0660
    // is 5 and gives '5'.
    if (u >= 0x0660 && u <= 0x0669)
        return QChar(char16_t(u'0' + (u - 0x0660)));
    if (u >= 0x06F0 && u <= 0x06F9)
        return QChar(char16_t(u'0' + (u - 0x06F0)));
    if (u == 0x066B)
        return QLatin1Char('.');
    if (u == 0x060C || u == 0x066C)
        return QLatin1Char(',');
    return c;
}

// The danger red as text on a field's page: lightened on the dark pages so it keeps
// its contrast there.
QColor fieldErrorInk()
{
    return colmera::scheme().dark ? colmera::danger.lighter(190) : colmera::danger;
}

QString whatTheFieldTakes(const NumberRules& r)
{
    if (r.decimals && r.sign)
        return QStringLiteral("Type digits, one decimal point and a leading minus only");
    if (r.decimals)
        return QStringLiteral("Type digits and one decimal point only");
    if (r.sign)
        return QStringLiteral("Type digits and a leading minus only");
    return QStringLiteral("Type digits only");
}

} // namespace

QString numberTypingRefusal(const QString& text, const NumberRules& rules)
{
    // Trimming first makes index 0 the first character that is not blank, so " -5" keeps its
    // leading sign while "5-" and "--" are refused at index 1.
    const QString t = text.trimmed();
    bool point = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = westernForm(t.at(i));
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            continue;
        if (c == QLatin1Char('-') || c == QLatin1Char('+')) {
            if (!rules.sign)
                return QStringLiteral("Negative numbers are not allowed here");
            if (i > 0)
                return QStringLiteral("The sign goes before the digits");
            continue;
        }
        if (c == QLatin1Char('.')) {
            if (!rules.decimals)
                return QStringLiteral("Whole numbers only");
            if (point)
                return QStringLiteral("Only one decimal point");
            point = true;
            continue;
        }
        if (c == QLatin1Char(','))
            return rules.decimals ? QStringLiteral("Use a point for decimals and no thousands separators")
                                  : QStringLiteral("Type the number without thousands separators");
        if (c.isSpace())
            return QStringLiteral("No spaces inside a number");
        return whatTheFieldTakes(rules);
    }
    return {};
}

QString numberValueRefusal(const QString& text, const NumberRules& rules)
{
    const QString typing = numberTypingRefusal(text, rules);
    if (!typing.isEmpty())
        return typing;
    if (text.trimmed().isEmpty())
        return rules.required ? QStringLiteral("Enter a number") : QString();
    if (!parseTypedNumber(text)) {
        // What the typing rule lets through but the parser refuses: a sign or point
        // without digits after it, or a number past what a double holds.
        bool anyDigit = false;
        for (const QChar c : text)
            anyDigit = anyDigit || westernForm(c).isDigit();
        const QString t = text.trimmed();
        // back() needs a text that is not empty; the blank case has already returned above. "."
        // has no digit and "12." ends in a point, so both count as incomplete rather than too
        // large.
        const QChar last = westernForm(t.back());
        if (!anyDigit || last == QLatin1Char('.') || last == QLatin1Char('-') || last == QLatin1Char('+'))
            return QStringLiteral("Not a complete number");
        return QStringLiteral("The number is too large");
    }
    return {};
}

std::optional<double> numberValue(const QString& text, const NumberRules& rules)
{
    // A blank optional field gives no refusal but holds no number either, so it is tested
    // separately.
    if (text.trimmed().isEmpty() || !numberValueRefusal(text, rules).isEmpty())
        return std::nullopt;
    return parseTypedNumber(text);
}

// Refuses an edit that would leave text the field does not take, and tells the field
// why; a text that is still on its way to a number passes as intermediate.
class NumberFieldValidator : public QValidator {
public:
    explicit NumberFieldValidator(NumberField* field)
        : QValidator(field)
        , _field(field)
    {
    }

    State validate(QString& input, int&) const override
    {
        if (!_field)
            return Acceptable;
        const QString why = numberTypingRefusal(input, _field->rules());
        if (!why.isEmpty()) {
            _field->refuse(why);
            return Invalid;
        }
        // QLineEdit keeps an Intermediate text but holds back returnPressed until the text is
        // Acceptable, so "-" can be typed but not submitted with Enter.
        return numberValueRefusal(input, _field->rules()).isEmpty() ? Acceptable : Intermediate;
    }

private:
    QPointer<NumberField> _field;
};

NumberField::NumberField(NumberRules rules, QWidget* parent)
    : NumberField(new QLineEdit, rules, parent)
{
}

NumberField::NumberField(QLineEdit* editor, NumberRules rules, QWidget* parent)
    : QWidget(parent)
    , _edit(editor)
    , _rules(rules)
{
    build();
}

NumberField* NumberField::replaceIn(QBoxLayout* layout, QLineEdit* editor, NumberRules rules)
{
    // The index is read before the removal, which would lose it. An editor that is not in the
    // layout gives -1, and insertWidget then appends the field at the end. The editor's stretch
    // and alignment in the layout are not carried over.
    const int at = layout->indexOf(editor);
    layout->removeWidget(editor);
    auto* field = new NumberField(editor, rules, editor->parentWidget());
    layout->insertWidget(at, field);
    return field;
}

void NumberField::build()
{
    setObjectName(QStringLiteral("numberField"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(3);
    _edit->setParent(this);
    _edit->setInputMethodHints(
        _rules.decimals ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly | Qt::ImhPreferNumbers);
    col->addWidget(_edit);
    _message = styledText(QString(), TextStyle::of(12, QFont::DemiBold, fieldErrorInk()), this);
    _message->setObjectName(QStringLiteral("numberFieldMessage"));
    _message->setWrap(true);
    _message->hide();
    col->addWidget(_message);
    // The width behaves as the adopted editor's did; the height follows the size hint, so the
    // field grows by the message line only while a reason shows.
    setSizePolicy(_edit->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    _edit->setValidator(new NumberFieldValidator(this));
    connect(_edit, &QLineEdit::textChanged, this, [this](const QString& t) {
        // An accepted edit answers the last refusal.
        setError({});
        // Emitted after the clearing, so a slot that calls setError for a rule of its own keeps
        // its reason on screen.
        emit textChanged(t);
    });
    connect(&AppState::instance(), &AppState::changed, this, [this] {
        // The theme and the language may both have changed, so the ink is chosen again and the
        // stored English reason is translated anew.
        _message->setColor(fieldErrorInk());
        _message->setText(_reason.isEmpty() ? QString() : app::tr(_reason));
    });
}

QString NumberField::text() const
{
    return _edit->text();
}

void NumberField::setText(const QString& text)
{
    _edit->setText(text);
}

void NumberField::setPlaceholderText(const QString& text)
{
    _edit->setPlaceholderText(text);
}

bool NumberField::isBlank() const
{
    return _edit->text().trimmed().isEmpty();
}

std::optional<double> NumberField::value() const
{
    return numberValue(_edit->text(), _rules);
}

bool NumberField::check()
{
    const QString why = numberValueRefusal(_edit->text(), _rules);
    setError(why);
    if (!why.isEmpty())
        _edit->setFocus(Qt::OtherFocusReason);
    return why.isEmpty();
}

bool NumberField::checkAll(const QList<NumberField*>& fields)
{
    NumberField* first = nullptr;
    // The loop does not stop at the first refusal, so each bad field gets its reason in one pass.
    // The pointers must not be null; an empty list returns true.
    for (NumberField* f : fields) {
        f->setError(numberValueRefusal(f->text(), f->rules()));
        if (!first && !f->_reason.isEmpty())
            first = f;
    }
    if (first)
        first->_edit->setFocus(Qt::OtherFocusReason);
    return !first;
}

std::optional<double> NumberField::checkedPositive(const QString& notPositive)
{
    if (!check())
        return std::nullopt;
    const std::optional<double> v = value();
    // A blank optional field passes check() but has no value, so it gets the notPositive reason
    // just as "0" does.
    if (!v || *v <= 0) {
        setError(notPositive);
        _edit->setFocus(Qt::OtherFocusReason);
        return std::nullopt;
    }
    return v;
}

void NumberField::setError(const QString& reason)
{
    // An unchanged reason skips the relayout; this is the usual case, since each accepted edit
    // calls here with the empty text.
    if (reason == _reason)
        return;
    _reason = reason;
    _message->setText(reason.isEmpty() ? QString() : app::tr(reason));
    _message->setVisible(!reason.isEmpty());
    _edit->setProperty("refused", !reason.isEmpty());
    updateGeometry();
}

QWidget* NumberField::takeMessage()
{
    // Only the layout lets go of the line. _message still points to it and setError keeps writing
    // to it, so the line must live as long as the field is in use.
    layout()->removeWidget(_message);
    return _message;
}

QString NumberField::error() const
{
    return _reason.isEmpty() ? QString() : app::tr(_reason);
}

void NumberField::refuse(const QString& reason)
{
    // setError does nothing when the same reason comes twice in a row, but the signal still goes
    // out for each refused edit.
    setError(reason);
    emit refused(reason);
}

} // namespace app
