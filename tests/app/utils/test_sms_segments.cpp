/*
 * Checks how many message parts a text needs, mostly with pairs of lengths on either side of a
 * limit. Texts wholly in the GSM alphabet are counted in septets, and one character outside it
 * switches the whole text to 16-bit units with lower limits. Each table row gives a text and its
 * part count, which the segments slot compares with the result.
 */
#include "app/utils/sms_segments.h"
#include "tests/support/test_registry.h"

#include <QTest>

namespace {

QString times(const QString& piece, int n)
{
    return piece.repeated(n);
}

// Every character of the GSM default alphabet but the escape code.
const QString kGsmAlphabet
    = QStringLiteral("@£$¥èéùìòÇ\nØø\rÅåΔ_ΦΓΛΩΠΨΣΘΞÆæßÉ !\"#¤%&'()*+,-./0123456789:;<=>?"
                     "¡ABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÑÜ§¿abcdefghijklmnopqrstuvwxyzäöñüà");

} // namespace

class TestSmsSegments : public QObject {
    Q_OBJECT
private slots:
    void segments_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("parts");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("one character") << "a" << 1;
        QTest::newRow("160 basic") << times("a", 160) << 1;
        QTest::newRow("161 basic") << times("a", 161) << 2;
        // Once a text is split, a part holds 153 septets instead of 160, so two parts end at 2 ×
        // 153 = 306.
        QTest::newRow("306 basic") << times("a", 306) << 2;
        QTest::newRow("307 basic") << times("a", 307) << 3;
        QTest::newRow("80 basic + 40 euro = 160 septets") << times("a", 80) + times("€", 40) << 1;
        // Each euro sign costs two septets: 80 + 2 × 41 = 162, two over the single-part limit.
        QTest::newRow("80 basic + 41 euro") << times("a", 80) + times("€", 41) << 2;
        QTest::newRow("every extension character") << QStringLiteral("^{}\\[~]|€") << 1;
        QTest::newRow("extension 80 pairs") << times("{", 80) << 1;
        QTest::newRow("extension 81 pairs") << times("{", 81) << 2;
        // The alphabet constant has 127 characters of one septet each, so 33 more make exactly
        // 160. If one of them were taken for UCS-2, the text would need three parts.
        QTest::newRow("whole alphabet + 33") << kGsmAlphabet + times("a", 33) << 1;
        QTest::newRow("whole alphabet + 34") << kGsmAlphabet + times("a", 34) << 2;
        QTest::newRow("arabic 70") << times("م", 70) << 1;
        QTest::newRow("arabic 71") << times("م", 71) << 2;
        // Split UCS-2 texts hold 67 units a part, not 70: 2 × 67 = 134.
        QTest::newRow("arabic 134") << times("م", 134) << 2;
        QTest::newRow("arabic 135") << times("م", 135) << 3;
        QTest::newRow("one arabic letter switches all") << times("a", 69) + "م" << 1;
        QTest::newRow("one arabic letter, 71 units") << times("a", 70) + "م" << 2;
        // The emoji is a surrogate pair, so 68 + 2 = 70 units just fit.
        QTest::newRow("emoji counts two units") << times("a", 68) + QStringLiteral("😀") << 1;
        QTest::newRow("emoji at 71 units") << times("a", 69) + QStringLiteral("😀") << 2;
        // 101 characters tell the alphabets apart: one part in septets, two in UCS-2.
        QTest::newRow("lower c cedilla is not GSM") << times("a", 100) + "ç" << 2;
        QTest::newRow("upper C cedilla is GSM") << times("a", 100) + "Ç" << 1;
        // As an extension character it would give 102 septets and one part; two parts show that it
        // switches the text to UCS-2.
        QTest::newRow("form feed is not counted as extension") << times("a", 100) + "\f" << 2;
        QTest::newRow("lone surrogate is UCS-2") << times("a", 100) + QChar(0xD800) << 2;
    }
    void segments()
    {
        QFETCH(QString, text);
        QFETCH(int, parts);
        QCOMPARE(app::smsSegments(text), parts);
    }
};

QUILLORA_TEST(TestSmsSegments)
#include "test_sms_segments.moc"
