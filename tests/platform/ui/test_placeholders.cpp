#include "platform/ui/placeholders.h"
#include "tests/support/contrast.h"
#include "tests/support/test_registry.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

// A field whose style sheet sets its colour gets a placeholder that reads on its ground,
// and keeps following the sheet when the sheet changes.
class TestPlaceholders : public QObject {
    Q_OBJECT
private slots:
    void placeholdersReadOnTheirGround_data()
    {
        QTest::addColumn<QString>("ink");
        QTest::addColumn<QString>("ground");
        QTest::newRow("light") << "#1e1b14" << "#ffffff";
        QTest::newRow("paper") << "#1e1b14" << "#fbf8f2";
        QTest::newRow("dark") << "#efead8" << "#1b2f27";
    }
    void placeholdersReadOnTheirGround()
    {
        QFETCH(QString, ink);
        QFETCH(QString, ground);
        platform::ui::installReadablePlaceholders();
        QWidget page;
        auto* field = new QLineEdit(&page);
        field->setPlaceholderText(QStringLiteral("Search…"));
        field->setStyleSheet(QStringLiteral("QLineEdit{color:%1;background:%2;}").arg(ink, ground));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCoreApplication::processEvents();
        const QPalette& p = field->palette();
        QCOMPARE(p.color(QPalette::Text).name(), ink);
        const qreal ratio = testsupport::contrastRatio(p.color(QPalette::PlaceholderText), QColor(ground));
        QVERIFY2(ratio >= 4.5 && ratio < 8,
            qPrintable(QStringLiteral("%1: placeholder %2, base %3")
                           .arg(ratio)
                           .arg(p.color(QPalette::PlaceholderText).name(QColor::HexArgb), p.color(QPalette::Base).name())));

        // A new sheet: the text takes the new colour and the placeholder follows it.
        field->setStyleSheet(QStringLiteral("QLineEdit{color:#ffffff;background:#000000;}"));
        QCoreApplication::processEvents();
        QCOMPARE(field->palette().color(QPalette::Text).name(), QStringLiteral("#ffffff"));
        QVERIFY(testsupport::contrastRatio(field->palette().color(QPalette::PlaceholderText), Qt::black) >= 4.5);
    }
};

QUILLORA_TEST(TestPlaceholders)
#include "test_placeholders.moc"
