#pragma once

// One load at a time, shared by every caller that asks while it runs.
//
// run(work) starts `work` unless a load is already running, and every caller awaits
// the same outcome (each gets its own copy of the value, or the same failure). The
// handle clears itself when the load completes, so the next call starts a new one.
// forget() drops the handle at once: the running load still completes for the callers
// that wait on it, and the next call starts afresh.

// moc reads this header (through a test) as C++17, where <coroutine> does not parse.
#ifndef Q_MOC_RUN
#include <coroutine>
#endif
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcorotask.h>

namespace app {

template <typename T> class SingleFlight {
    struct Shared {
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };
    using Slot = std::shared_ptr<Shared>;

    struct Awaiter {
        std::shared_ptr<Shared> shared;
        bool await_ready() const noexcept { return shared->done; }
        void await_suspend(std::coroutine_handle<> h) { shared->waiters.push_back(h); }
        T await_resume()
        {
            if (shared->error)
                std::rethrow_exception(shared->error);
            return *shared->value;
        }
    };

public:
    bool running() const { return static_cast<bool>(*_slot); }
    void forget() { _slot->reset(); }

    using Work = std::function<QCoro::Task<T>()>;

    QCoro::Task<T> run(Work work)
    {
        std::shared_ptr<Shared> shared = *_slot;
        if (!shared) {
            shared = std::make_shared<Shared>();
            *_slot = shared;
            drive(_slot, shared, std::move(work));
        }
        // Awaited as a named local: g++ 12 destroys a braced temporary awaiter twice,
        // which drops one reference too many and frees the state while drive() still
        // wakes its waiters.
        Awaiter awaiter { std::move(shared) };
        T value = co_await awaiter;
        co_return value;
    }

private:
    static QCoro::Task<void> drive(std::weak_ptr<Slot> slot, std::shared_ptr<Shared> shared, Work work)
    {
        try {
            shared->value.emplace(co_await work());
        } catch (...) {
            shared->error = std::current_exception();
        }
        shared->done = true;
        if (auto s = slot.lock(); s && *s == shared)
            s->reset();
        auto waiters = std::move(shared->waiters);
        for (auto h : waiters)
            h.resume();
    }

    std::shared_ptr<Slot> _slot = std::make_shared<Slot>();
};

} // namespace app
