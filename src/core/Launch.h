#pragma once

#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <exception>
#include <type_traits>
#include <utility>

namespace vantrel {

namespace detail {
void reportEscapedTask(const QPointer<QObject> &context, bool contextWasSet, std::exception_ptr error);

// Counted from the task's start to its end, so shutdown can let unfinished tasks end.
class RunningTask
{
public:
    RunningTask();
    ~RunningTask();
    RunningTask(const RunningTask &) = delete;
    RunningTask &operator=(const RunningTask &) = delete;
};
}

// How many tasks started through launch() have not ended yet (main thread).
int runningBackgroundTasks();

// Starts a task nobody awaits. QCoro drops an exception that escapes a discarded task without a
// word: here it is logged. The continuation runs only while the context lives; the task's own
// code must still re-check its QPointers after each co_await, because a running coroutine cannot
// be stopped from outside.
template<typename T, typename Continuation>
void launch(QCoro::Task<T> &&task, QObject *context, Continuation &&then)
{
    // The one place a task is let go: its frame lives on until it finishes.
    [[maybe_unused]] auto detached = [](QCoro::Task<T> running, QPointer<QObject> guard, bool guarded,
       std::decay_t<Continuation> continuation) -> QCoro::Task<void> {
        const detail::RunningTask counted;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await running;
                if (!guarded || guard)
                    continuation();
            } else {
                auto value = co_await running;
                if (!guarded || guard)
                    continuation(std::move(value));
            }
        } catch (...) {
            detail::reportEscapedTask(guard, guarded, std::current_exception());
        }
    }(std::move(task), QPointer<QObject>(context), context != nullptr, std::forward<Continuation>(then));
}

template<typename T>
void launch(QCoro::Task<T> &&task, QObject *context)
{
    if constexpr (std::is_void_v<T>)
        launch(std::move(task), context, [] {});
    else
        launch(std::move(task), context, [](T &&) {});
}

} // namespace vantrel
