// The build-time generator of the translation tables, run on small data files.

#include "tests/support/test_registry.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
struct GeneratorRun {
    int exitCode = -1;
    QString output;   // the generated source
    QString messages; // what cmake printed
};

GeneratorRun runGenerator(const QTemporaryDir& dir, const QList<QPair<QString, QByteArray>>& files,
                          const QString& tables = QStringLiteral("first|second|third|page_info"))
{
    QStringList inputs;
    for (const auto& [name, content] : files) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(content);
        inputs << f.fileName();
    }
    const QString out = dir.filePath(QStringLiteral("out.cpp"));
    QFile::remove(out);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("cmake"),
            {QStringLiteral("-DINPUTS=") + inputs.join(QLatin1Char('|')), QStringLiteral("-DTABLES=") + tables,
             QStringLiteral("-DNAMESPACE=app::l10n"), QStringLiteral("-DHEADER=app/l10n/tables.h"),
             QStringLiteral("-DOUTPUT=") + out, QStringLiteral("-P"),
             QStringLiteral(QUILLORA_SOURCE_DIR "/app/l10n/generate_tables.cmake")});
    p.waitForFinished(60000);
    GeneratorRun r;
    r.exitCode = p.exitCode();
    r.messages = QString::fromUtf8(p.readAll());
    QFile f(out);
    if (f.open(QIODevice::ReadOnly))
        r.output = QString::fromUtf8(f.readAll());
    return r;
}
} // namespace

class TestTableGenerator : public QObject {
    Q_OBJECT
private slots:
    void specialCharactersSurviveIntoTheSource()
    {
        QTemporaryDir dir;
        const auto r = runGenerator(dir, {{QStringLiteral("a.tsv"),
                                           "\xEF\xBB\xBF# comment\r\n@table first\r\n"
                                           "Target < 30%\tالهدف < ٣٠٪\n"
                                           "a; b [c]\t\"x\" ; [y\n"
                                           "\n"
                                           "@table page_info\n"
                                           "Help\tLine one\\n\\nLine \\\\two\t\n"}});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.output.contains(QStringLiteral("{u\"Target < 30%\", u\"الهدف < ٣٠٪\"}")), qPrintable(r.output));
        QVERIFY2(r.output.contains(QStringLiteral("{u\"a; b [c]\", u\"\\\"x\\\" ; [y\"}")), qPrintable(r.output));
        QVERIFY2(r.output.contains(QStringLiteral("{u\"Help\", u\"Line one\\n\\nLine \\\\two\", u\"\"}")), qPrintable(r.output));
        QVERIFY(r.output.contains(QStringLiteral("std::array<::app::l10n::TextRow, 2> k_first")));
        QVERIFY(r.output.contains(QStringLiteral("std::array<::app::l10n::TextRow, 0> k_second")));
    }

    void repeatedKeyKeepsTheFirstRowAcrossFiles()
    {
        QTemporaryDir dir;
        const auto r = runGenerator(dir, {{QStringLiteral("a.tsv"), "@table first\nSave\tحفظ\nOpen\tفتح\n"},
                                          {QStringLiteral("b.tsv"), "@table first\nSave\tحفظ\nOpen\tافتح\n"}});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.output.contains(QStringLiteral("std::array<::app::l10n::TextRow, 2> k_first")));
        QVERIFY(!r.output.contains(QStringLiteral("افتح")));
        // Same wording: silent; another wording: named with both places.
        QVERIFY2(r.messages.contains(QStringLiteral("'Open' already stands in table first")), qPrintable(r.messages));
        QVERIFY(!r.messages.contains(QStringLiteral("'Save'")));
    }

    void malformedFilesStopTheBuildNamingTheLine_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("no table") << QByteArray("Save\tحفظ\n") << "bad.tsv:1: a row before the file's '@table <name>' line";
        QTest::newRow("unknown table") << QByteArray("@table fourth\n") << "bad.tsv:1: unknown table 'fourth'";
        QTest::newRow("missing arabic") << QByteArray("@table first\n\nSave\n") << "bad.tsv:3: a text row has two fields";
        QTest::newRow("help needs three") << QByteArray("@table page_info\nT\tE\n") << "bad.tsv:2: a page-help row has three fields";
        QTest::newRow("bad escape") << QByteArray("@table first\nC:\\x\tس\n") << "bad.tsv:2: a backslash must be followed";
    }
    void malformedFilesStopTheBuildNamingTheLine()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const auto r = runGenerator(dir, {{QStringLiteral("bad.tsv"), content}});
        QVERIFY(r.exitCode != 0);
        QVERIFY2(r.messages.simplified().contains(message), qPrintable(r.messages));
    }
};

QUILLORA_TEST(TestTableGenerator)
#include "test_table_generator.moc"
