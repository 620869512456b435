// The host's pure rules: argument conversion, DPI geometry, the title-bar theme, the
// project paths and the plug-in order.

#include "host/core/engine_library.h"
#include "host/core/engine_project.h"
#include "host/core/native_plugins.h"
#include "host/core/utf8_arguments.h"
#include "host/core/window_geometry.h"
#include "tests/support/test_registry.h"

#include <QTest>

// QtTest keeps row values by meta-type, so types unknown to Qt must be declared before they can be
// columns.
Q_DECLARE_METATYPE(std::u16string)
Q_DECLARE_METATYPE(host::Rect)

class HostCoreTest : public QObject {
    Q_OBJECT

private slots:
    void toUtf8_data()
    {
        QTest::addColumn<std::u16string>("wide");
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("ascii option") << std::u16string(u"--x") << QByteArray("--x");
        QTest::newRow("u umlaut is two bytes") << std::u16string(u"\u00FC") << QByteArray("\xC3\xBC");
        QTest::newRow("arabic") << std::u16string(u"\u0645\u0637\u0639\u0645")
                                << QByteArray("\xD9\x85\xD8\xB7\xD8\xB9\xD9\x85");
        // One character above U+FFFF takes two UTF-16 units, D83D DE00, and must become one
        // four-byte sequence rather than two three-byte ones.
        QTest::newRow("surrogate pair") << std::u16string(u"\U0001F600") << QByteArray("\xF0\x9F\x98\x80");
        // The literal is cut in two because a hex escape takes every hex digit after it, so
        // "\xD83Db" would swallow the b. The high half has no low half behind it, and the whole
        // result is empty: the valid a and b are lost too.
        QTest::newRow("unpaired high surrogate") << std::u16string(u"a\xD83D"
                                                                   u"b")
                                                 << QByteArray();
        QTest::newRow("lone low surrogate") << std::u16string(u"\xDE00") << QByteArray();
        // The result is the same as for a failed conversion, so a caller can't tell the two apart
        // from the text alone.
        QTest::newRow("empty") << std::u16string() << QByteArray();
    }

    void toUtf8()
    {
        QFETCH(std::u16string, wide);
        QFETCH(QByteArray, utf8);
        QCOMPARE(QByteArray::fromStdString(host::ToUtf8(wide.c_str())), utf8);
    }

    void toUtf8BoundsAndNothing()
    {
        QCOMPARE(host::ToUtf8(nullptr), std::string());
        // Units past 32,767 are not converted.
        const std::u16string longText(40000, u'a');
        // Each a is one unit and one byte, so the byte count equals the number of units converted.
        QCOMPARE(host::ToUtf8(longText.c_str()).size(), std::size_t(host::kMaxWideUnits));
        // The bound may split a pair: its high half alone fails the text.
        std::u16string splitPair(host::kMaxWideUnits - 1, u'a');
        // The text is 32,766 letters plus a pair, 32,768 units in all. Cutting at 32,767 keeps the
        // high half and drops the low one.
        splitPair += u"\U0001F600";
        QCOMPARE(host::ToUtf8(splitPair.c_str()), std::string());
    }

    void entryArguments()
    {
        using Split = std::optional<std::vector<std::u16string>>;
        // The first element is the program's own name, with or without a folder, and is dropped.
        QCOMPARE(host::EntryArguments(Split { { u"C:\\Quillora\\Quillora.exe", u"--x", u"\u00FC" } }),
            (std::vector<std::string> { "--x", "\xC3\xBC" }));
        QCOMPARE(host::EntryArguments(Split { { u"Quillora.exe" } }), std::vector<std::string> {});
        // A command line that could not be split gives no arguments rather than an error.
        QCOMPARE(host::EntryArguments(std::nullopt), std::vector<std::string> {});
        // A failed conversion keeps its place as an empty text.
        QCOMPARE(host::EntryArguments(Split { { u"Quillora.exe", u"a", u"\xD800", u"b" } }),
            (std::vector<std::string> { "a", "", "b" }));
    }

    void scaledFrame_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("96 dpi") << 96 << 10 << 10 << 1366 << 820;
        // The factor is 120 / 96 = 1.25, so 10 becomes 12.5 and then 12, 1366 becomes 1707.5 and
        // then 1707, and 820 becomes exactly 1025.
        QTest::newRow("120 dpi, cut toward zero") << 120 << 12 << 12 << 1707 << 1025;
        QTest::newRow("144 dpi") << 144 << 15 << 15 << 2049 << 1230;
    }

    void scaledFrame()
    {
        QFETCH(int, dpi);
        // Origin and size are scaled separately. Scaling the right edge instead would give 1376 *
        // 1.25 = 1720, and 1720 - 12 is a width of 1708, not the expected 1707.
        const host::Rect r = host::ScaledWindowFrame({ 10, 10 }, { 1366, 820 }, dpi);
        QTEST(r.left, "x");
        QTEST(r.top, "y");
        QTEST(r.width(), "width");
        QTEST(r.height(), "height");
    }

    // The first window under a window manager: 1366 x 820 at (10, 10) on a 1366 x 900
    // screen with a 28-pixel panel and a frame of 5 / 30 / 5 / 5 ran 11 pixels off the
    // right edge; it is brought inside with its frame.
    void fitInside_data()
    {
        QTest::addColumn<host::Rect>("client");
        QTest::addColumn<host::Rect>("area");
        QTest::addColumn<host::Rect>("fitted");
        const host::Rect screen { 0, 28, 1366, 900 };
        // The frame leaves 1366 - 5 - 5 = 1356 for the width, so the client runs from 5 to 1361.
        // The height of 820 fits and is kept, but the top moves down to 28 + 30 = 58.
        QTest::newRow("too wide and off the right edge")
            << host::Rect { 10, 10, 1376, 830 } << screen << host::Rect { 5, 58, 1361, 878 };
        QTest::newRow("fits already")
            << host::Rect { 100, 100, 1200, 800 } << screen << host::Rect { 100, 100, 1200, 800 };
        // The size of 1100 x 700 is kept. The lowest bottom edge is 900 - 5 = 895, which puts the
        // top at 195.
        QTest::newRow("off the bottom, moved up")
            << host::Rect { 100, 300, 1200, 1000 } << screen << host::Rect { 100, 195, 1200, 895 };
        // The left edge stays negative because the area itself is. The height shrinks from 1060 to
        // 1080 - 30 - 5 = 1045.
        QTest::newRow("second monitor left of the first") << host::Rect { -1900, 40, -100,
            1100 } << host::Rect { -1920, 0, 0, 1080 } << host::Rect { -1900, 30, -100, 1075 };
        // Only 790 x 565 is free inside the frame, yet the minimum of 1024 x 700 wins. The
        // rectangle starts at 5, 30 and runs over the right and bottom edges.
        QTest::newRow("screen smaller than the minimum keeps the corner inside") << host::Rect { 10, 10, 1376,
            830 } << host::Rect { 0, 0, 800, 600 } << host::Rect { 5, 30, 1029, 730 };
    }

    void fitInside()
    {
        QFETCH(host::Rect, client);
        QFETCH(host::Rect, area);
        QFETCH(host::Rect, fitted);
        const host::Margins frame { 5, 30, 5, 5 };
        const host::Rect r = host::FitInside(client, frame, area, { 1024, 700 });
        QCOMPARE(r, fitted);
        // The 10 and 35 are the frame's widths and heights added up. The check is skipped where
        // the minimum size can't fit, as in the last row, where 1024 + 10 exceeds 800.
        if (r.width() + 10 <= area.width() && r.height() + 35 <= area.height()) {
            QVERIFY(r.left - frame.left >= area.left && r.right + frame.right <= area.right);
            QVERIFY(r.top - frame.top >= area.top && r.bottom + frame.bottom <= area.bottom);
        }
    }

    void scaleCutsTowardZeroForNegativeOrigins()
    {
        // A monitor left of the primary one: -10 * 1.25 = -12.5 gives -12, not -13.
        QCOMPARE(host::Scale(-10, host::ScaleForDpi(120)), -12);
    }

    void titleBarTheme()
    {
        QCOMPARE(host::TitleBarDark(0u), std::optional<bool>(true));
        QCOMPARE(host::TitleBarDark(1u), std::optional<bool>(false));
        // No value in gives no value out, not a default of light, so the caller can leave the
        // title bar as it is.
        QCOMPARE(host::TitleBarDark(std::nullopt), std::optional<bool>());
    }

    void projectPaths()
    {
        const host::EngineProject p = host::MakeEngineProject();
        // Expected paths are built with the host's own separator, so the test doesn't depend on
        // which one the platform uses.
        const std::u16string sep(1, host::kPathSeparator);
        QCOMPARE(p.assetsPath, u"data" + sep + u"assets");
        QCOMPARE(p.icuDataPath, u"data" + sep + u"icudtl.dat");
        QCOMPARE(p.appLibraryPath, u"data" + sep + u"app.so");
        // Entry arguments start empty here. RunHost supplies them from the command line.
        QVERIFY(p.entryPoint.empty());
        QVERIFY(p.entryArguments.empty());
        QCOMPARE(host::ResolveAgainst(u"/opt/quillora", p.appLibraryPath),
            u"/opt/quillora" + sep + u"data" + sep + u"app.so");
    }

    void libraryPathStaysInsideTheProgramFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("contained");
        QTest::newRow("data/app.so") << "data/app.so" << true;
        QTest::newRow("windows form") << "data\\app.so" << true;
        QTest::newRow("absolute") << "/tmp/app.so" << false;
        QTest::newRow("drive") << "C:\\app.so" << false;
        // The path goes down one folder and up two, so it ends above the program folder although
        // it starts with data.
        QTest::newRow("parent") << "data/../../app.so" << false;
        QTest::newRow("empty") << "" << false;
    }

    void libraryPathStaysInsideTheProgramFolder()
    {
        QFETCH(QString, path);
        QTEST(host::IsContainedRelativePath(path.toStdU16String()), "contained");
    }

    // The order is part of the contract. The opening log in the host window test lists the same
    // names, so a change to the table means changing both.
    void pluginOrder()
    {
        QStringList names;
        for (const host::NativePlugin& p : host::kNativePlugins)
            names << QString::fromUtf8(p.registrationName.data(), qsizetype(p.registrationName.size()));
        QCOMPARE(names,
            (QStringList { "app_links", "connectivity", "file_selection", "push_core", "geolocation",
                "local_auth", "printing", "url_launcher" }));
    }
};

QUILLORA_TEST(HostCoreTest)
#include "test_host_core.moc"
