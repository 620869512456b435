#include "platform/ui/system_dialog.h"
#include "tests/support/test_registry.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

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

    // A system window shown in the scope (the dialog, or its overwrite question shown
    // later) is fitted in a right-to-left interface: its buttons show their words without
    // the icon the plain style draws the words away from (cut by the frame), and no
    // shortcut underline breaks an Arabic word. A left-to-right one is left as it is.
    void systemWindowsFitRightToLeft_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<bool>("fitted");
        QTest::newRow("right to left") << Qt::RightToLeft << true;
        QTest::newRow("left to right") << Qt::LeftToRight << false;
    }
    void systemWindowsFitRightToLeft()
    {
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(bool, fitted);
        QApplication::setLayoutDirection(direction);
        QPixmap mark(16, 16);
        mark.fill(Qt::red);
        const auto underlines = [](const QWidget* w) { return w->style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, w); };
        QWidget before;
        const int plainUnderline = underlines(&before);
        {
            platform::ui::SystemDialogScope plain;
            QDialog question;
            auto* layout = new QVBoxLayout(&question);
            auto* label = new QLabel(QStringLiteral("ال&ملفّ الخرج:"), &question);
            auto* buttons = new QDialogButtonBox(&question);
            QPushButton* cancel = buttons->addButton(QStringLiteral("ألغِ"), QDialogButtonBox::RejectRole);
            cancel->setIcon(QIcon(mark));
            layout->addWidget(label);
            layout->addWidget(buttons);
            question.show();
            QVERIFY(QTest::qWaitForWindowExposed(&question));
            QCOMPARE(cancel->icon().isNull(), fitted);
            QCOMPARE(cancel->text(), QStringLiteral("ألغِ"));
            QCOMPARE(underlines(label), fitted ? 0 : plainUnderline);
            // The shortcut key stays.
            QCOMPARE(label->text(), QStringLiteral("ال&ملفّ الخرج:"));
        }
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
};

QUILLORA_TEST(TestSystemDialog)
#include "test_system_dialog.moc"
