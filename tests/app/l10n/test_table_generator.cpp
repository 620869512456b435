// The build-time generator of the translation tables, run on small data files.

#include "tests/support/test_registry.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
// One finished run of the generator script, as the tests judge it: the exit code for success or
// refusal, the source for accepted rows, the messages for the reason of a refusal.
struct GeneratorRun {
    int exitCode = -1;
    // Stays empty when the run left no out.cpp.
    QString output;   // the generated source
    QString messages; // what cmake printed
};

// Writes the given files into dir, runs the CMake script on them and collects the result. The
// files are passed in list order, and that order matters for repeated keys: the row read first
// keeps its place and the later one is left out or refused. Files of an earlier call stay in dir
// but are not read unless they are listed again.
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
    // Several tests call this more than once with one directory. Without the removal, a run that
    // stops before writing would hand back the source of the run before it.
    QFile::remove(out);
    QProcess p;
    // CMake prints errors on stderr, while readAll() reads stdout by default. Merging the two puts
    // the error text into messages.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // CMake only hands -D values to a script when they stand before -P, so the script path comes
    // last. The arguments go to the process as a list, without a shell, so the '|' between paths
    // and table names needs no quoting.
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
    // A run that stopped with an error may have no file to open; the caller then sees an empty
    // output beside the exit code.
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
        // The byte order mark and the CRLF ends of the first lines must not become part of a line,
        // or "@table first" would not be recognised. The rows hold what CMake itself gives a
        // meaning: a semicolon separates list items, and an unmatched "[" keeps later semicolons
        // from separating. The last row ends in a tab, so its third field is present but empty.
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
        // The data file holds a backslash and an n, not a line break, and two backslashes before
        // "two". Both are valid C++ escapes already, so they reach the source unchanged. The empty
        // Arabic field becomes u"".
        QVERIFY2(r.output.contains(QStringLiteral("{u\"Help\", u\"Line one\\n\\nLine \\\\two\", u\"\"}")), qPrintable(r.output));
        QVERIFY(r.output.contains(QStringLiteral("std::array<::app::l10n::TextRow, 2> k_first")));
        // A table without rows is still written, with size 0, so code that names it compiles.
        QVERIFY(r.output.contains(QStringLiteral("std::array<::app::l10n::TextRow, 0> k_second")));
    }

    // A sample text that starts with a number is written "#" first; a comment holds no tab.
    void rowStartingWithANumberIsNoComment()
    {
        QTemporaryDir dir;
        const auto r = runGenerator(dir, {{QStringLiteral("a.tsv"),
                                           "# a comment\n@table first\n# Corniche El Nil\t# كورنيش النيل\n"}});
        QCOMPARE(r.exitCode, 0);
        // The tab makes this line a row, and the key keeps its "# " because the lookup is made
        // with the whole text.
        QVERIFY2(r.output.contains(QStringLiteral("{u\"# Corniche El Nil\", u\"# كورنيش النيل\"}")),
            qPrintable(r.output));
        QVERIFY(r.output.contains(QStringLiteral("std::array<::app::l10n::TextRow, 1> k_first")));
        QVERIFY(!r.output.contains(QStringLiteral("a comment")));
    }

    // A text has one Arabic: a repeat with the same wording is left out silently, a
    // repeat with another wording stops the build naming both rows, in one table or
    // across the shared tables.
    void repeatedKeyWithAnotherWordingStopsTheBuild()
    {
        QTemporaryDir dir;
        // a.tsv is listed first, so its row stays in the first table and the equal row of b.tsv is
        // dropped, leaving the second table with 0 rows.
        const auto same = runGenerator(dir, {{QStringLiteral("a.tsv"), "@table first\nSave\tحفظ\n"},
                                             {QStringLiteral("b.tsv"), "@table second\nSave\tحفظ\n"}});
        QCOMPARE(same.exitCode, 0);
        QVERIFY(same.output.contains(QStringLiteral("std::array<::app::l10n::TextRow, 1> k_first")));
        QVERIFY(same.output.contains(QStringLiteral("std::array<::app::l10n::TextRow, 0> k_second")));
        QVERIFY(!same.messages.contains(QStringLiteral("Save")));

        // The first case repeats the key inside one table, the second in a different table; both
        // must be refused.
        for (const char* second : {"@table first\nOpen\tافتح\n", "@table third\nOpen\tافتح\n"}) {
            const auto r = runGenerator(dir, {{QStringLiteral("a.tsv"), "@table first\nOpen\tفتح\n"},
                                              {QStringLiteral("b.tsv"), second}});
            QVERIFY(r.exitCode != 0);
            // CMake wraps and indents long error messages, so the white space is reduced to single
            // blanks before the search. The two places are looked for separately because the path
            // of the temporary directory stands between them.
            const QString m = r.messages.simplified();
            QVERIFY2(m.contains(QStringLiteral("b.tsv:2: 'Open' already stands at")) && m.contains(QStringLiteral("a.tsv:2")),
                     qPrintable(m));
        }
    }

    // Where one screen needs another wording, its own rows hold it beside the shared row;
    // within one screen's rows a text still has one wording.
    void screensOwnWordings()
    {
        QTemporaryDir dir;
        // Rows under "@screen" are accepted only when the table list has "screens" in it; the core
        // list at the end of this test lacks it.
        const QString tables = QStringLiteral("first|second|third|screens|page_info");
        const auto r = runGenerator(dir, {{QStringLiteral("a.tsv"), "@table first\nOpen\tفتح\n"
                                                                    "@screen ApScreen ArScreen\nOpen\tمفتوحة\n"}},
                                    tables);
        QCOMPARE(r.exitCode, 0);
        // One "@screen" line may name several screens. The row below it is written once for each
        // of the two names, beside the shared row for the same text.
        QVERIFY2(r.output.contains(QStringLiteral("{u\"ApScreen\", u\"Open\", u\"مفتوحة\"}")), qPrintable(r.output));
        QVERIFY(r.output.contains(QStringLiteral("{u\"ArScreen\", u\"Open\", u\"مفتوحة\"}")));
        QVERIFY(r.output.contains(QStringLiteral("{u\"Open\", u\"فتح\"}")));
        // The rule holds across files too: both name ApScreen, and "Open" has a different Arabic
        // in each.
        const auto twice = runGenerator(dir, {{QStringLiteral("a.tsv"), "@screen ApScreen\nOpen\tمفتوحة\n"},
                                              {QStringLiteral("b.tsv"), "@screen ApScreen\nOpen\tمفتوح\n"}},
                                        tables);
        QVERIFY(twice.exitCode != 0);
        // A folder without own wordings refuses them.
        const auto core = runGenerator(dir, {{QStringLiteral("c.tsv"), "@screen ApScreen\nOpen\tمفتوحة\n"}},
                                       QStringLiteral("core|page_info"));
        QVERIFY(core.exitCode != 0);
    }

    void malformedFilesStopTheBuildNamingTheLine_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("no table") << QByteArray("Save\tحفظ\n") << "bad.tsv:1: a row before the file's '@table <name>' line";
        QTest::newRow("unknown table") << QByteArray("@table fourth\n") << "bad.tsv:1: unknown table 'fourth'";
        QTest::newRow("missing arabic") << QByteArray("@table first\n\nSave\n") << "bad.tsv:3: a text row has two fields";
        QTest::newRow("help needs three") << QByteArray("@table page_info\nT\tE\n") << "bad.tsv:2: a page-help row has three fields";
        // The file holds a single backslash before the x. The pairs accepted in the first test are
        // a backslash with n and a double backslash.
        QTest::newRow("bad escape") << QByteArray("@table first\nC:\\x\tس\n") << "bad.tsv:2: a backslash must be followed";
    }
    void malformedFilesStopTheBuildNamingTheLine()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const auto r = runGenerator(dir, {{QStringLiteral("bad.tsv"), content}});
        QVERIFY(r.exitCode != 0);
        // Reduced to single blanks for the same reason as above: CMake may break the message in
        // the middle of the expected words.
        QVERIFY2(r.messages.simplified().contains(message), qPrintable(r.messages));
    }
};

QUILLORA_TEST(TestTableGenerator)
#include "test_table_generator.moc"
