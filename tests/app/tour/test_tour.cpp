// The tour of every screen: signed into demo mode as the owner, every screen the
// registry knows is opened in four modes (English light, Arabic light, English dark,
// Arabic dark), left to settle and checked for crashes, hangs, error states, English
// texts in Arabic, texts below the contrast they need, light boxes on dark pages, and
// reads that ask more rows than the backend's 1,000-row cap lets one answer hold.
//
// Each mode runs in a process of its own, all at once; the parent watches them, so a
// screen that crashes or blocks the event loop is named and the rest of its mode goes
// on in a fresh process. The faults found are compared with known_faults.tsv beside
// this file: a fault not listed fails, and so does a listed fault that is gone (the
// list only shrinks). QUILLORA_TOUR_WRITE=<file> writes the faults found to a file in
// the list's format; QUILLORA_TOUR_ONLY=<regex> tours the matching screens only;
// QUILLORA_TOUR_SHOTS=<folder> saves each screen as <screen>-<mode>.png there.

#include "app/app_state.h"
#include "app/core/app_state.h"
#include "app/demo/demo_rest.h"
#include "app/demo/demo_store.h"
#include "app/navigation/screen_registry.h"
#include "app/quillora_app.h"
#include "app/services/permission_service.h"
#include "app/theme/fonts.h"
#include "app/utils/values.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/navigator.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/app/tour/tour_probe.h"
#include "tests/app/tour/tour_screens.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <cstdio>
#include <map>
#include <memory>
#include <set>

namespace {

struct Mode {
    const char* name;
    bool arabic;
    bool dark;
};
constexpr Mode kModes[] = {
    { "en-light", false, false },
    { "ar-light", true, false },
    { "en-dark", false, true },
    { "ar-dark", true, true },
};

constexpr int kHangMs = 10000;
const QSize kWindow(1280, 800);
constexpr int kTallest = 4000;

QString dataPath(const char* file)
{
    return QStringLiteral(QUILLORA_TEST_DATA_DIR "/") + QString::fromLatin1(file);
}

QString escaped(QString s)
{
    s.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

// One line to the parent, written at once.
void tell(const QStringList& fields)
{
    QStringList f;
    for (const QString& x : fields)
        f << escaped(x);
    const QByteArray line = "@tour\t" + f.join(QLatin1Char('\t')).toUtf8() + "\n";
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------------------
// The child: one mode, a list of screens.

// Turns the event loop until the screen shows no spinner and its texts stay the same
// for a moment. False when a spinner still shows after the hang limit.
bool settle(QWidget* window)
{
    QElapsedTimer clock;
    clock.start();
    QString last;
    int steady = 0;
    while (clock.elapsed() < kHangMs) {
        QTest::qWait(40);
        if (tour::loading(window)) {
            steady = 0;
            continue;
        }
        const QString now = tour::shownDigest(window);
        steady = now == last ? steady + 1 : 0;
        last = now;
        if (steady >= 3 && clock.elapsed() >= 200)
            return true;
    }
    return !tour::loading(window);
}

// Grows the window until its scroll areas need no scrolling (up to kTallest), so every
// text of the screen is painted once.
bool unfold(QWidget* window)
{
    bool grown = false;
    for (int round = 0; round < 3; ++round) {
        int need = 0;
        for (auto* area : window->findChildren<QAbstractScrollArea*>()) {
            if (!area->isVisible())
                continue;
            int more = area->verticalScrollBar()->maximum();
            if (auto* view = qobject_cast<QAbstractItemView*>(area);
                view && view->verticalScrollMode() == QAbstractItemView::ScrollPerItem)
                more *= std::max(1, view->sizeHintForRow(0));
            need = std::max(need, more);
        }
        const int height = std::min(kTallest, window->height() + need);
        if (need <= 0 || height == window->height())
            return grown;
        window->resize(window->width(), height);
        grown = true;
        QTest::qWait(40);
    }
    return grown;
}

void check(const QString& screen, const Mode& mode, QWidget* window, const tour::AllowList& allow,
    const QList<std::pair<QString, QString>>& failedRequests)
{
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (const QString shots = qEnvironmentVariable("QUILLORA_TOUR_SHOTS"); !shots.isEmpty())
        shot.save(QDir(shots).filePath(screen + QLatin1Char('-') + QLatin1String(mode.name) + QStringLiteral(".png")));
    const QList<tour::DrawnText> texts = tour::recordTexts(window);

    for (const QString& e : tour::errorStates(window, texts))
        tell({ QStringLiteral("fault"), screen, QStringLiteral("error"), tour::faultText(e), QString() });
    for (const auto& [request, answer] : failedRequests)
        tell({ QStringLiteral("fault"), screen, QStringLiteral("error"), tour::faultText(request), answer });

    std::set<QString> english;
    std::map<QString, std::pair<qreal, QString>> contrast;
    const QString theme = mode.dark ? QStringLiteral("dark") : QStringLiteral("light");
    for (const tour::DrawnText& t : texts) {
        const QRect box = t.rect.toAlignedRect();
        if (!box.intersects(shot.rect()))
            continue;
        const QString owner = tour::ownerText(window, t);
        if (tour::faultText(owner).isEmpty())
            continue;
        if (mode.arabic && !tour::englishWords(t.text, allow).isEmpty())
            english.insert(tour::faultText(owner));
        if (t.color.alpha() == 0)
            continue;
        const QColor behind = tour::backgroundBehind(shot, box, t.color);
        // A see-through pen shows as its blend with what is behind it.
        const qreal a = t.color.alphaF();
        const QColor ink = QColor::fromRgbF(t.color.redF() * a + behind.redF() * (1 - a),
            t.color.greenF() * a + behind.greenF() * (1 - a), t.color.blueF() * a + behind.blueF() * (1 - a));
        const qreal ratio = tour::contrastRatio(ink, behind);
        if (ratio + 1e-6 >= tour::requiredContrast(t.pixelSize, t.bold))
            continue;
        const QString key = tour::faultText(owner);
        auto it = contrast.find(key);
        if (it == contrast.end() || ratio < it->second.first)
            contrast[key] = { ratio,
                QStringLiteral("%1:1, %2 on %3, %4 px").arg(ratio, 0, 'f', 2).arg(ink.name(), behind.name()).arg(t.pixelSize) };
    }
    for (const QString& e : english)
        tell({ QStringLiteral("fault"), screen, QStringLiteral("english"), e, QString() });
    for (const auto& [key, why] : contrast)
        tell({ QStringLiteral("fault"), screen, QStringLiteral("contrast-") + theme, key, why.second });
    if (mode.dark)
        for (const tour::LightBox& b : tour::lightBoxes(window, shot))
            tell({ QStringLiteral("fault"), screen, QStringLiteral("light-box"), b.name,
                QStringLiteral("%1% light").arg(qRound(b.share * 100)) });
}

// Demo mode as the owner in the mode's language and theme. The sign-in screens leave
// demo mode and others switch the language or theme: every screen starts from here.
void signIn(const Mode& mode, bool first = false)
{
    auto& state = app::AppState::instance();
    // The language first: the demo's sample texts are seeded in it.
    const QString language = mode.arabic ? QStringLiteral("ar") : QStringLiteral("en");
    if (state.language() != language)
        state.setLanguage(language);
    if (core::AppState::instance().language() != language)
        core::AppState::instance().setLanguage(language);
    if (first || !app::AppConfig::isDemo() || state.role() != QLatin1String("owner")
        || state.restaurantName().isEmpty())
        testsupport::waitTask(state.enterDemo());
    if (state.darkMode() != mode.dark)
        state.toggleDarkMode();
}

void runChild(const Mode& mode, const QStringList& screens)
{
    app::loadBundledFonts();
    platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
    app::PermissionService::instance().clear();
    // Lives as long as the backend client that reports into it.
    static QList<std::pair<QString, QString>> failed;
    testsupport::useDemoBackend([](const platform::http::HttpRequest& r, int status, const QString& why) {
        // A screen that leaves demo mode (the sign-in screens) talks to no demo.
        if ((status >= 400 || status == 0) && app::AppConfig::isDemo())
            failed.append({ QStringLiteral("request %1 %2 failed").arg(QString::fromLatin1(r.method), r.url.path()),
                QStringLiteral("%1 %2").arg(status ? QString::number(status) : why, r.url.query(QUrl::FullyDecoded)) });
    });
    signIn(mode, true);

    tour::AllowList allow = tour::AllowList::load(dataPath("allow_list.txt"));
    allow.addDemoNames();

    app::QuilloraApp root;
    root.navigator()->removeAllAndPush(new QWidget);
    root.resize(kWindow);
    root.show();
    QTest::qWait(50);
    const QObjectList base = root.children();
    failed.clear();

    for (const QString& screen : screens) {
        signIn(mode);
        QTest::qWait(10);
        failed.clear();
        app::DemoRest::takeOverCapReads();
        tell({ QStringLiteral("open"), screen });
        QWidget* w = app::ScreenRegistry::instance().create(screen, tour::argumentsFor(screen));
        if (!w) {
            tell({ QStringLiteral("fault"), screen, QStringLiteral("error"), QStringLiteral("not created"), QString() });
            tell({ QStringLiteral("done"), screen });
            continue;
        }
        root.navigator()->push(w);
        if (!settle(&root))
            tell({ QStringLiteral("fault"), screen, QStringLiteral("hang"), QStringLiteral("still loading after 10 s"),
                QString::fromLatin1(mode.name) });
        if (unfold(&root))
            settle(&root);
        tell({ QStringLiteral("settled"), screen });
        check(screen, mode, &root, allow, failed);
        failed.clear();
        // A read that asked more rows than one answer holds and did not page.
        for (const app::DemoRest::OverCapRead& r : app::DemoRest::takeOverCapReads())
            tell({ QStringLiteral("fault"), screen, QStringLiteral("over-cap-read"),
                QString::fromStdString(r.table), QString::fromStdString(r.query) });

        // Back to an empty stack, the window's size and no overlays or windows left open.
        root.navigator()->removeAllAndPush(new QWidget);
        for (QObject* c : root.children())
            if (!base.contains(c) && c->isWidgetType())
                static_cast<QWidget*>(c)->deleteLater();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != &root && top->isVisible())
                top->close();
        root.resize(kWindow);
        QTest::qWait(20);
        failed.clear();
        tell({ QStringLiteral("done"), screen });
    }
}

// ---------------------------------------------------------------------------------------
// The parent: runs the modes, watches them, gathers the faults.

struct Fault {
    QString screen, kind, detail;
    bool operator<(const Fault& o) const { return line() < o.line(); }
    QString line() const { return screen + QLatin1Char('\t') + kind + QLatin1Char('\t') + detail; }
};

struct Tally {
    int opened = 0, crashed = 0, hung = 0, errored = 0;
    std::map<Fault, QStringList> faults; // fault -> what was seen, per mode
};

class ModeRun {
public:
    ModeRun(const Mode& mode, QStringList screens, Tally& tally)
        : _mode(mode)
        , _left(std::move(screens))
        , _tally(tally)
    {
    }
    bool finished() const { return _left.isEmpty() && !_process; }
    bool running() const { return _process != nullptr; }

    void start()
    {
        _process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUILLORA_TOUR_CHILD"), QString::fromLatin1(_mode.name));
        env.insert(QStringLiteral("QUILLORA_TOUR_SCREENS"), _left.join(QLatin1Char(',')));
        _process->setProcessEnvironment(env);
        _process->setProcessChannelMode(QProcess::SeparateChannels);
        _process->setStandardErrorFile(QProcess::nullDevice());
        _process->start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("-class"), QStringLiteral("TestTour"), QStringLiteral("everyScreenInFourModes") });
        _current.clear();
        _since.start();
        _erroredHere = false;
    }

    // Reads what the child said; restarts it past a screen that crashed or hung.
    void poll()
    {
        if (!_process)
            return;
        while (_process->canReadLine())
            hear(QString::fromUtf8(_process->readLine()).chopped(1));
        const bool ended = _process->state() == QProcess::NotRunning;
        const int limit = _settled ? 4 * kHangMs : kHangMs + 5000;
        if (!ended && !_current.isEmpty() && _since.elapsed() > limit) {
            _process->kill();
            _process->waitForFinished(3000);
            lost(QStringLiteral("hang"), QStringLiteral("no answer for %1 s").arg(limit / 1000));
            return;
        }
        if (!ended)
            return;
        while (_process->canReadLine())
            hear(QString::fromUtf8(_process->readLine()).chopped(1));
        if (!_current.isEmpty()) {
            lost(QStringLiteral("crash"), QStringLiteral("exit %1").arg(_process->exitCode()));
            return;
        }
        _process.reset();
        _left.clear();
    }

private:
    void hear(const QString& line)
    {
        if (!line.startsWith(QLatin1String("@tour\t")))
            return;
        const QStringList f = line.split(QLatin1Char('\t'));
        const QString what = f.value(1), screen = f.value(2);
        if (what == QLatin1String("open")) {
            _current = screen;
            _since.restart();
            _settled = false;
            _erroredHere = false;
            ++_tally.opened;
        } else if (what == QLatin1String("settled")) {
            _settled = true;
            _since.restart();
        } else if (what == QLatin1String("done")) {
            _left.removeOne(screen);
            _current.clear();
        } else if (what == QLatin1String("fault")) {
            const QString kind = f.value(3);
            QString detail = f.value(4);
            if (kind == QLatin1String("hang") || kind == QLatin1String("crash")) {
                ++(kind == QLatin1String("hang") ? _tally.hung : _tally.crashed);
                detail.clear();
            }
            if (kind == QLatin1String("error") && !_erroredHere) {
                _erroredHere = true;
                ++_tally.errored;
            }
            QString seen = QString::fromLatin1(_mode.name);
            if (!f.value(5).isEmpty())
                seen += QStringLiteral(": ") + f.value(5);
            _tally.faults[{ screen, kind, detail }] << seen;
        }
    }

    void lost(const QString& kind, const QString& why)
    {
        hear(QStringLiteral("@tour\tfault\t%1\t%2\t\t%3").arg(_current, kind, why));
        _left.removeOne(_current);
        _current.clear();
        _process.reset();
        if (!_left.isEmpty())
            start();
    }

    Mode _mode;
    QStringList _left;
    Tally& _tally;
    std::unique_ptr<QProcess> _process;
    QString _current;
    QElapsedTimer _since;
    bool _settled = false;
    bool _erroredHere = false;
};

std::set<QString> readKnown(const QString& path, int* lines)
{
    std::set<QString> out;
    QFile f(path);
    *lines = 0;
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    for (const QString& raw : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (raw.trimmed().isEmpty() || raw.startsWith(QLatin1Char('#')))
            continue;
        out.insert(raw);
        ++*lines;
    }
    return out;
}

QStringList tourScreens()
{
    QStringList out;
    const QRegularExpression only(qEnvironmentVariable("QUILLORA_TOUR_ONLY"));
    for (const QString& name : app::ScreenRegistry::instance().names())
        if (only.pattern().isEmpty() || only.match(name).hasMatch())
            out << name;
    return out;
}

} // namespace

class TestTour : public QObject {
    Q_OBJECT

private slots:
    void everyScreenInFourModes()
    {
        const QString child = qEnvironmentVariable("QUILLORA_TOUR_CHILD");
        if (!child.isEmpty()) {
            for (const Mode& m : kModes)
                if (child == QLatin1String(m.name))
                    runChild(m, qEnvironmentVariable("QUILLORA_TOUR_SCREENS").split(QLatin1Char(','), Qt::SkipEmptyParts));
            return;
        }

        const QStringList screens = tourScreens();
        QVERIFY(!screens.isEmpty());
        Tally tally;
        std::vector<std::unique_ptr<ModeRun>> runs;
        for (const Mode& m : kModes)
            runs.push_back(std::make_unique<ModeRun>(m, screens, tally));
        const int jobs = qEnvironmentVariableIsSet("QUILLORA_TOUR_JOBS")
            ? std::max(1, qEnvironmentVariableIntValue("QUILLORA_TOUR_JOBS"))
            : int(std::size(kModes));
        QElapsedTimer took;
        took.start();
        for (;;) {
            int active = 0;
            bool all = true;
            for (auto& r : runs) {
                r->poll();
                active += r->running();
                all = all && r->finished();
            }
            if (all)
                break;
            for (auto& r : runs)
                if (!r->running() && !r->finished() && active < jobs) {
                    r->start();
                    ++active;
                }
            QTest::qWait(20);
        }

        int english = 0, contrast = 0, boxes = 0, overCap = 0;
        std::set<QString> found;
        for (const auto& [f, seen] : tally.faults) {
            found.insert(f.line());
            english += f.kind == QLatin1String("english");
            contrast += f.kind.startsWith(QLatin1String("contrast"));
            boxes += f.kind == QLatin1String("light-box");
            overCap += f.kind == QLatin1String("over-cap-read");
        }
        if (qEnvironmentVariableIsSet("QUILLORA_TOUR_WRITE")) {
            QFile out(qEnvironmentVariable("QUILLORA_TOUR_WRITE"));
            if (out.open(QIODevice::WriteOnly | QIODevice::Text))
                for (const QString& l : found)
                    out.write((l + QLatin1Char('\n')).toUtf8());
        }

        int knownLines = 0;
        const std::set<QString> known = readKnown(dataPath("known_faults.tsv"), &knownLines);
        QStringList fresh, fixed;
        for (const auto& [f, seen] : tally.faults)
            if (!known.count(f.line()))
                fresh << f.line() + QStringLiteral("    [") + seen.join(QStringLiteral("; ")) + QLatin1Char(']');
        const bool partial = qEnvironmentVariableIsSet("QUILLORA_TOUR_ONLY");
        for (const QString& k : known)
            if (!found.count(k) && (!partial || screens.contains(k.section(QLatin1Char('\t'), 0, 0))))
                fixed << k;

        std::printf(
            "tour: %d screens x %d modes = %d opened; %d crashed, %d hung, %d errored; %d English texts, "
            "%d contrast faults, %d light boxes, %d reads past the row cap; known faults %d (new %d, "
            "fixed but still listed %d); %.0f s\n",
            int(screens.size()), int(std::size(kModes)), tally.opened, tally.crashed, tally.hung,
            tally.errored, english, contrast, boxes, overCap, knownLines, int(fresh.size()),
            int(fixed.size()), took.elapsed() / 1000.0);
        for (const QString& l : fresh)
            std::printf("NEW fault: %s\n", qPrintable(l));
        for (const QString& l : fixed)
            std::printf("FIXED, remove from known_faults.tsv: %s\n", qPrintable(l));
        std::fflush(stdout);
        QVERIFY2(fresh.isEmpty(), qPrintable(QStringLiteral("%1 new faults (listed above)").arg(fresh.size())));
        QVERIFY2(fixed.isEmpty(),
            qPrintable(QStringLiteral("%1 known faults are gone: take their lines out of known_faults.tsv").arg(fixed.size())));
    }
};

QUILLORA_TEST(TestTour)
#include "test_tour.moc"
