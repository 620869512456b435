/*
 * Checks how titles are reduced to file names and how exports are saved. safeFileName() and
 * exportFileName() are compared with tables of names; saveExportFile() is run for real, and the
 * folder and file it leaves are examined for place, content and permission bits. The saving slots
 * work on actual files in the export folder, and one of them points HOME at a temporary folder for
 * the length of a save.
 */
#include "platform/documents/export_files.h"
#include "tests/support/test_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using platform::documents::safeFileName;

namespace {

// Gives the permission bits of a path, or -1 if stat() fails, which equals no expected mode. The
// mask drops the file type but keeps the setuid, setgid and sticky bits, so a stray one of those
// also fails a comparison with 0700 or 0600.
int modeOf(const QString& path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 07777);
}

} // namespace

class TestExportFiles : public QObject {
    Q_OBJECT
private slots:
    void safeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "QNB_2025-01.xlsx"
                               << "QNB_2025-01.xlsx";
        QTest::newRow("path climbing") << "../../etc/passwd"
                                       << "passwd";
        QTest::newRow("windows path") << "C:\\Users\\x\\report.csv"
                                      << "report.csv";
        QTest::newRow("hidden file") << ".bashrc"
                                     << "_bashrc";
        // Only the first dot is replaced, which is enough to keep the name from meaning the parent
        // folder.
        QTest::newRow("dot dot") << ".."
                                 << "_.";
        // Each refused character gives one underscore: the blank and four Arabic letters make
        // five.
        QTest::newRow("spaces and arabic") << "Sales report مارس.pdf"
                                           << "Sales_report_____.pdf";
        QTest::newRow("trailing slash") << "exports/"
                                        << "file";
        QTest::newRow("empty") << ""
                               << "file";
        QTest::newRow("shell characters") << "a;rm -rf $HOME|b"
                                          << "a_rm_-rf__HOME_b";
    }
    void safeNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(safeFileName(name), expected);
    }

    // A file saved on this computer keeps the letters of its title in any script; what
    // a file system or a shell reads as more than a name is still reduced.
    void exportNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("arabic title") << "مبيعات_الأصناف_20261118_20261217.csv"
                                      << "مبيعات_الأصناف_20261118_20261217.csv";
        // The same title loses its Arabic letters in safeFileName(); here just the blanks change.
        QTest::newRow("arabic with blanks") << "Sales report مارس.pdf"
                                            << "Sales_report_مارس.pdf";
        QTest::newRow("path climbing") << "../../etc/مارس"
                                       << "مارس";
        QTest::newRow("windows path") << "C:\\Users\\x\\تقرير.csv"
                                      << "تقرير.csv";
        QTest::newRow("reserved characters") << "a<b>c:d\"e|f?g*h.csv"
                                             << "a_b_c_d_e_f_g_h.csv";
        // The direction override and the line feed become underscores and are not dropped, so a
        // reader can see that something stood there.
        QTest::newRow("direction and control") << QStringLiteral("ملف\u202Egpj.exe\n.pdf")
                                               << "ملف_gpj.exe_.pdf";
        QTest::newRow("hidden file") << ".مخفي"
                                     << "_مخفي";
        // A dot at the end is removed, whereas one at the start turns into an underscore.
        QTest::newRow("trailing dot") << "تقرير."
                                      << "تقرير";
        QTest::newRow("arabic-indic digits") << "فاتورة ١٢٣.pdf"
                                             << "فاتورة_١٢٣.pdf";
        QTest::newRow("empty") << ""
                               << "file";
    }
    void exportNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(platform::documents::exportFileName(name), expected);
        // 204 characters are cut to exactly the cap, counted in QString units and not in UTF-8
        // bytes.
        QCOMPARE(platform::documents::exportFileName(QString(200, QChar(0x0645)) + QStringLiteral(".pdf")).size(),
            platform::documents::kMaxFileNameLength);
    }

    void longNamesKeepTheirExtension()
    {
        const QString name = QString(300, QLatin1Char('a')) + QStringLiteral(".xlsx");
        const QString safe = safeFileName(name);
        QCOMPARE(safe.size(), platform::documents::kMaxFileNameLength);
        // The cut is taken from the part before the extension, so the file type survives.
        QVERIFY(safe.endsWith(QStringLiteral(".xlsx")));
        QCOMPARE(
            safeFileName(QString(300, QLatin1Char('b'))).size(), platform::documents::kMaxFileNameLength);
    }

    // Short caps (the object-name tails use 40 to 80): the result keeps to the cap and
    // never starts with a dot, whatever the extension's length.
    void shortCaps_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("cap");
        QTest::addColumn<QString>("expected");
        // ".jpeg" takes 5 of the 10 places, which leaves 5 for "recei".
        QTest::newRow("extension kept") << "receipt_of_march.jpeg" << 10 << "recei.jpeg";
        // The extension with its dot fills all 16 places, so it is given up and the name is simply
        // cut at 16.
        QTest::newRow("extension as long as the cap") << "aaaaaaaaaaaaaaaaaa.bbbbbbbbbbbbbbb" << 16
                                                      << "aaaaaaaaaaaaaaaa";
        QTest::newRow("extension longer than the cap") << "a.bbbbbbbbbbbb" << 8 << "a.bbbbbb";
        // A cap of 2 is raised to 8, so eight letters remain.
        QTest::newRow("cap below the floor of 8") << "abcdefghijk" << 2 << "abcdefgh";
    }
    void shortCaps()
    {
        QFETCH(QString, name);
        QFETCH(int, cap);
        QFETCH(QString, expected);
        QCOMPARE(safeFileName(name, cap), expected);
    }

    void writesPrivatelyIntoTheExportFolder()
    {
        const QString path
            = platform::documents::saveExportFile(QStringLiteral("../../outside.csv"), "a,b\n");
        const QString folder = platform::documents::exportFolder();
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(folder).absoluteFilePath());
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("outside.csv"));
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(path), 0600);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("a,b\n"));
    }

    void loosenedFolderIsTightenedAgain()
    {
        const QString folder = platform::documents::exportFolder();
        // Qt keeps these flags as hex digits for owner, user, group and other, so 0x7777 opens the
        // folder to everyone, mode 0777. The next save has to bring it back to 0700.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
        platform::documents::saveExportFile(QStringLiteral("x.txt"), "x");
        QCOMPARE(modeOf(folder), 0700);
    }

    // Exports land in "Quillora" inside the user's documents folder, never under the
    // cache folder that desktops clean; the folder and the file stay owner-only.
    void landsInTheDocumentsFolder()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        const QString path = platform::documents::saveExportFile(QStringLiteral("sales.csv"), "x");
        const QString folder = platform::documents::exportFolder();
        // HOME goes back before the first comparison, because a failed one returns from the slot
        // and would leave later tests with the temporary home.
        qputenv("HOME", oldHome);
        const QString expected = QDir(home.path()).absoluteFilePath(QStringLiteral("Documents/Quillora"));
        QCOMPARE(folder, expected);
        QCOMPARE(QFileInfo(path).absolutePath(), expected);
        QCOMPARE(modeOf(expected), 0700);
        QCOMPARE(modeOf(path), 0600);
        QVERIFY(!path.startsWith(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)));
        QVERIFY(!QFileInfo::exists(home.path() + QStringLiteral("/.cache")));
    }

    // A file written as it is made is kept only when its writer succeeded: a failure part
    // way leaves the earlier file of that name as it was and is reported.
    void streamedFileIsKeptOnlyWhenWritten()
    {
        // The callback reports success itself, here by checking that both writes took their two
        // bytes.
        const QString path = platform::documents::saveExportFile(QStringLiteral("stream.csv"),
            [](QIODevice& file) { return file.write("a,") == 2 && file.write("b\n") == 2; });
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("a,b\n"));
        // Closed so that the same QFile can be opened again below and read the file as it then is.
        f.close();
        QVERIFY_THROWS_EXCEPTION(platform::documents::SaveError,
            platform::documents::saveExportFile(QStringLiteral("stream.csv"), [](QIODevice& file) {
                file.write("half");
                return false;
            }));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("a,b\n"));
    }

    void replacedFileStaysPrivate()
    {
        const QString path = platform::documents::saveExportFile(QStringLiteral("again.txt"), "1");
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions(0x6644)));
        // Proves that the file really was loosened first; otherwise the 0600 below would say
        // nothing about the second save.
        QCOMPARE(modeOf(path), 0644);
        platform::documents::saveExportFile(QStringLiteral("again.txt"), "2");
        QCOMPARE(modeOf(path), 0600);
    }
};

QUILLORA_TEST(TestExportFiles)
#include "test_export_files.moc"
