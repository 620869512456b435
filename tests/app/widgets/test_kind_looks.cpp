/*
 * Checks the style sheets that the flat-look helpers write, by comparing their exact text. The
 * helpers turn colours and sizes into a rule whose selector is a widget kind, and add rules for
 * focus or the checked state where those are given. The widgets are not shown, so nothing here
 * proves how a sheet is drawn. An invalid QColor means that a colour was not given, and what the
 * sheet then says depends on the helper and its options.
 */
#include "app/widgets/flat_looks.h"
#include "tests/support/test_registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

// The looks that name a widget's own kind in their sheet, so the widgets inside keep theirs.
class TestKindLooks : public QObject {
    Q_OBJECT
private slots:
    void kindLookNamesTheStandardKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("push button") << "QPushButton" << "QPushButton{color:#112233;padding:8px;}";
        QTest::newRow("tool button") << "QToolButton" << "QToolButton{color:#112233;padding:8px;}";
        QTest::newRow("check box") << "QCheckBox" << "QCheckBox{color:#112233;padding:8px;}";
        QTest::newRow("combo box") << "QComboBox" << "QComboBox{color:#112233;padding:8px;}";
        QTest::newRow("label") << "QLabel" << "QLabel{color:#112233;padding:8px;}";
        QTest::newRow("plain widget") << "QWidget" << "QWidget{color:#112233;padding:8px;}";
    }
    void kindLookNamesTheStandardKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, sheet);
        // The widget reaches the helper as a QWidget pointer, so the selector has to come from the
        // object's run-time kind. The branches are spelled out because a name in the data cannot
        // construct a C++ type.
        std::unique_ptr<QWidget> w;
        if (kind == QLatin1String("QPushButton"))
            w = std::make_unique<QPushButton>();
        else if (kind == QLatin1String("QToolButton"))
            w = std::make_unique<QToolButton>();
        else if (kind == QLatin1String("QCheckBox"))
            w = std::make_unique<QCheckBox>();
        else if (kind == QLatin1String("QComboBox"))
            w = std::make_unique<QComboBox>();
        else if (kind == QLatin1String("QLabel"))
            w = std::make_unique<QLabel>();
        else
            w = std::make_unique<QWidget>();
        app::setKindInkStyle(w.get(), QColor(0x11, 0x22, 0x33), QStringLiteral("padding:8px;"));
        QCOMPARE(w->styleSheet(), sheet);
    }

    void kindLookWithoutInkWritesOnlyItsDeclarations()
    {
        QPushButton b;
        // An invalid ink leaves the color declaration out, so the text colour is still decided
        // elsewhere.
        app::setKindInkStyle(&b, QColor(), QStringLiteral("text-align:left;"));
        QCOMPARE(b.styleSheet(), QStringLiteral("QPushButton{text-align:left;}"));
    }

    void fieldLeavesTheThemeWhatItIsNotGiven()
    {
        QLineEdit bare;
        // Without ink and with a theme border, neither color nor border is written, and the
        // theme's own values stay in force. Designated initialisers must follow the order in which
        // the struct declares its members, or the code does not compile.
        app::paintField(&bare,
            { .ground = QColor(0xFF, 0xFF, 0xFF), .themeBorder = true, .radius = 8, .padding = QStringLiteral("0 10px") });
        QCOMPARE(bare.styleSheet(), QStringLiteral("QLineEdit{background:#ffffff;border-radius:8px;padding:0 10px;}"));

        QComboBox full;
        // A focus width of 0 writes border-color alone, so the 1px border keeps its width when the
        // field takes the focus.
        app::paintField(&full,
            { .ground = QColor(0xFF, 0xFF, 0xFF), .ink = QColor(0x11, 0x22, 0x33), .border = QColor(0x44, 0x55, 0x66),
                .radius = 10, .padding = QStringLiteral("0 8px"), .extra = QStringLiteral("font-size:14px;"),
                .focus = QColor(0x77, 0x88, 0x99), .focusWidth = 0 });
        QCOMPARE(full.styleSheet(),
            QStringLiteral("QComboBox{background:#ffffff;color:#112233;border:1px solid #445566;border-radius:10px;"
                           "padding:0 8px;font-size:14px;}QComboBox:focus{border-color:#778899;}"));
    }

    // The focus rule is written once per kind because a pseudo-state belongs to a single selector:
    // QLineEdit,QPlainTextEdit:focus would restyle line edits without focus as well. With a width
    // of 2 the rule sets the whole border, since the base rule draws none that could be
    // recoloured.
    void sharedFieldSheetNamesEachKindAndItsFocus()
    {
        // A form's sheet over several kinds: no border given draws none, and each kind
        // takes the focus border of its own width.
        QCOMPARE(app::fieldSheet({ .kinds = QStringLiteral("QLineEdit,QPlainTextEdit"), .ground = QColor(0xFF, 0xFF, 0xFF),
                     .radius = 10, .padding = QStringLiteral("6px"), .focus = QColor(0xA9, 0x4F, 0x1B), .focusWidth = 2 }),
            QStringLiteral("QLineEdit,QPlainTextEdit{background:#ffffff;border:none;border-radius:10px;padding:6px;}"
                           "QLineEdit:focus{border:2px solid #a94f1b;}QPlainTextEdit:focus{border:2px solid #a94f1b;}"));
    }

    void toggleChipDrawsItsCheckedState()
    {
        QToolButton chip;
        // The invalid QColor is the border at rest and gives border:none, while the checked rule
        // draws its own. Radius and padding are not repeated there, since a checked button also
        // matches the first rule and keeps them.
        app::paintCheckableChip(&chip, QColor(0xFF, 0xFF, 0xFF), QColor(0x11, 0x22, 0x33), QColor(), 14,
            QStringLiteral("padding:4px 12px;"), QColor(0xA9, 0x4F, 0x1B), QColor(0xFF, 0xFF, 0xFF),
            QColor(0xA9, 0x4F, 0x1B), QStringLiteral("font-weight:700;"));
        QCOMPARE(chip.styleSheet(),
            QStringLiteral("QToolButton{background:#ffffff;color:#112233;border:none;border-radius:14px;"
                           "padding:4px 12px;}QToolButton:checked{background:#a94f1b;color:#ffffff;"
                           "border:1px solid #a94f1b;font-weight:700;}"));
    }
};

QUILLORA_TEST(TestKindLooks)
#include "test_kind_looks.moc"
