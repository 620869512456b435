// The tour of every screen: signed into demo mode as the owner, every screen the
// registry knows is opened in four modes (English light, Arabic light, English dark,
// Arabic dark), left to settle and checked for crashes, hangs, error states, English
// texts in Arabic, texts below the contrast they need, light boxes on dark pages, reads
// that ask more rows than the backend's 1,000-row cap lets one answer hold, and texts
// shown wrongly whatever their widget: a Latin form on an Arabic face ("EGP", "99.5k",
// "AM"), money without grouping or currency, raw status and role codes, and figures a
// right-to-left line reorders for want of an isolate.
//
// The faces behind the first (everyFace, run in shards): the explorer presses each
// tab, button, chip, tap target, list row and drop-down of a fresh screen (at most a
// few per screen: see Limits) and checks every sheet, dialog, menu, page and snack bar
// that opens, one level further inside sheets and dialogs, closing each; writes go to
// the demo (its store is put back after the screen) or, in the two modes of mixed
// language and theme, are refused. Then the screen at the smallest window (controls
// covered by others, texts cut with no tooltip), the theme or the language switched
// with the screen open, and the screen opened with every read failing (no connection,
// no answer in time, a server error, a refusal: two kinds a mode, so that every kind
// shows in both languages and both themes). File and image pickers, the print dialog,
// the file opener and outside links are stubbed: nothing leaves the program.
//
// Each mode runs in a process of its own, all at once; the parent watches them, so a
// screen that crashes or blocks the event loop is named and the rest of its mode goes
// on in a fresh process. The faults found are compared with known_faults.tsv beside
// this file: a fault not listed fails, and so does a listed fault that is gone (the
// list only shrinks). A fault of a face behind the first names it after its screen
// ("Screen › sheet Add"). QUILLORA_TOUR_WRITE=<file> writes the faults found to a file in
// the list's format; QUILLORA_TOUR_ONLY=<regex> tours the matching screens only;
// QUILLORA_TOUR_SHARD=k/n every n-th screen from the k-th; QUILLORA_TOUR_SHOTS=<folder>
// saves each face as <face>-<mode>.png there; QUILLORA_TOUR_JOBS=<n> runs n modes at a
// time; QUILLORA_TOUR_LAPS=1 has the children of the faces tell the processor time of
// each part of a screen (explorer, small window, switch, failures, reset) and its writes.

#include "app/app_state.h"
#include "app/core/widgets/tappable.h"
#include "app/dashboards/view_as_sheet.h"
#include "app/data/ref_data.h"
#include "app/demo/demo_rest.h"
#include "app/demo/demo_store.h"
#include "app/navigation/screen_registry.h"
#include "app/quillora_app.h"
#include "app/services/permission_service.h"
#include "app/theme/fonts.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"
#include "platform/documents/document_output.h"
#include "platform/launcher/launcher.h"
#include "platform/pickers/pickers.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/modal_dialog.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/app/tour/tour_probe.h"
#include "tests/app/tour/tour_screens.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <ctime>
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
// A face behind the first waits less: at most `limitMs`, looking every `stepMs`, for at
// least `leastMs`.
// The moment is three looks and `leastMs`, or less when nothing can change the window
// for as long (see tour::quietFor): then its texts need to hold over one look only.
bool settle(QWidget* window, int limitMs = kHangMs, int stepMs = 40, int leastMs = 200)
{
    const int quietMs = std::max(leastMs, 3 * stepMs);
    QElapsedTimer clock;
    clock.start();
    // A first look once the queued events have run, for the shorter moment only.
    QTest::qWait(0);
    const QString first = tour::loading(window) ? QString() : tour::shownDigest(window);
    QString last;
    int steady = 0;
    while (clock.elapsed() < limitMs) {
        QTest::qWait(stepMs);
        if (tour::loading(window)) {
            steady = 0;
            continue;
        }
        const QString now = tour::shownDigest(window);
        const bool same = now == (last.isEmpty() ? first : last);
        steady = now == last ? steady + 1 : 0;
        last = now;
        if (steady >= 3 && clock.elapsed() >= leastMs)
            return true;
        if (same && tour::quietFor(quietMs))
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

// What a check looks at: the face's name for the faults, the language and theme it is
// shown in, the part of the window it covers (all of it when null) and whether error
// states are its point (a failure face).
struct Face {
    QString name;
    bool arabic = false;
    bool dark = false;
    QWidget* scope = nullptr;
    bool failure = false;
    const char* modeName = "";
    // On a face switched away from the language the demo was entered in: the demo's
    // texts as seeded, stored data shown as stored.
    const tour::StoredTexts* stored = nullptr;
};

void check(const Face& face, QWidget* window, const tour::AllowList& allow,
    const QList<std::pair<QString, QString>>& failedRequests)
{
    const QString& screen = face.name;
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (const QString shots = qEnvironmentVariable("QUILLORA_TOUR_SHOTS"); !shots.isEmpty()) {
        QString file = screen + QLatin1Char('-') + QLatin1String(face.modeName) + QStringLiteral(".png");
        file.replace(QRegularExpression(QStringLiteral("[^\\w.-]+")), QStringLiteral("_"));
        shot.save(QDir(shots).filePath(file));
    }
    QList<tour::DrawnText> texts = tour::recordTexts(window, face.scope);
    const QRect area = face.scope && face.scope != window ? tour::shownRect(face.scope, window) : shot.rect();
    texts.erase(std::remove_if(texts.begin(), texts.end(),
                    [&](const tour::DrawnText& t) { return !area.contains(t.rect.center().toPoint()); }),
        texts.end());

    if (!face.failure) {
        QWidget* errorsOf = face.scope ? face.scope : window;
        for (const QString& e : tour::errorStates(errorsOf, texts))
            tell({ QStringLiteral("fault"), screen, QStringLiteral("error"), tour::faultText(e), QString() });
        for (const auto& [request, answer] : failedRequests)
            tell({ QStringLiteral("fault"), screen, QStringLiteral("error"), tour::faultText(request),
                answer });
    }

    std::set<QString> english;
    std::map<QString, std::pair<qreal, QString>> contrast;
    std::set<std::pair<QString, QString>> wrong; // kind, detail
    std::set<QString> owners;
    const QString theme = face.dark ? QStringLiteral("dark") : QStringLiteral("light");
    for (const tour::DrawnText& t : texts) {
        const QRect box = t.rect.toAlignedRect();
        if (!box.intersects(shot.rect()))
            continue;
        const QString owner = tour::ownerText(window, t);
        if (tour::faultText(owner).isEmpty())
            continue;
        if (face.arabic
            && !tour::englishWordsOnFace(
                t.text, face.stored ? tour::coveredOwnerText(window, t) : owner, allow, face.stored)
                    .isEmpty())
            english.insert(tour::faultText(owner));
        if (owners.insert(owner).second) {
            if (face.arabic)
                for (const QString& form :
                    tour::latinFormsOnArabic(face.stored ? face.stored->without(owner) : owner))
                    wrong.insert({ QStringLiteral("latin-form"),
                        form + QStringLiteral(": ") + tour::faultText(owner) });
            if (!tour::ungroupedMoney(owner).isEmpty())
                wrong.insert({ QStringLiteral("money"), tour::faultText(owner) });
            for (const QString& code : tour::rawCodes(owner, face.arabic))
                wrong.insert({ QStringLiteral("raw-code"), code });
            if (face.arabic && !tour::unisolatedRuns(owner).isEmpty())
                wrong.insert({ QStringLiteral("bidi"), tour::faultText(owner) });
        }
        // Its contrast where it shows: a text the clip cuts off (scroll content under the
        // viewport's edge) is measured only on its visible part, and not at all when none is.
        const QRect seen = t.shown.toAlignedRect().intersected(box);
        if (t.color.alpha() == 0 || seen.isEmpty())
            continue;
        const QColor behind = tour::backgroundBehind(shot, seen, t.color);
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
                QStringLiteral("%1:1, %2 on %3, %4 px")
                    .arg(ratio, 0, 'f', 2)
                    .arg(ink.name(), behind.name())
                    .arg(t.pixelSize) };
    }
    for (const QString& e : english)
        tell({ QStringLiteral("fault"), screen, QStringLiteral("english"), e, QString() });
    for (const auto& [key, why] : contrast)
        tell({ QStringLiteral("fault"), screen, QStringLiteral("contrast-") + theme, key, why.second });
    for (const auto& [kind, detail] : wrong)
        tell({ QStringLiteral("fault"), screen, kind, detail, QString() });
    if (face.dark)
        for (const tour::LightBox& b : tour::lightBoxes(window, shot, face.scope))
            tell({ QStringLiteral("fault"), screen, QStringLiteral("light-box"), b.name,
                QStringLiteral("%1% light").arg(qRound(b.share * 100)) });
}

// Demo mode as the owner in the mode's language and theme. The sign-in screens leave
// demo mode and others switch the language or theme: every screen starts from here.
void signIn(const Mode& mode, bool first = false)
{
    // A View-As preview an explorer entered ends with its screen.
    app::exitPreview();
    auto& state = app::AppState::instance();
    // The language first: the demo's sample texts are seeded in it.
    const QString language = mode.arabic ? QStringLiteral("ar") : QStringLiteral("en");
    if (state.language() != language)
        state.setLanguage(language);
    if (first || !app::AppConfig::isDemo() || state.role() != QLatin1String("owner")
        || state.restaurantName().isEmpty())
        testsupport::waitTask(state.enterDemo());
    if (state.darkMode() != mode.dark)
        state.toggleDarkMode();
}

// ---------------------------------------------------------------------------------------
// The faces behind the first: the explorer, the failure faces, the switches of theme and
// language with the screen open, and the smallest window.

// How the tour spoils the demo's answers: every request failing as a read of the screen
// fails (no connection, no answer in time, a server error, a refusal), or the writes
// alone refused. The refusals never reach the demo store, so a refused write changes
// nothing in it.
enum class Spoil { None, Offline, TimedOut, ServerError, Refused, WritesRefused };

const char* spoilName(Spoil s)
{
    switch (s) {
    case Spoil::Offline:
        return "offline";
    case Spoil::TimedOut:
        return "time-out";
    case Spoil::ServerError:
        return "server error";
    case Spoil::Refused:
        return "refused";
    case Spoil::WritesRefused:
        return "write refused";
    case Spoil::None:
        break;
    }
    return "";
}

// Writes the tour itself refused (in the modes whose writes it refuses): a face that a
// press opened after one of them is that refusal's own face, whose failure texts are
// what the screen must say.
int gWritesRefusedByTour = 0;

class SpoilingTransport final : public platform::http::HttpTransport {
public:
    explicit SpoilingTransport(std::shared_ptr<platform::http::HttpTransport> inner)
        : _inner(std::move(inner))
    {
    }
    Spoil spoil = Spoil::None;
    int writes = 0; // writes that reached the demo store

    QCoro::Task<platform::http::HttpResponse> send(platform::http::HttpRequest request) override
    {
        const bool write = platform::http::isWriteMethod(request.method)
            && !request.url.path().contains(QLatin1String("/rest/v1/rpc/"));
        Spoil s = spoil;
        if (s == Spoil::WritesRefused && !write)
            s = Spoil::None;
        if (s == Spoil::WritesRefused) {
            ++gWritesRefusedByTour;
            s = Spoil::Refused;
        }
        switch (s) {
        case Spoil::None:
        case Spoil::WritesRefused:
            break;
        case Spoil::Offline:
            throw platform::http::NetworkError(QStringLiteral("Network unreachable"),
                platform::http::NetworkError::Stage::NotSent, request.method);
        case Spoil::TimedOut:
            throw platform::http::NetworkError(QStringLiteral("Operation timed out"),
                platform::http::NetworkError::Stage::TimedOut, request.method);
        case Spoil::ServerError:
        case Spoil::Refused: {
            platform::http::HttpResponse r;
            const bool server = s == Spoil::ServerError;
            r.status = server ? 500 : 403;
            r.reasonPhrase = server ? "Internal Server Error" : "Forbidden";
            r.headers.set("content-type", "application/json");
            r.body = server ? R"({"code":"XX000","details":null,"hint":null,"message":"internal error"})"
                            : R"({"code":"42501","details":null,"hint":null,"message":"permission denied"})";
            co_return r;
        }
        }
        if (write)
            ++writes;
        co_return co_await _inner->send(std::move(request));
    }
    void close() override { _inner->close(); }

private:
    std::shared_ptr<platform::http::HttpTransport> _inner;
};

// Limits of the explorer for one screen in one mode: faces checked and controls pressed,
// counted (not timed), so that every run reaches the same faces; the time limit only
// keeps a screen whose presses never end from holding the tour.
// The Arabic modes, whose faces every check applies to (the English words, the Arabic
// forms, the isolates, both themes' contrast), press more; the English modes a few.
struct Limits {
    int faces;
    int controls;
};
constexpr Limits kArabicLimits { 5, 6 };
constexpr Limits kEnglishLimits { 2, 2 };
constexpr int kControlsPerSheet = 4;
constexpr int kExploreMs = 30000;

// The controls a person would not press on a tour: they end the session or the
// program, or open what lies outside it.
bool neverPressed(const QWidget* w)
{
    static const QRegularExpression words(
        QStringLiteral("^(Sign ?[Oo]ut|Log ?[Oo]ut|Logout|Quit|Exit( Demo| demo| Preview)?|Delete( My)? "
                       "[Aa]ccount|Back|Close)$"));
    QString t;
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        t = b->text();
    for (const QString& s : { t, w->accessibleName(), w->toolTip() })
        if (!s.isEmpty() && tour::englishKey(s.trimmed()).contains(words))
            return true;
    return false;
}

// A stable name for a control across languages: its English text, else its class and
// place among the controls found.
QString controlLabel(QWidget* w, int ordinal)
{
    QString t;
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        t = b->text();
    if (t.isEmpty())
        t = w->accessibleName().isEmpty() ? w->toolTip() : w->accessibleName();
    if (t.isEmpty())
        for (QWidget* c : w->findChildren<QWidget*>())
            if (auto* l = qobject_cast<QLabel*>(c); l && l->isVisibleTo(w) && !l->text().isEmpty()) {
                t = l->text();
                break;
            }
    const QString key = tour::faultText(tour::englishKey(t.simplified())).left(40);
    // A row or card names stored data: its place names it in every language.
    if (!key.isEmpty() && !qobject_cast<core::Tappable*>(w) && !qobject_cast<QAbstractItemView*>(w))
        return key;
    return QString::fromLatin1(w->metaObject()->className()).section(QLatin1String("::"), -1)
        + QLatin1Char('#') + QString::number(ordinal);
}

class FaceTour {
public:
    FaceTour(app::QuilloraApp& root, const Mode& mode, const tour::AllowList& allow,
        QList<std::pair<QString, QString>>& failed)
        : _root(root)
        , _mode(mode)
        , _allow(allow)
        , _failed(failed)
        , _limits(mode.arabic ? kArabicLimits : kEnglishLimits)
    {
    }

    // Tabs, then the controls of the screen now on top of the root navigator.
    void explore(const QString& screen)
    {
        _screen = screen;
        _checked = 0;
        _clock.restart();
        _page = _root.navigator()->top();
        if (!_page)
            return;
        // The screen stays while the explorer presses: its back action goes nowhere.
        platform::ui::Navigator::setPopGuard(_page, [] { return false; });
        tabs();
        pressAll(_page, _page, QString(), _limits.controls, 1);
        if (_page)
            platform::ui::Navigator::setPopGuard(_page, {});
    }

    int notReached() const { return _notReached; }

private:
    struct Snapshot {
        QSet<QObject*> overlays;
        QSet<QObject*> windows;
        QWidget* top = nullptr;
        QPointer<platform::ui::SnackBar> snack;
        QString digest;
    };

    Snapshot snapshot() const
    {
        Snapshot s;
        for (auto* o : _root.findChildren<platform::ui::OverlayDialog*>())
            if (o->isVisible())
                s.overlays.insert(o);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &_root && w->isVisible())
                s.windows.insert(w);
        s.top = _root.navigator()->top();
        s.snack = platform::ui::SnackBar::current(&_root);
        s.digest = tour::shownDigest(&_root);
        return s;
    }

    void faceEvent(const QString& kind) { tell({ QStringLiteral("face"), _screen, kind }); }

    // Checks the face once it has settled; nothing when it went away meanwhile.
    void checkFace(const QString& name, QWidget* window, QWidget* scopeWidget)
    {
        QPointer<QWidget> win(window), scope(scopeWidget);
        settleFace(window);
        if (!win || (scopeWidget && (!scope || !scope->isVisible())))
            return;
        const bool refused = gWritesRefusedByTour != _refusedAtPress;
        check({ name, _mode.arabic, _mode.dark, scope, refused, _mode.name }, window, _allow, _failed);
        _failed.clear();
        ++_checked;
    }

    static void settleFace(QWidget* window) { settle(window, 3000, 30, 0); }

    void tabs()
    {
        for (QTabBar* bar : _page->findChildren<QTabBar*>()) {
            if (!bar->isVisibleTo(_page) || !bar->isEnabled())
                continue;
            const int start = bar->currentIndex();
            for (int i = 0; i < bar->count(); ++i) {
                if (i == start || !bar->isTabEnabled(i) || !bar->isTabVisible(i))
                    continue;
                if (_checked >= _limits.faces || _clock.elapsed() > kExploreMs) {
                    ++_notReached;
                    continue;
                }
                QPointer<QTabBar> guard(bar);
                const QString label = tour::faultText(tour::englishKey(bar->tabText(i))).left(40);
                bar->setCurrentIndex(i);
                handleAfter(snapshot(),
                    QStringLiteral("tab ") + (label.isEmpty() ? QString::number(i) : label), 1, _page,
                    QStringLiteral("tab"));
                closeAllBut(_page);
                if (!guard || !_page)
                    return;
            }
            bar->setCurrentIndex(start);
        }
    }

    // The controls inside `scope` a person can press: buttons, tap
    // targets, lists (their first row), drop-downs; of like rows and cards in one parent
    // only the first.
    QList<QPointer<QWidget>> pressables(QWidget* scope)
    {
        QList<QPointer<QWidget>> out;
        QSet<QString> seen;
        QList<QWidget*> chosen;
        for (QWidget* w : scope->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(scope) || !w->isEnabled() || w->width() < 4 || w->height() < 4)
                continue;
            bool inside = false;
            for (QWidget* p = w->parentWidget(); p && p != scope; p = p->parentWidget())
                if (qobject_cast<QTabBar*>(p) || qobject_cast<QAbstractItemView*>(p)
                    || qobject_cast<platform::ui::SnackBar*>(p) || chosen.contains(p)
                    || qobject_cast<QComboBox*>(p))
                    inside = true;
            if (inside)
                continue;
            QString signature;
            if (auto* b = qobject_cast<QAbstractButton*>(w)) {
                if (qobject_cast<core::Tappable*>(w->parentWidget()))
                    continue;
                signature = QStringLiteral("b|") + QString::number(quintptr(w->parentWidget())) + b->text()
                    + b->toolTip() + QString::number(b->icon().cacheKey());
            } else if (auto* t = qobject_cast<core::Tappable*>(w)) {
                if (!t->hasTap())
                    continue;
                signature = QStringLiteral("t|") + QString::number(quintptr(w->parentWidget()));
            } else if (auto* v = qobject_cast<QAbstractItemView*>(w)) {
                if (!v->model() || v->model()->rowCount() == 0)
                    continue;
                signature = QStringLiteral("v|") + QString::number(quintptr(w));
            } else if (qobject_cast<QComboBox*>(w)) {
                signature = QStringLiteral("c|") + QString::number(quintptr(w));
            } else {
                continue;
            }
            if (seen.contains(signature) || neverPressed(w))
                continue;
            seen.insert(signature);
            chosen << w;
            out << QPointer<QWidget>(w);
        }
        return out;
    }

    static void pressNow(QWidget* w)
    {
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            b->click();
        } else if (auto* t = qobject_cast<core::Tappable*>(w)) {
            QTest::keyClick(t, Qt::Key_Space);
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            c->showPopup();
        } else if (auto* v = qobject_cast<QAbstractItemView*>(w)) {
            const QModelIndex first = v->model()->index(0, 0, v->rootIndex());
            const QRect r = v->visualRect(first);
            if (r.isValid()) {
                QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
                if (v->isVisible())
                    emit v->activated(first);
            }
        }
    }

    // Presses `w`; whatever it opens is checked, explored one level further when it is
    // a sheet or a dialog, and closed. A press that opens a modal loop is answered from
    // inside it.
    void press(QPointer<QWidget> w, const QString& label, int depth, QWidget* home)
    {
        const Snapshot before = snapshot();
        bool handled = false;
        QTimer modal;
        modal.setInterval(60);
        QObject::connect(&modal, &QTimer::timeout, [&] {
            if (handled || !hasNew(before))
                return;
            handled = true;
            modal.stop();
            handleAfter(before, label, depth, home, QString());
        });
        modal.start();
        tell({ QStringLiteral("press"), _screen, label });
        _refusedAtPress = gWritesRefusedByTour;
        pressNow(w);
        modal.stop();
        if (!handled)
            handleAfter(before, label, depth, home, QString());
        else
            handleAfter(snapshot(), label, depth, home, QString());
    }

    bool hasNew(const Snapshot& before) const
    {
        for (auto* o : _root.findChildren<platform::ui::OverlayDialog*>())
            if (o->isVisible() && !before.overlays.contains(o))
                return true;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &_root && w->isVisible() && !before.windows.contains(w)
                && w->metaObject()->className() != QByteArray("QTipLabel"))
                return true;
        return _root.navigator()->top() != before.top;
    }

    // Checks what opened since `before` and closes it; an in-place change (a tab, a
    // chip) is checked as a face of its own.
    void handleAfter(const Snapshot& before, const QString& label, int depth, QWidget* home, QString inPlace)
    {
        // What a press opens may come after a load: the window settles first, whatever
        // the machine's speed.
        settleFace(&_root);
        for (int round = 0; round < 4; ++round) {
            QWidget* window = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != &_root && w->isVisible() && !before.windows.contains(w)
                    && w->metaObject()->className() != QByteArray("QTipLabel"))
                    window = w;
            platform::ui::OverlayDialog* overlay = nullptr;
            for (auto* o : _root.findChildren<platform::ui::OverlayDialog*>())
                if (o->isVisible() && !before.overlays.contains(o))
                    overlay = o;
            QWidget* page = _root.navigator()->top() != before.top && _root.navigator()->top() != home
                ? _root.navigator()->top()
                : nullptr;
            platform::ui::SnackBar* snack = platform::ui::SnackBar::current(&_root);
            if (snack && (snack == before.snack || !snack->isVisible()))
                snack = nullptr;
            const QString base = _screen + QStringLiteral(" › ");
            if (window) {
                const QString kind
                    = qobject_cast<QMenu*>(window) || window->inherits("QComboBoxPrivateContainer")
                    ? QStringLiteral("menu")
                    : QStringLiteral("window");
                faceEvent(kind);
                QPointer<QWidget> guard(window);
                checkFace(base + kind + QLatin1Char(' ') + label, window, nullptr);
                if (auto* d = qobject_cast<QDialog*>(guard.data()))
                    d->reject();
                if (guard)
                    guard->close();
                if (guard)
                    guard->hide();
                continue;
            }
            if (overlay) {
                QWidget* scope = overlay;
                QString kind = QStringLiteral("dialog");
                if (auto* sheet = qobject_cast<platform::ui::BottomSheet*>(overlay)) {
                    scope = sheet->panel();
                    kind = QStringLiteral("sheet");
                } else if (auto* dialog = qobject_cast<platform::ui::ModalDialog*>(overlay)) {
                    scope = reinterpret_cast<QWidget*>(dialog->card());
                }
                faceEvent(kind);
                const QString name = base + kind + QLatin1Char(' ') + label;
                QPointer<platform::ui::OverlayDialog> o(overlay);
                QPointer<QWidget> sc(scope);
                checkFace(name, &_root, scope);
                if (depth < 2 && o && sc)
                    exploreInside(o, sc, label, depth + 1);
                if (o && o->isVisible())
                    o->reject();
                if (o && o->isVisible())
                    o->hide();
                QTest::qWait(10);
                continue;
            }
            if (page) {
                faceEvent(QStringLiteral("page"));
                checkFace(base + QStringLiteral("page ") + label, &_root, page);
                closeAllBut(home);
                continue;
            }
            if (snack) {
                faceEvent(QStringLiteral("snack"));
                QPointer<platform::ui::SnackBar> guard(snack);
                checkFace(base + QStringLiteral("snack ") + label, &_root, snack);
                if (guard) {
                    guard->hide();
                    guard->deleteLater();
                }
                QTest::qWait(10);
                continue;
            }
            break;
        }
        if (!inPlace.isEmpty() && tour::shownDigest(&_root) != before.digest) {
            faceEvent(inPlace);
            checkFace(_screen + QStringLiteral(" › ") + label, &_root, home);
        }
    }

    void exploreInside(QWidget* overlay, QWidget* scope, const QString& label, int depth)
    {
        pressAll(scope, overlay, label + QStringLiteral(" › "), kControlsPerSheet, depth);
    }

    // Presses the controls of `scope` one after the other while `keep` shows, at most
    // `cap`. A press may rebuild what the scope holds, so the controls are found afresh
    // before each press and those pressed already (by name) are passed over.
    void pressAll(QWidget* scope, QWidget* keep, const QString& prefix, int cap, int depth)
    {
        QPointer<QWidget> scopeGuard(scope), keepGuard(keep);
        QSet<QString> done;
        int left = 0;
        for (int n = 0;; ++n) {
            if (!scopeGuard || !keepGuard || !keepGuard->isVisible() || !_page)
                break;
            QWidget* next = nullptr;
            QString label;
            left = 0;
            std::map<QByteArray, int> ordinals;
            for (const QPointer<QWidget>& c : pressables(scope)) {
                const int ordinal = ++ordinals[QByteArray(c->metaObject()->className())];
                const QString l = controlLabel(c, ordinal);
                if (done.contains(l))
                    continue;
                if (auto* sheet = qobject_cast<platform::ui::BottomSheet*>(keep);
                    sheet && c == sheet->closeButton())
                    continue;
                ++left;
                if (!next) {
                    next = c;
                    label = l;
                }
            }
            if (!next)
                break;
            if (n >= cap || _checked >= _limits.faces || _clock.elapsed() > kExploreMs)
                break;
            done.insert(label);
            --left;
            press(next, prefix + label, depth, _page);
            if (depth == 1)
                closeAllBut(_page);
        }
        _notReached += left;
    }

    // Closes whatever lies over `home`: windows, overlays, pages pushed above it.
    void closeAllBut(QWidget* home)
    {
        for (int round = 0; round < 3; ++round) {
            bool any = false;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != &_root && w->isVisible()
                    && w->metaObject()->className() != QByteArray("QTipLabel")) {
                    if (auto* d = qobject_cast<QDialog*>(w))
                        d->reject();
                    w->hide();
                    any = true;
                }
            for (auto* o : _root.findChildren<platform::ui::OverlayDialog*>())
                if (o->isVisible()) {
                    o->reject();
                    o->hide();
                    any = true;
                }
            auto* nav = _root.navigator();
            while (home && nav->indexOf(home) >= 0 && nav->top() != home) {
                platform::ui::Navigator::setPopGuard(nav->top(), {});
                nav->back();
                any = true;
            }
            if (!any)
                break;
            QTest::qWait(10);
        }
        if (home && _root.navigator()->indexOf(home) < 0 && home == _page)
            _page = nullptr;
    }

    app::QuilloraApp& _root;
    Mode _mode;
    const tour::AllowList& _allow;
    QList<std::pair<QString, QString>>& _failed;
    int _refusedAtPress = 0; // gWritesRefusedByTour when the last control was pressed
    QString _screen;
    QPointer<QWidget> _page;
    QElapsedTimer _clock;
    int _checked = 0;
    int _notReached = 0;
    Limits _limits;
};

// The failure faces a mode shows: each kind of failed read in one language and one
// theme of each, so that the four modes together show every kind in both languages and
// both themes; and whether the explorer's writes are refused in the mode.
QList<Spoil> failuresOf(const Mode& mode)
{
    if (mode.arabic == mode.dark)
        return { Spoil::Offline, Spoil::ServerError };
    return { Spoil::TimedOut, Spoil::Refused };
}
bool writesRefusedIn(const Mode& mode)
{
    return mode.arabic != mode.dark;
}

// Back to an empty stack, the window's size and no overlays or windows left open.
void clearRoot(app::QuilloraApp& root, const QObjectList& base)
{
    root.navigator()->removeAllAndPush(new QWidget);
    for (QObject* c : root.children())
        if (!base.contains(c) && c->isWidgetType())
            static_cast<QWidget*>(c)->deleteLater();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != &root && top->isVisible())
            top->close();
    root.resize(kWindow);
    QTest::qWait(20);
}

// Nothing the tour presses leaves the program: the file and image pickers answer
// nothing, the print dialog and the desktop's file opener are not shown, outside links
// are recorded only.
void stubTheOutside()
{
    platform::pickers::setPickers(std::make_shared<platform::pickers::FakePickers>());
    platform::launcher::setLauncher(std::make_shared<platform::launcher::RecordingLauncher>());
    platform::documents::setPrintHandler([](QWidget*, const QByteArray&, const QString&) { return false; });
    platform::documents::setFileOpener([](const QString&) { return true; });
    platform::backend::BackendClient::instance().auth().setUrlOpener([](const QUrl&) { return true; });
}

void runChild(const Mode& mode, const QStringList& screens, bool deep)
{
    app::loadBundledFonts();
    platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
    app::PermissionService::instance().clear();
    // Lives as long as the backend client that reports into it.
    static QList<std::pair<QString, QString>> failed;
    testsupport::useDemoBackend();
    auto spoiling = std::make_shared<SpoilingTransport>(std::make_shared<testsupport::ObservedTransport>(
        std::make_shared<app::SwitchingHttpClient>(std::make_shared<testsupport::UnreachableTransport>()),
        [](const platform::http::HttpRequest& r, int status, const QString& why) {
            // A screen that leaves demo mode (the sign-in screens) talks to no demo.
            if ((status >= 400 || status == 0) && app::AppConfig::isDemo())
                failed.append(
                    { QStringLiteral("request %1 %2 failed").arg(QString::fromLatin1(r.method), r.url.path()),
                        QStringLiteral("%1 %2").arg(
                            status ? QString::number(status) : why, r.url.query(QUrl::FullyDecoded)) });
        }));
    {
        platform::backend::BackendConfig config;
        config.baseUrl = QUrl(QStringLiteral("https://demo.invalid"));
        config.publicKey = QStringLiteral("public-key");
        platform::backend::BackendClient::initialize(config, spoiling);
    }
    stubTheOutside();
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

    const auto open = [&](const QString& screen) -> QWidget* {
        QWidget* w = app::ScreenRegistry::instance().create(screen, tour::argumentsFor(screen));
        if (w)
            root.navigator()->push(w);
        return w;
    };
    const QString face = QStringLiteral(" › ");
    // The demo store as seeded in the mode's language, put back after a screen that wrote.
    const app::DemoTables seeded = app::DemoStore::tables();
    const tour::StoredTexts stored = tour::StoredTexts::of(seeded);

    for (const QString& screen : screens) {
        signIn(mode);
        QTest::qWait(10);
        failed.clear();
        app::DemoRest::takeOverCapReads();
        tell({ QStringLiteral("open"), screen });
        spoiling->spoil = deep && writesRefusedIn(mode) ? Spoil::WritesRefused : Spoil::None;
        spoiling->writes = 0;
        QWidget* w = open(screen);
        if (!w) {
            tell({ QStringLiteral("fault"), screen, QStringLiteral("error"), QStringLiteral("not created"),
                QString() });
            tell({ QStringLiteral("done"), screen });
            continue;
        }
        if (!settle(&root))
            tell({ QStringLiteral("fault"), screen + (deep ? face + QStringLiteral("explorer") : QString()),
                QStringLiteral("hang"), QStringLiteral("still loading after 10 s"),
                QString::fromLatin1(mode.name) });
        if (!deep) {
            if (unfold(&root))
                settle(&root);
            tell({ QStringLiteral("settled"), screen });
            check({ screen, mode.arabic, mode.dark, nullptr, false, mode.name }, &root, allow, failed);
            failed.clear();
            // A read that asked more rows than one answer holds and did not page.
            for (const app::DemoRest::OverCapRead& r : app::DemoRest::takeOverCapReads())
                tell({ QStringLiteral("fault"), screen, QStringLiteral("over-cap-read"),
                    QString::fromStdString(r.table), QString::fromStdString(r.query) });
        } else {
            tell({ QStringLiteral("settled"), screen });
            std::clock_t c0 = std::clock();
            const auto lap = [&](const char* part) {
                if (qEnvironmentVariableIsSet("QUILLORA_TOUR_LAPS"))
                    tell({ QStringLiteral("lap"), screen, QString::fromLatin1(part),
                        QString::number((std::clock() - c0) * 1000 / CLOCKS_PER_SEC) });
                c0 = std::clock();
            };
            failed.clear();
            // The smallest window first, on the screen as it opened.
            root.resize(app::QuilloraApp::minimumWindowSize());
            settle(&root);
            tell({ QStringLiteral("face"), screen, QStringLiteral("small") });
            for (const QString& c : tour::coveredControls(&root))
                tell({ QStringLiteral("fault"), screen + face + QStringLiteral("1024x700"),
                    QStringLiteral("covered"), c, QString() });
            for (const QString& c : tour::cutTexts(&root))
                tell({ QStringLiteral("fault"), screen + face + QStringLiteral("1024x700"),
                    QStringLiteral("cut"), c, QString() });
            root.resize(kWindow);
            settle(&root);
            lap("small");

            FaceTour tourer(root, mode, allow, failed);
            tourer.explore(screen);
            if (tourer.notReached() > 0)
                tell({ QStringLiteral("unreached"), screen, QString::number(tourer.notReached()) });
            app::DemoRest::takeOverCapReads();
            failed.clear();
            lap("explorer");

            // The theme or the language switched with the screen open (the mode's own
            // comes back with the next screen): light to dark in English, dark to light
            // in Arabic, Arabic to English in light, English to Arabic in dark.
            if (root.navigator()->indexOf(w) >= 0) {
                spoiling->spoil = Spoil::None;
                // A control the explorer pressed may have switched the theme or the
                // language itself (Settings) or begun a View-As preview: the switch starts
                // from the mode's own, on the screen as a person opened it.
                app::exitPreview();
                if (app::AppState::instance().darkMode() != mode.dark)
                    app::AppState::instance().toggleDarkMode();
                if (app::AppState::instance().isArabic() != mode.arabic) {
                    const QString own = mode.arabic ? QStringLiteral("ar") : QStringLiteral("en");
                    app::AppState::instance().setLanguage(own);
                }
                const bool theme = mode.arabic == mode.dark;
                Face switched { screen + face, mode.arabic, mode.dark, nullptr, false, mode.name };
                if (theme) {
                    app::AppState::instance().toggleDarkMode();
                    switched.dark = !mode.dark;
                    switched.name += switched.dark ? QStringLiteral("switched to dark")
                                                   : QStringLiteral("switched to light");
                } else {
                    const QString language = mode.arabic ? QStringLiteral("en") : QStringLiteral("ar");
                    app::AppState::instance().setLanguage(language);
                    switched.arabic = !mode.arabic;
                    switched.stored = &stored;
                    switched.name += switched.arabic ? QStringLiteral("switched to Arabic")
                                                     : QStringLiteral("switched to English");
                }
                settle(&root);
                // Every text of the screen painted once, as on its first face: none lies
                // under a floating button or banner and is measured against it.
                if (unfold(&root))
                    settle(&root);
                tell({ QStringLiteral("face"), screen,
                    theme ? QStringLiteral("theme") : QStringLiteral("language") });
                check(switched, &root, allow, failed);
                failed.clear();
                root.resize(kWindow);
            }
            clearRoot(root, base);
            lap("switches");

            // Every read failing, one way after the other.
            for (const Spoil s : failuresOf(mode)) {
                signIn(mode);
                spoiling->spoil = s;
                if (!(w = open(screen)))
                    break;
                settle(&root);
                tell({ QStringLiteral("face"), screen, QStringLiteral("failure") });
                check({ screen + face + QString::fromLatin1(spoilName(s)), mode.arabic, mode.dark, nullptr,
                          true, mode.name },
                    &root, allow, failed);
                failed.clear();
                spoiling->spoil = Spoil::None;
                clearRoot(root, base);
            }
            spoiling->spoil = Spoil::None;
            lap("failures");
            // What the explorer wrote goes: the next screen meets the seeded demo.
            if (qEnvironmentVariableIsSet("QUILLORA_TOUR_LAPS"))
                tell({ QStringLiteral("writes"), screen, QString::number(spoiling->writes) });
            if (spoiling->writes > 0) {
                // A copy of the seeded store is far quicker than seeding it again.
                app::DemoStore::tables() = seeded;
                app::RefData::invalidate();
            }
            lap("reset");
        }
        clearRoot(root, base);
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
    std::map<QString, int> faces; // kind -> faces of that kind checked
    int unreached = 0; // controls and tabs the explorer's limits left unpressed
    std::map<Fault, QStringList> faults; // fault -> what was seen, per mode
};

// A fault of a face behind the first names it after the screen: "Screen › face".
const QString kFaceMark = QStringLiteral(" › ");

class ModeRun {
public:
    ModeRun(const Mode& mode, QStringList screens, Tally& tally, bool deep)
        : _mode(mode)
        , _left(std::move(screens))
        , _tally(tally)
        , _deep(deep)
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
        // Exported files go to a home of the tour's own.
        if (const QString home = qEnvironmentVariable("QUILLORA_TOUR_HOME"); !home.isEmpty())
            env.insert(QStringLiteral("HOME"), home);
        _process->setProcessEnvironment(env);
        _process->setProcessChannelMode(QProcess::SeparateChannels);
        _process->setStandardErrorFile(QProcess::nullDevice());
        _process->start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("-class"), QStringLiteral("TestTour"),
                _deep ? QStringLiteral("everyFace") : QStringLiteral("everyScreenInFourModes") });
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
            _lastPress.clear();
            ++_tally.opened;
        } else if (what == QLatin1String("settled")) {
            _settled = true;
            _since.restart();
        } else if (what == QLatin1String("face")) {
            ++_tally.faces[f.value(3)];
            _since.restart();
        } else if (what == QLatin1String("press")) {
            _lastPress = f.value(3);
            _since.restart();
        } else if (what == QLatin1String("unreached")) {
            _tally.unreached += f.value(3).toInt();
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
        const QString where = _deep ? _current + kFaceMark + QStringLiteral("faces") : _current;
        const QString seen
            = _deep && !_lastPress.isEmpty() ? why + QStringLiteral(" after pressing ") + _lastPress : why;
        hear(QStringLiteral("@tour\tfault\t%1\t%2\t\t%3").arg(where, kind, seen));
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
    bool _deep = false;
    QString _lastPress;
};

// The list's lines; a line that starts with "~" and a tab is a fault that shows in some
// runs only (a face whose data moves with the clock): it is neither new when found nor
// gone when not, and goes into `unsteady` (without the mark).
std::set<QString> readKnown(const QString& path, int* lines, std::set<QString>* unsteady = nullptr)
{
    std::set<QString> out;
    QFile f(path);
    *lines = 0;
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    for (const QString& raw : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (raw.trimmed().isEmpty() || raw.startsWith(QLatin1Char('#')))
            continue;
        ++*lines;
        if (raw.startsWith(QLatin1String("~\t"))) {
            if (unsteady)
                unsteady->insert(raw.mid(2));
            continue;
        }
        out.insert(raw);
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

// The screens of this run: those matching QUILLORA_TOUR_ONLY, and of them the shard's
// share when QUILLORA_TOUR_SHARD is "k/n" (every n-th screen from the k-th).
QStringList shardScreens(const QStringList& all, QString* shardName)
{
    const QString shard = qEnvironmentVariable("QUILLORA_TOUR_SHARD");
    const int k = shard.section(QLatin1Char('/'), 0, 0).toInt();
    const int n = shard.section(QLatin1Char('/'), 1, 1).toInt();
    if (k < 1 || n < 1 || k > n)
        return all;
    *shardName = QStringLiteral(" (shard %1/%2)").arg(k).arg(n);
    QStringList out;
    for (int i = 0; i < all.size(); ++i)
        if (i % n == k - 1)
            out << all[i];
    return out;
}

// Runs each mode's screens in processes of their own, at most `jobs` at a time.
void runModes(const std::map<QString, QStringList>& screensOfMode, Tally& tally, bool deep, int jobs)
{
    std::vector<std::unique_ptr<ModeRun>> runs;
    for (const Mode& m : kModes)
        if (const auto it = screensOfMode.find(QString::fromLatin1(m.name)); it != screensOfMode.end())
            runs.push_back(std::make_unique<ModeRun>(m, it->second, tally, deep));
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
}

// Runs the four modes, each in processes of its own, and compares the faults found with
// known_faults.tsv: the first faces' lines, or (deep) the lines of the faces behind them.
void runTour(bool deep)
{
    QString shardName;
    const QStringList screens = shardScreens(tourScreens(), &shardName);
    QVERIFY(!screens.isEmpty());
    Tally tally;
    const int jobs = qEnvironmentVariableIsSet("QUILLORA_TOUR_JOBS")
        ? std::max(1, qEnvironmentVariableIntValue("QUILLORA_TOUR_JOBS"))
        : int(std::size(kModes));
    QTemporaryDir home;
    qputenv("QUILLORA_TOUR_HOME", home.path().toLocal8Bit());
    QElapsedTimer took;
    took.start();
    std::map<QString, QStringList> everyMode;
    for (const Mode& m : kModes)
        everyMode[QString::fromLatin1(m.name)] = screens;
    runModes(everyMode, tally, deep, jobs);

    std::map<QString, int> count;
    std::set<QString> found;
    for (const auto& [f, seen] : tally.faults) {
        found.insert(f.line());
        QString kind = f.kind;
        if (kind.startsWith(QLatin1String("contrast")))
            kind = QStringLiteral("contrast");
        if (kind == QLatin1String("cut"))
            kind = QStringLiteral("covered");
        ++count[kind];
    }
    if (qEnvironmentVariableIsSet("QUILLORA_TOUR_WRITE")) {
        QFile out(qEnvironmentVariable("QUILLORA_TOUR_WRITE"));
        if (out.open(QIODevice::WriteOnly | QIODevice::Text))
            for (const QString& l : found)
                out.write((l + QLatin1Char('\n')).toUtf8());
    }

    int knownLines = 0;
    std::set<QString> known, unsteady, allUnsteady;
    for (const QString& k : readKnown(dataPath("known_faults.tsv"), &knownLines, &allUnsteady))
        if (k.section(QLatin1Char('\t'), 0, 0).contains(kFaceMark) == deep)
            known.insert(k);
    for (const QString& k : allUnsteady)
        if (k.section(QLatin1Char('\t'), 0, 0).contains(kFaceMark) == deep)
            unsteady.insert(k);
    knownLines = int(known.size() + unsteady.size());
    QStringList fresh, fixed, passing;
    std::map<Fault, QStringList> unlisted;
    for (const auto& [f, seen] : tally.faults)
        if (!known.count(f.line()) && !unsteady.count(f.line()))
            unlisted[f] = seen;
    // A fault the list does not hold is looked at once more: its screen alone, in each
    // mode that found it, after the rest of the tour. A face caught between two states on
    // a busy machine (a retry in its pause, a snack still coming in) is steady there, and
    // its fault is printed without failing the run; one that comes back is new.
    std::set<QString> again;
    if (!unlisted.empty()) {
        std::map<QString, QStringList> lookAgain;
        for (const auto& [f, seen] : unlisted)
            for (const QString& s : seen) {
                QStringList& list = lookAgain[s.section(QLatin1Char(':'), 0, 0)];
                const QString screen = f.screen.section(kFaceMark, 0, 0);
                if (!list.contains(screen))
                    list << screen;
            }
        Tally second;
        runModes(lookAgain, second, deep, jobs);
        for (const auto& [f, seen] : second.faults)
            again.insert(f.line());
    }
    for (const auto& [f, seen] : unlisted) {
        const QString line
            = f.line() + QStringLiteral("    [") + seen.join(QStringLiteral("; ")) + QLatin1Char(']');
        (again.count(f.line()) ? fresh : passing) << line;
    }
    const bool partial = qEnvironmentVariableIsSet("QUILLORA_TOUR_ONLY") || !shardName.isEmpty();
    for (const QString& k : known)
        if (!found.count(k)
            && (!partial || screens.contains(k.section(QLatin1Char('\t'), 0, 0).section(kFaceMark, 0, 0))))
            fixed << k;

    const auto faces = [&](const char* kind) { return tally.faces[QString::fromLatin1(kind)]; };
    const QString checks = QStringLiteral(
        "%1 English texts, %2 contrast faults, %3 light boxes, %4 covered or cut controls, %5 raw codes, "
        "%6 money without currency or grouping, %7 Latin forms on Arabic faces, %8 unisolated figures in "
        "right-to-left lines")
                               .arg(count["english"])
                               .arg(count["contrast"])
                               .arg(count["light-box"])
                               .arg(count["covered"])
                               .arg(count["raw-code"])
                               .arg(count["money"])
                               .arg(count["latin-form"])
                               .arg(count["bidi"]);
    if (!deep) {
        std::printf("tour: %d screens x %d modes = %d opened; %d crashed, %d hung, %d errored; %s, "
                    "%d reads past the row cap; known faults %d (new %d, not found again %d, fixed but still "
                    "listed %d); %.0f s\n",
            int(screens.size()), int(std::size(kModes)), tally.opened, tally.crashed, tally.hung,
            tally.errored, qPrintable(checks), count["over-cap-read"], knownLines, int(fresh.size()),
            int(passing.size()), int(fixed.size()), took.elapsed() / 1000.0);
    } else {
        const int overlays = faces("sheet") + faces("dialog") + faces("menu") + faces("window");
        int all = 0;
        for (const auto& [kind, n] : tally.faces)
            all += n;
        std::printf(
            "tour of faces%s: %d screens x %d modes; %d faces opened: %d tabs, %d sheets/dialogs/menus "
            "(%d sheets, %d dialogs, %d menus, %d windows), %d pages, %d snacks, %d failure faces, "
            "%d theme switches, %d language switches, %d small windows; %d controls not reached; "
            "%d crashed, %d hung, %d errored; %s; known faults %d (new %d, not found again %d, fixed but "
            "still listed %d); %.0f s\n",
            qPrintable(shardName), int(screens.size()), int(std::size(kModes)), all, faces("tab"), overlays,
            faces("sheet"), faces("dialog"), faces("menu"), faces("window"), faces("page"), faces("snack"),
            faces("failure"), faces("theme"), faces("language"), faces("small"), tally.unreached,
            tally.crashed, tally.hung, tally.errored, qPrintable(checks), knownLines, int(fresh.size()),
            int(passing.size()), int(fixed.size()), took.elapsed() / 1000.0);
    }
    for (const QString& l : fresh)
        std::printf("NEW fault: %s\n", qPrintable(l));
    for (const QString& l : passing)
        std::printf("passing fault, not found on its screen's second look: %s\n", qPrintable(l));
    for (const QString& l : fixed)
        std::printf("FIXED, remove from known_faults.tsv: %s\n", qPrintable(l));
    std::fflush(stdout);
    QVERIFY2(fresh.isEmpty(), qPrintable(QStringLiteral("%1 new faults (listed above)").arg(fresh.size())));
    QVERIFY2(fixed.isEmpty(),
        qPrintable(QStringLiteral("%1 known faults are gone: take their lines out of known_faults.tsv")
                       .arg(fixed.size())));
}

// A child process of the tour runs its mode's screens and says what it found.
bool runAsChild(bool deep)
{
    const QString child = qEnvironmentVariable("QUILLORA_TOUR_CHILD");
    if (child.isEmpty())
        return false;
    for (const Mode& m : kModes)
        if (child == QLatin1String(m.name))
            runChild(m,
                qEnvironmentVariable("QUILLORA_TOUR_SCREENS").split(QLatin1Char(','), Qt::SkipEmptyParts),
                deep);
    return true;
}

} // namespace

class TestTour : public QObject {
    Q_OBJECT

private slots:
    // The first face of every screen.
    void everyScreenInFourModes()
    {
        if (!runAsChild(false))
            runTour(false);
    }

    // The faces behind the first: run by the shards of the tour (QUILLORA_TOUR_SHARD, see
    // tests/CMakeLists.txt), or when QUILLORA_TOUR_FACES is set.
    void everyFace()
    {
        if (runAsChild(true))
            return;
        if (!qEnvironmentVariableIsSet("QUILLORA_TOUR_SHARD")
            && !qEnvironmentVariableIsSet("QUILLORA_TOUR_FACES"))
            QSKIP("the faces behind the first are toured by the shards app_tour_faces_*");
        runTour(true);
    }
};

QUILLORA_TEST(TestTour)
#include "test_tour.moc"
