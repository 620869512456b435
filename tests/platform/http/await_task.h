#pragma once

// Runs a task to its end in a nested event loop and gives its result, rethrowing its
// failure (QCoro::waitFor of QCoro 0.8 never returns when the task throws).

#include <exception>
#include <optional>
#include <qcorotask.h>
#include <type_traits>

namespace testsupport {

namespace detail {

template<typename T>
QCoro::Task<> captureOutcome(QCoro::Task<T> task, std::optional<T>* result, std::exception_ptr* failure)
{
    try {
        result->emplace(co_await std::move(task));
    } catch (...) {
        *failure = std::current_exception();
    }
}

inline QCoro::Task<> captureVoid(QCoro::Task<> task, std::exception_ptr* failure)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *failure = std::current_exception();
    }
}

} // namespace detail

template<typename T>
T awaitTask(QCoro::Task<T> task)
{
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor(detail::captureVoid(std::move(task), &failure));
        if (failure)
            std::rethrow_exception(failure);
    } else {
        std::optional<T> result;
        QCoro::waitFor(detail::captureOutcome(std::move(task), &result, &failure));
        if (failure)
            std::rethrow_exception(failure);
        return std::move(*result);
    }
}

} // namespace testsupport
