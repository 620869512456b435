// The typed-number field: what it takes while typing, what it refuses as a value and
// why, and that a refused keystroke or paste keeps the text and says why under the
// field.

#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "platform/ui/text_block.h"
#include "tests/support/test_registry.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using app::NumberRules;

namespace {

// Data rows carry the kind as a string. An unknown name falls through to amount(), so a new kind
// needs a branch here before a row can use it.
NumberRules rulesNamed(const QString& kind)
{
    if (kind == QLatin1String("whole"))
        return NumberRules::whole();
    if (kind == QLatin1String("signed"))
        return NumberRules::signedAmount();
    if (kind == QLatin1String("optional"))
        return NumberRules::amount().optional();
    return NumberRules::amount();
}

// Amount rows share this wording; signed and whole fields describe what they accept in their own
// words, spelled out in their rows.
const QString kDigitsAndPoint = QStringLiteral("Type digits and one decimal point only");
const QString kIncomplete = QStringLiteral("Not a complete number");

} // namespace

class TestNumberField : public QObject {
    Q_OBJECT
private slots:
    // Each input against each kind of field: the reason while typing, the reason as
    // the field's value (empty when accepted) and the value read.
    void inputs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("typing");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<double>("value");
        // A null string compares equal to an empty one, so this stands for no refusal in both text
        // columns.
        const QString none;
        QTest::newRow("whole amount") << "amount"
                                      << "1250" << none << none << 1250.0;
        QTest::newRow("amount with cents") << "amount"
                                           << "1250.50" << none << none << 1250.5;
        QTest::newRow("leading point") << "amount"
                                       << ".5" << none << none << 0.5;
        // Outer blanks are ignored when the value is read, yet they stay in the text the field
        // holds.
        QTest::newRow("blanks around") << "amount"
                                       << "  75 " << none << none << 75.0;
        // The digits are Arabic-Indic and the mark between them is the Arabic decimal separator,
        // which counts as a point, so this reads as 12.5. The Arabic comma further down is a
        // different character and is refused.
        QTest::newRow("arabic-indic digits") << "amount" << QStringLiteral("١٢٫٥") << none << none << 12.5;
        // Letters outrank the comma: the reason names the allowed characters, not the separators.
        QTest::newRow("letters and comma") << "amount"
                                           << "abc12x,5" << kDigitsAndPoint << kDigitsAndPoint << 0.0;
        QTest::newRow("thousands separator") << "amount"
                                             << "1,250"
                                             << "Use a point for decimals and no thousands separators"
                                             << "Use a point for decimals and no thousands separators" << 0.0;
        // The same comma could separate thousands or decimals, so both readings are refused with
        // one message that covers either.
        QTest::newRow("decimal comma") << "amount"
                                       << "12,5"
                                       << "Use a point for decimals and no thousands separators"
                                       << "Use a point for decimals and no thousands separators" << 0.0;
        QTest::newRow("arabic comma")
            << "amount" << QStringLiteral("1،250") << "Use a point for decimals and no thousands separators"
            << "Use a point for decimals and no thousands separators" << 0.0;
        // Many number readers would take this as 1000, but here the e is refused as a letter.
        QTest::newRow("exponent") << "amount"
                                  << "1e3" << kDigitsAndPoint << kDigitsAndPoint << 0.0;
        QTest::newRow("two points") << "amount"
                                    << "1.2.3"
                                    << "Only one decimal point"
                                    << "Only one decimal point" << 0.0;
        QTest::newRow("space inside") << "amount"
                                      << "12 5"
                                      << "No spaces inside a number"
                                      << "No spaces inside a number" << 0.0;
        QTest::newRow("minus on an amount") << "amount"
                                            << "-3"
                                            << "Negative numbers are not allowed here"
                                            << "Negative numbers are not allowed here" << 0.0;
        // A text that can still grow into a number passes while typing and is refused as a value:
        // 12. may yet become 12.5.
        QTest::newRow("trailing point, still typing") << "amount"
                                                      << "12." << none << kIncomplete << 0.0;
        QTest::newRow("lone point") << "amount"
                                    << "." << none << kIncomplete << 0.0;
        QTest::newRow("empty required") << "amount"
                                        << "" << none << "Enter a number" << 0.0;
        QTest::newRow("empty optional") << "optional"
                                        << "" << none << none << 0.0;
        // Four hundred nines exceed the largest double, about 1.8e308. The characters themselves
        // are allowed, so the refusal comes with the value and not while typing.
        QTest::newRow("too large") << "amount" << QString(400, QLatin1Char('9')) << none
                                   << "The number is too large" << 0.0;
        QTest::newRow("negative adjustment") << "signed"
                                             << "-3.5" << none << none << -3.5;
        QTest::newRow("plus adjustment") << "signed"
                                         << "+4" << none << none << 4.0;
        QTest::newRow("lone minus, still typing") << "signed"
                                                  << "-" << none << kIncomplete << 0.0;
        QTest::newRow("sign after digits") << "signed"
                                           << "3-"
                                           << "The sign goes before the digits"
                                           << "The sign goes before the digits" << 0.0;
        QTest::newRow("signed letters") << "signed"
                                        << "-x"
                                        << "Type digits, one decimal point and a leading minus only"
                                        << "Type digits, one decimal point and a leading minus only" << 0.0;
        QTest::newRow("whole count") << "whole"
                                     << "12" << none << none << 12.0;
        QTest::newRow("point in a count") << "whole"
                                          << "2.5"
                                          << "Whole numbers only"
                                          << "Whole numbers only" << 0.0;
        QTest::newRow("letters in a count") << "whole"
                                            << "2x"
                                            << "Type digits only"
                                            << "Type digits only" << 0.0;
        // A count has its own separator message, since advice about a decimal point would mislead
        // where no point is accepted.
        QTest::newRow("separator in a count") << "whole"
                                              << "1,000"
                                              << "Type the number without thousands separators"
                                              << "Type the number without thousands separators" << 0.0;
    }
    void inputs()
    {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        QFETCH(QString, typing);
        QFETCH(QString, refusal);
        QFETCH(double, value);
        const NumberRules rules = rulesNamed(kind);
        QCOMPARE(app::numberTypingRefusal(input, rules), typing);
        QCOMPARE(app::numberValueRefusal(input, rules), refusal);

        // The field agrees with the rules and with the strict parser.
        app::NumberField field(rules);
        // insert() puts the text in as one edit, like a paste, so it is judged as a whole. The
        // field was empty before, which is why a refused text leaves it empty.
        field.edit()->insert(input);
        const bool typed = typing.isEmpty();
        QCOMPARE(field.text(), typed ? input : QString());
        // A screen's own rule over the text reads what the field reads.
        if (typed && refusal.isEmpty() && !input.trimmed().isEmpty()) {
            // The field, the strict parser and the rules function must agree, so that a number is
            // not read one way in a form and another way elsewhere.
            QCOMPARE(field.value(), std::optional<double>(value));
            QCOMPARE(app::parseTypedNumber(input), std::optional<double>(value));
            QCOMPARE(app::numberValue(input, rules), std::optional<double>(value));
        } else {
            // An empty optional field lands here too: it is accepted, yet it has no number to
            // give.
            QVERIFY(!field.value());
            QVERIFY(!app::numberValue(input, rules));
        }
        if (!typed) {
            // Refused while typing: the reason is already under the field.
            QCOMPARE(field.error(), typing);
            // The refused text is gone and the field is empty, so check() would now judge the
            // empty field instead of the text just refused.
            return;
        }
        // check() comes before error() because a text that passed while typing gets its reason at
        // this point, as 12. does.
        QCOMPARE(field.check(), refusal.isEmpty());
        QCOMPARE(field.error(), refusal);
    }

    // A paste of letters is refused as a whole: the typed amount stays, and the reason
    // shows under the field until the next accepted keystroke.
    void refusedPasteKeepsTheTextAndSaysWhyUnderTheField()
    {
        QWidget page;
        auto* field = new app::NumberField(NumberRules::amount(), &page);
        page.resize(300, 120);
        page.show();
        // The visibility and geometry checks below depend on the page being on screen and laid
        // out.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QStringList refusals;
        connect(field, &app::NumberField::refused, this, [&](const QString& why) { refusals << why; });
        QTest::keyClicks(field->edit(), QStringLiteral("25"));
        // The cursor stands after 25. The paste contains usable digits, but none of them are
        // picked out.
        field->edit()->insert(QStringLiteral("abc12x,5"));
        QCOMPARE(field->text(), QStringLiteral("25"));
        QCOMPARE(refusals, QStringList { kDigitsAndPoint });
        QVERIFY(field->message()->isVisible());
        QCOMPARE(field->message()->text(), kDigitsAndPoint);
        // The message lies under the editor, inside the field.
        QVERIFY(field->message()->geometry().top() >= field->edit()->geometry().bottom());
        // These keys continue the kept text, so 25 followed by 0.5 becomes 250.5, and accepting
        // them hides the message.
        QTest::keyClicks(field->edit(), QStringLiteral("0.5"));
        QCOMPARE(field->text(), QStringLiteral("250.5"));
        QVERIFY(!field->message()->isVisible());
        QCOMPARE(field->value(), std::optional<double>(250.5));
    }

    // Typing letter by letter keeps only what makes a number.
    void keystrokesKeepOnlyTheNumber()
    {
        app::NumberField field(NumberRules::whole());
        // The keys arrive one by one and are judged singly: a, b and the point are dropped, and 1,
        // 2 and 3 stay. The same text inserted at once would be refused as a whole.
        QTest::keyClicks(field.edit(), QStringLiteral("a1b2.3"));
        QCOMPARE(field.text(), QStringLiteral("123"));
        // Each accepted keystroke answers the refusal before it; the last one stands.
        QVERIFY(field.error().isEmpty());
        // This time no accepted key follows, so the reason remains.
        QTest::keyClicks(field.edit(), QStringLiteral("."));
        QCOMPARE(field.text(), QStringLiteral("123"));
        QCOMPARE(field.error(), QStringLiteral("Whole numbers only"));
    }

    // An incomplete number is refused at submit with the reason under the field, and
    // the text is left for the person to finish.
    void checkKeepsAnIncompleteNumber()
    {
        // A field made without rules takes a decimal point, as an amount does.
        app::NumberField field;
        QTest::keyClicks(field.edit(), QStringLiteral("12."));
        QVERIFY(!field.check());
        QCOMPARE(field.text(), QStringLiteral("12."));
        QCOMPARE(field.error(), kIncomplete);
        // The keystroke clears the reason by itself, before check() runs again.
        QTest::keyClicks(field.edit(), QStringLiteral("5"));
        QVERIFY(field.error().isEmpty());
        QVERIFY(field.check());
        QCOMPARE(field.value(), std::optional<double>(12.5));
    }

    // A form's fields checked at once: every refused one says why under itself, the
    // first refused takes the focus, and the others are left as they are.
    void checkAllMarksEveryRefusedFieldAndFocusesTheFirst()
    {
        QWidget page;
        auto* col = new QVBoxLayout(&page);
        auto* total = new app::NumberField(NumberRules::amount(), &page);
        auto* guests = new app::NumberField(NumberRules::whole().optional(), &page);
        auto* tip = new app::NumberField(NumberRules::amount(), &page);
        for (app::NumberField* f : { total, guests, tip })
            col->addWidget(f);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        total->setText(QStringLiteral("250"));
        // setText() keeps a text that typing would refuse, so 1,200 reaches the check and stays
        // there to be corrected.
        guests->setText(QStringLiteral("1,200"));
        tip->setText(QStringLiteral("."));
        // The list order decides which field counts as first. The check has to go on after guests
        // fails, or tip would show no reason.
        QVERIFY(!app::NumberField::checkAll({ total, guests, tip }));
        QVERIFY(total->error().isEmpty());
        QCOMPARE(guests->error(), QStringLiteral("Type the number without thousands separators"));
        QCOMPARE(tip->error(), kIncomplete);
        // Focus arrives through window events, so the test waits for it instead of reading it at
        // once.
        QTRY_VERIFY(guests->edit()->hasFocus());
        QCOMPARE(guests->text(), QStringLiteral("1,200"));
        // Emptying guests is a valid answer because that field is optional. With tip completed as
        // well, the second run must pass and leave no old reason under a field.
        guests->setText(QString());
        tip->setText(QStringLiteral("12.5"));
        QVERIFY(app::NumberField::checkAll({ total, guests, tip }));
        for (app::NumberField* f : { total, guests, tip })
            QVERIFY(f->error().isEmpty());
    }
};

QUILLORA_TEST(TestNumberField)
#include "test_number_field.moc"
