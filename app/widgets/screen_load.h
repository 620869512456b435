#pragma once

// A screen's load, written once: what it reads, what it shows, how it says a failure.
// Whether the screen is still there and whether a newer load started meanwhile are
// decided here, not after each co_await of the screen.
//
//   ScreenLoad _loads;                               // a member of the screen
//
//   // Starts a load of `screen`: `read()` returns a QCoro::Task<T> and touches no
//   // screen (it holds by value what it needs, taken before the call). When it
//   // answers, and only while the screen lives and no newer load of this ScreenLoad
//   // started:
//   //   apply(Screen&, T)            (apply(Screen&) for a Task<void>), or
//   //   failed(Screen&, QString why) (`why` worded by friendlyError), or
//   //   failed(Screen&, std::exception_ptr) (a screen with a wording of its own).
//   // Otherwise the answer is dropped and nothing of the screen is touched.
//   QCoro::Task<LoadOutcome> run(Screen* screen, Read read, Apply apply, Failed failed);
//
//   // The whole load of the common shape: the loading flag on and the screen drawn
//   // (its spinner), the read; then apply (or `cleared` after a failure), and
//   // settleLoad: the flag off, drawn again, the failure line `lead` + why in the red
//   // snack bar, `loaded` emitted.
//   QCoro::Task<LoadOutcome> runSettled(Screen* screen, bool Screen::*loading,
//       void (Screen::*rebuild)(), QString lead, Read read, Apply apply[, Cleared cleared]);
//
//   bool running() const;   // a load is out (started, not yet answered), stale ones too
//   int started() const;    // loads started, ever
//   void drop();            // the loads out are stale: their answers are dropped
//
//   QCoro::Task<LoadOutcome> FooScreen::_load()   // not a coroutine itself
//   {
//       const QString branch = _branchId;
//       return _loads.runSettled(this, &FooScreen::_loading, &FooScreen::rebuild,
//           QStringLiteral("Could not load foo: "),
//           [branch]() -> QCoro::Task<Rows> { co_return co_await readFoo(branch); },
//           [](FooScreen& s, Rows rows) { s._rows = std::move(rows); });
//   }
//
// Hand the callbacks over in a function that is not itself a coroutine and return the
// task from it (a coroutine awaits that function's task): g++ 12 mishandles the
// destruction of lambda temporaries with captures made inside a coroutine's body (a
// capture released twice, or never). The callbacks are plain functions. An answer that `apply`
// cannot take (it throws) fails the load as a failed read does; no exception leaves
// the load (a failure of `failed` itself is dropped with a warning, as a slot's would
// be). The task runs on its own when nobody awaits it.
//
// A write goes through the write helpers this header brings along: reportWhileAlive
// (app/state/detached_write.h) runs it on when its screen is closed and reports back
// only while the screen lives; a write of several steps whose answer may be lost goes
// step by step through runWriteStep (app/utils/write_steps.h).

#include "app/state/detached_write.h"
#include "app/utils/errors.h"
#include "app/utils/write_steps.h"
#include "app/widgets/screen_scaffold.h"

#include <QPointer>
#include <QString>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

#include <qcorotask.h>

namespace app {

// How a load ended.
enum class LoadOutcome {
    applied, // its answer was shown
    failed, // its failure was said
    stale, // a newer load had started: its answer was dropped
    gone, // the screen was gone: nothing was touched
};

class ScreenLoad {
public:
    ScreenLoad();

    bool running() const { return _state->running > 0; }
    int started() const { return _state->started; }
    void drop() { ++_state->generation; }

    template <class Screen, class Read, class Apply, class Failed>
    QCoro::Task<LoadOutcome> run(Screen* screen, Read read, Apply apply, Failed failed)
    {
        ++_state->generation;
        ++_state->running;
        ++_state->started;
        return runLoad(_state, screen, std::move(read), std::move(apply), std::move(failed));
    }

    template <class Screen, class Read, class Apply, class Cleared>
    QCoro::Task<LoadOutcome> runSettled(Screen* screen, bool Screen::*loading, void (Screen::*rebuild)(),
        QString lead, Read read, Apply apply, Cleared cleared)
    {
        screen->*loading = true;
        (screen->*rebuild)();
        using T = typename TaskValue<std::invoke_result_t<Read&>>::type;
        auto shown = [loading, rebuild, apply = std::move(apply)](Screen& s, auto&&... value) mutable {
            apply(s, std::forward<decltype(value)>(value)...);
            settleLoad(&s, s.*loading, rebuild);
        };
        auto said = [loading, rebuild, lead = std::move(lead), cleared = std::move(cleared)](
                        Screen& s, const std::exception_ptr& failure) mutable {
            cleared(s);
            settleLoad(&s, s.*loading, rebuild, failureLine(lead, failure));
        };
        static_assert(std::is_void_v<T> || std::is_invocable_v<Apply&, Screen&, T>,
            "apply takes the screen and the answer");
        return run(screen, std::move(read), std::move(shown), std::move(said));
    }

    template <class Screen, class Read, class Apply>
    QCoro::Task<LoadOutcome> runSettled(Screen* screen, bool Screen::*loading, void (Screen::*rebuild)(),
        QString lead, Read read, Apply apply)
    {
        return runSettled(
            screen, loading, rebuild, std::move(lead), std::move(read), std::move(apply), [](Screen&) {});
    }

private:
    struct State {
        quint64 generation = 0;
        int running = 0;
        int started = 0;
    };

    template <class R> struct TaskValue;
    template <class T> struct TaskValue<QCoro::Task<T>> {
        using type = T;
    };

    // Says the failure through `failed`, worded by friendlyError when it takes a text.
    template <class Screen, class Failed>
    static void sayFailure(Failed& failed, Screen& screen, const std::exception_ptr& failure)
    {
        if constexpr (std::is_invocable_v<Failed&, Screen&, const QString&>)
            failed(screen, friendlyError(failure));
        else
            failed(screen, failure);
    }

    // A coroutine of its own that holds the state shared, never the ScreenLoad: the
    // screen (and the ScreenLoad in it) may be gone when the read answers.
    template <class Screen, class Read, class Apply, class Failed>
    static QCoro::Task<LoadOutcome> runLoad(
        std::shared_ptr<State> state, Screen* screen, Read read, Apply apply, Failed failed)
    {
        const quint64 generation = state->generation;
        LoadOutcome outcome = LoadOutcome::gone;
        using T = typename TaskValue<std::invoke_result_t<Read&>>::type;
        const auto newest = [&] {
            if (generation == state->generation)
                return true;
            outcome = LoadOutcome::stale;
            return false;
        };
        const auto shown = [&](Screen& s, auto&&... value) {
            --state->running;
            if (!newest())
                return;
            outcome = LoadOutcome::applied;
            try {
                apply(s, std::forward<decltype(value)>(value)...);
            } catch (...) {
                outcome = LoadOutcome::failed;
                sayFailure(failed, s, std::current_exception());
            }
        };
        const auto said = [&](Screen& s, std::exception_ptr failure) {
            --state->running;
            if (!newest())
                return;
            outcome = LoadOutcome::failed;
            sayFailure(failed, s, failure);
        };
        QCoro::Task<T> work = startRead<T>(read);
        QCoro::Task<bool> report = reportWhileAlive(screen, std::move(work), shown, said);
        co_await std::move(report);
        if (outcome == LoadOutcome::gone)
            --state->running;
        co_return outcome;
    }

    // The read, started; a read that throws before its first co_await fails the load
    // as one that throws after it.
    template <class T, class Read> static QCoro::Task<T> startRead(Read& read)
    {
        if constexpr (std::is_void_v<T>)
            co_await read();
        else
            co_return co_await read();
    }

    std::shared_ptr<State> _state;
};

} // namespace app
