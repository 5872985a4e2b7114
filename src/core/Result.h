#pragma once

#include "core/AppError.h"
#include "core/Error.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace vantrel {

// The outcome a completion callback receives: the value, or the error exactly as it was
// thrown (an AppError, or whatever a pass-through client hands on unchanged).
template<typename T>
class Result
{
public:
    static Result success(T value)
    {
        Result r;
        r.m_value.emplace(std::move(value));
        return r;
    }
    static Result failure(std::exception_ptr error)
    {
        Result r;
        r.m_error = std::move(error);
        return r;
    }
    template<typename E>
    static Result failure(E error)
    {
        return failure(std::make_exception_ptr(std::move(error)));
    }

    bool isSuccess() const { return m_value.has_value(); }
    // The value; a failure rethrows its error.
    const T &value() const
    {
        if (!m_value)
            std::rethrow_exception(m_error);
        return *m_value;
    }
    T take()
    {
        if (!m_value)
            std::rethrow_exception(m_error);
        return std::move(*m_value);
    }
    std::exception_ptr error() const { return m_error; }

private:
    Result() = default;
    std::optional<T> m_value;
    std::exception_ptr m_error;
};

template<typename T>
using Completion = std::function<void(Result<T>)>;

namespace detail {
template<typename T>
struct CompletionState {
    std::optional<Result<T>> result;
    std::coroutine_handle<> waiter;

    void deliver(Result<T> outcome)
    {
        if (result)
            return;
        result.emplace(std::move(outcome));
        if (auto w = std::exchange(waiter, {}))
            w.resume();
    }
};

// Shared by every copy of one completion. An operation torn down with its owner lets its
// completion go without calling it; the last copy to go then ends the wait with a failure,
// so the awaiting chain finishes instead of waiting (and holding its frames) for ever.
template<typename T>
struct CompletionGuard {
    explicit CompletionGuard(std::shared_ptr<CompletionState<T>> s) : state(std::move(s)) {}
    CompletionGuard(const CompletionGuard &) = delete;
    CompletionGuard &operator=(const CompletionGuard &) = delete;
    ~CompletionGuard()
    {
        state->deliver(Result<T>::failure(AppError::network(QStringLiteral("cancelled"))));
    }

    std::shared_ptr<CompletionState<T>> state;
};

// Holds a plain pointer and is awaited as a named object: g++ 12 can destroy a temporary
// awaiter of a co_await twice, which must not touch a reference count.
template<typename T>
struct CompletionAwaiter {
    CompletionState<T> *state;
    bool await_ready() const noexcept { return state->result.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
    Result<T> await_resume() { return std::move(*state->result); }
};
}

// The awaitable twin of a completion-form operation: starts it and waits for its one result.
// The completion may already have run before the wait begins (the guard failures call it
// before the operation returns), so the result is kept until the waiter asks for it.
template<typename T>
QCoro::Task<T> awaitCompletion(std::function<void(Completion<T>)> start)
{
    auto state = std::make_shared<detail::CompletionState<T>>();
    auto guard = std::make_shared<detail::CompletionGuard<T>>(state);
    start([guard = std::move(guard)](Result<T> result) { guard->state->deliver(std::move(result)); });
    detail::CompletionAwaiter<T> awaiter{state.get()};
    Result<T> result = co_await awaiter;
    co_return result.take();
}

// Starts a completion-form operation at once (its first request leaves now, not a turn later)
// while keeping the promise that `completion` never runs inside the call that started it: a
// result that comes before `start` returns is handed over on a later turn of `context`.
template<typename T>
void startNow(QObject *context, Completion<T> completion, const std::function<void(Completion<T>)> &start)
{
    auto returned = std::make_shared<bool>(false);
    start([returned, context = QPointer<QObject>(context), completion = std::move(completion)](Result<T> result) {
        if (*returned) {
            completion(std::move(result));
            return;
        }
        if (context)
            QTimer::singleShot(0, context.data(), [completion, result = std::move(result)]() { completion(std::move(result)); });
    });
    *returned = true;
}

} // namespace vantrel
