/*
 * Renders a sign-in field over a dark backdrop while the application-wide theme is applied, then
 * counts the light pixels in a picture of its line edit. The style sheet belongs to the whole
 * application, so it is saved before the theme goes on and put back afterwards.
 */
#include "app/screens/auth/sign_in_components.h"
#include "app/theme/colmera_theme.h"
#include "tests/support/pixel_count.h"
#include "tests/support/test_registry.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

// The application's field style inks and pads every line edit; the sign-in fields on
// the dark glass must still show what is typed, secrets included.
class TestFieldsUnderAppStyle : public QObject {
    Q_OBJECT
private slots:
    void typedTextStaysLightOnTheGlass_data()
    {
        QTest::addColumn<bool>("obscure");
        QTest::newRow("email") << false;
        QTest::newRow("password") << true;
    }
    void typedTextStaysLightOnTheGlass()
    {
        QFETCH(bool, obscure);
        const QString before = qApp->styleSheet();
        app::applyColmeraTheme(app::colmeraTheme());
        QWidget backdrop;
        backdrop.setStyleSheet(QStringLiteral("background:#10231c;"));
        backdrop.resize(380, 90);
        auto* field = new app::signin::FrostField(QStringLiteral("Field"), app::AuthIcon::Mail, obscure, &backdrop);
        field->setGeometry(0, 0, 380, 90);
        backdrop.show();
        field->setText(QStringLiteral("WWWWWWWW"));
        const QImage shot = field->edit()->grab().toImage();
        const int light = testsupport::lightPixels(shot, 170);
        // Restored ahead of the check because QVERIFY2 returns on failure, which would leave the
        // theme on for later tests.
        qApp->setStyleSheet(before);
        QVERIFY2(light > 40, qPrintable(QString::number(light)));
    }
};

QUILLORA_TEST(TestFieldsUnderAppStyle)
#include "test_fields_under_app_style.moc"
