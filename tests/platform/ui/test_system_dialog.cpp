#include "platform/ui/system_dialog.h"
#include "tests/support/test_registry.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

// A system dialog opened in the scope meets none of the application's style sheet,
// while the application's own windows keep their look; the scope gives everything back.
class TestSystemDialog : public QObject {
    Q_OBJECT
private slots:
    void systemDialogsMeetNoStyleSheet()
    {
        const QString sheet = QStringLiteral("QPushButton{padding:0 40px;min-height:48px;}");
        const QString was = qApp->styleSheet();
        qApp->setStyleSheet(sheet);
        QWidget window;
        window.setStyleSheet(QStringLiteral("QLabel{color:red;}"));
        QPushButton ours(QStringLiteral("Ours"), &window);
        window.show();
        const int ourHeight = ours.sizeHint().height();
        QCOMPARE(ourHeight >= 48, true);
        {
            platform::ui::SystemDialogScope plain;
            QCOMPARE(qApp->styleSheet(), QString());
            QCOMPARE(window.styleSheet(), sheet + QStringLiteral("QLabel{color:red;}"));
            // Our window looks as before.
            QCOMPARE(ours.sizeHint().height(), ourHeight);
            // A parentless window (the system dialog) is drawn by the plain style.
            QWidget dialog;
            QPushButton theirs(QStringLiteral("Properties"), &dialog);
            platform::ui::SystemDialogScope::placeOver(&dialog, &ours);
            QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
            QVERIFY(theirs.sizeHint().height() < 48);
            QVERIFY(!theirs.style()->inherits("QStyleSheetStyle"));
        }
        QCOMPARE(qApp->styleSheet(), sheet);
        QCOMPARE(window.styleSheet(), QStringLiteral("QLabel{color:red;}"));
        QCOMPARE(ours.sizeHint().height(), ourHeight);
        qApp->setStyleSheet(was);
    }
};

QUILLORA_TEST(TestSystemDialog)
#include "test_system_dialog.moc"
