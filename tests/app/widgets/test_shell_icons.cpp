/*
 * Checks the shell's icon drawings against the names the app's own tables use. One helper gathers
 * those names, and the tests ask that each has a drawing and that it paints visibly and only
 * within its box, mirrored or not. A last test compares renderings to see which icons turn in
 * right-to-left.
 */
#include "app/domain/home/activity_rules.h"
#include "app/screens/modules/workspaces.h"
#include "app/widgets/nav/nav_options.h"
#include "app/widgets/nav/shell_icons.h"
#include "tests/support/test_registry.h"

#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTest>

namespace {

// Every icon name the catalogue (with all integrations on and off), the bar options,
// the quick actions and the activity modules use.
QStringList usedShellIconNames()
{
    QSet<QString> names;
    // The catalogue is read with every integration on and again with every one off, so entries
    // that depend on either answer are gathered; the set drops the repeats.
    for (const bool on : { true, false }) {
        for (const app::Workspace& ws : app::kWorkspaces([on](const QString&) { return on; })) {
            names << ws.icon;
            for (const app::WorkspaceSection& section : ws.sections)
                for (const app::ModuleEntry& entry : section.modules)
                    names << entry.icon;
        }
    }
    for (const app::NavSlot& slot : app::allNavOptions())
        names << slot.icon;
    for (const app::QuickAction& action : app::allQuickActions())
        names << action.icon;
    for (const app::ActivityModuleStyle& style : app::activityModuleStyles())
        names << style.icon;
    // A QSet has no fixed order, so sorting keeps the list and any failure message the same from
    // run to run.
    QStringList list(names.begin(), names.end());
    list.sort();
    return list;
}

} // namespace

class TestShellIcons : public QObject {
    Q_OBJECT

private slots:
    void everyUsedNameHasADrawing()
    {
        const QStringList names = usedShellIconNames();
        // Guards against a gathering step that comes back nearly empty, which would let the loop
        // below pass without checking much.
        QVERIFY(names.size() > 60);
        QStringList missing;
        for (const QString& name : names)
            if (!app::hasShellIcon(name))
                missing << name;
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
        QVERIFY(!app::hasShellIcon(QStringLiteral("no_such_icon")));
        QVERIFY(app::hasShellIcon(QStringLiteral("calendar"))); // a platform glyph
    }

    void iconsPaintInsideTheirBox()
    {
        // A 24 pixel box centred in a 48 pixel image leaves 12 pixels on every side to catch stray
        // paint.
        const QRect box(12, 12, 24, 24);
        for (const QString& name : usedShellIconNames()) {
            for (const bool mirrored : { false, true }) {
                QImage img(48, 48, QImage::Format_ARGB32_Premultiplied);
                img.fill(Qt::transparent);
                {
                    // The inner scope ends the painter before the image's pixels are read.
                    QPainter p(&img);
                    app::paintShellIcon(p, box, name, Qt::black, mirrored);
                }
                // Even a faintly covered pixel counts, so a soft edge spilling one pixel over the
                // box fails the test.
                int inside = 0, outside = 0;
                for (int y = 0; y < img.height(); ++y)
                    for (int x = 0; x < img.width(); ++x)
                        if (qAlpha(img.pixel(x, y)) > 0)
                            ++(box.contains(x, y) ? inside : outside);
                QVERIFY2(inside > 20, qPrintable(name));
                QVERIFY2(outside == 0, qPrintable(name));
            }
        }
    }

    void onlyDirectionalIconsTurnInRightToLeft()
    {
        const auto render = [](const QString& name, bool mirrored) {
            return app::shellIconPixmap(name, Qt::black, 24, mirrored).toImage();
        };
        // An exit arrow points along the reading direction and must differ when mirrored; upload
        // and swap must come out pixel for pixel the same.
        QVERIFY(render("exit", true) != render("exit", false));
        QCOMPARE(render("upload", true), render("upload", false));
        QCOMPARE(render("swap", true), render("swap", false));
    }
};

QUILLORA_TEST(TestShellIcons)
#include "test_shell_icons.moc"
