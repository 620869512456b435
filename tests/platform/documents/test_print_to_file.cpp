/*
 * Checks where a printed or saved PDF lands, under which name and with which file mode. HOME
 * points to a temporary folder during each test, so the export folder is worked out from there and
 * the user's own files stay out of it. One test drives the real print dialog with a timer that
 * accepts it; the others call the path and writing functions directly.
 */
#include "platform/documents/document_output.h"
#include "platform/documents/export_files.h"
#include "tests/support/test_registry.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

namespace {

// Gives the permission bits of a file, or -1 when it cannot be read. The mask drops the file type
// but keeps the setuid, setgid and sticky bits, so a comparison with 0600 fails if one of those is
// set too.
int printedFileMode(const QString& path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 07777);
}

} // namespace

// The print dialog's "print to file" proposes the export folder and writes there with the
// export folder's modes, as every saved document does.
class TestPrintToFile : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init before and cleanup after each test function, so the changed HOME does not
    // outlast a test. The folder itself is shared by the tests of this class.
    void init()
    {
        QVERIFY(_home.isValid());
        _oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(_home.path()));
    }
    void cleanup() { qputenv("HOME", _oldHome); }

    void proposesTheExportFolder()
    {
        const QString path = platform::documents::printToFileDefault(QStringLiteral("Daily Sales: March"));
        QCOMPARE(QFileInfo(path).absolutePath(), platform::documents::exportFolder());
        // The space and the colon each become an underscore, with no merging, so the colon and
        // space after Sales give two.
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("Daily_Sales__March.pdf"));
    }

    // Accepting the dialog as it opens prints the document into the export folder, 0600.
    void acceptedDialogWritesThePdfOwnerOnly()
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            QSKIP("the print dialog needs widgets");
        bool seen = false;
        // printPdf blocks while its dialog is open, so the timer has to be started before the call
        // and fires inside the dialog's own event loop. It repeats every 50 ms because the dialog
        // may not be up at the first tick.
        QTimer accept;
        accept.setInterval(50);
        connect(&accept, &QTimer::timeout, this, [&seen] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                seen = true;
                dialog->accept();
            }
        });
        accept.start();
        const QByteArray pdf("%PDF-1.4 test document");
        const bool printed = platform::documents::printPdf(nullptr, pdf, QStringLiteral("Receipt 12"));
        accept.stop();
        QVERIFY(seen);
        const QString path = platform::documents::exportFolder() + QStringLiteral("/Receipt_12.pdf");
        // Without a file there is nothing to compare: the dialog may have started on a real
        // printer. That the dialog appeared is checked before this, so a missing dialog still
        // fails.
        if (!printed || !QFileInfo::exists(path))
            QSKIP("this computer's print dialog opened on a printer, not on print to file");
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The input is only a header and some text, so equal bytes show that the data was written
        // as given and not drawn anew.
        QCOMPARE(f.readAll(), pdf);
        QCOMPARE(printedFileMode(path), 0600);
    }

    void writtenOwnerOnlyAnywhere()
    {
        const QString path = _home.path() + QStringLiteral("/elsewhere.pdf");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        // Qt's flags hold owner, user, group and other in one hex digit each, so 0x6644 is mode
        // 0644. The file thus exists with wider rights beforehand, and writing must narrow them to
        // 0600, not just create new files that way.
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions(0x6644)));
        QVERIFY(platform::documents::writeOwnerOnly(path, platform::documents::writingBytes("x")));
        QCOMPARE(printedFileMode(path), 0600);
    }

private:
    QTemporaryDir _home;
    QByteArray _oldHome;
};

QUILLORA_TEST(TestPrintToFile)
#include "test_print_to_file.moc"
