#pragma once

// A screen's write (or load) that runs on when the screen is gone, and reports back only
// while the screen lives.
//
// The work is a coroutine that holds everything it needs by value (ids, rows, the
// screen's settings), taken before its first co_await, and touches no screen: a free
// function, or a static one, called with those values. It starts when it is called, so
// its arguments are copied into its frame at once. The helper awaits it and then hands
// its value, or its failure, to the screen's callback only while the screen still
// exists; when the screen was closed meanwhile the write still finishes and nothing of
// the screen is touched.
//
//   const QString id = _userId;                       // taken before any await
//   co_await reportWhileAlive(this, deleteUser(id),
//       [](RolesUsersTab& tab) { tab.reload(); },
//       [](RolesUsersTab& tab, std::exception_ptr e) { tab.showFailure(friendlyError(e)); });
//
// A callback may itself be a coroutine (returning a QCoro::Task): it is awaited, and
// what it does after its own awaits is its own concern (a screen's _load checks its
// screen). No exception leaves the helper: a callback's failure is dropped with a
// warning, as a slot's would be. The result says whether the work succeeded, whatever
// became of the screen.

// moc reads headers as C++17, where <coroutine> does not parse.
#ifndef Q_MOC_RUN
#include <coroutine>
#endif
#include <QDebug>
#include <QPointer>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include <qcorotask.h>

namespace app {

namespace detail {

template <typename R> struct IsTask : std::false_type { };
template <typename T> struct IsTask<QCoro::Task<T>> : std::true_type { };

// Runs a callback, awaiting it when it is a coroutine.
template <typename F, typename... Args> QCoro::Task<void> runReport(F& f, Args&&... args)
{
    using R = std::invoke_result_t<F&, Args...>;
    if constexpr (IsTask<std::decay_t<R>>::value)
        co_await f(std::forward<Args>(args)...);
    else
        f(std::forward<Args>(args)...);
}

} // namespace detail

// Awaits `work` and reports to `owner` while it lives: `done(owner, value)` (or
// `done(owner)` for a Task<void>) on success, `failed(owner, failure)` otherwise.
template <typename Owner, typename T, typename Done, typename Failed>
QCoro::Task<bool> reportWhileAlive(Owner* owner, QCoro::Task<T> work, Done done, Failed failed)
{
    QPointer<Owner> alive(owner);
    std::exception_ptr failure;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value {};
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(work);
        else
            value.emplace(co_await std::move(work));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return !failure;
    try {
        if (failure)
            co_await detail::runReport(failed, *alive, failure);
        else if constexpr (std::is_void_v<T>)
            co_await detail::runReport(done, *alive);
        else
            co_await detail::runReport(done, *alive, std::move(*value));
    } catch (const std::exception& e) {
        qWarning("a write's report to its screen failed: %s", e.what());
    } catch (...) {
        qWarning("a write's report to its screen failed");
    }
    co_return !failure;
}

} // namespace app
