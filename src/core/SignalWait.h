#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <coroutine>
#include <optional>

namespace vantrel {

namespace detail {

// Ends a wait once: the awaited signal, the sender's or the context's destruction, or the
// time-out, whichever comes first; everything after that is ignored. It lives in the waiting
// coroutine's frame and is the context of every connection and timer of the wait, so nothing
// that arrives late (a queued emission, a second one, a timer tick) can reach a wait that has
// ended. The coroutine is resumed on a later turn of the event loop, never inside the sender's
// emission, so it may destroy the sender.
class SignalWaitRelay : public QObject
{
    Q_OBJECT
public:
    SignalWaitRelay(QObject *sender, QObject *context, std::chrono::milliseconds timeout);

    // Records the ending (`emitted`: the signal came) unless the wait ended already.
    void finish(bool emitted);
    bool hasEnded() const { return m_ended; }
    bool emitted() const { return m_emitted; }
    void resumeWhenEnded(std::coroutine_handle<> waiting);

private:
    void scheduleResume();

    QPointer<QObject> m_sender;
    QTimer m_timer;
    std::coroutine_handle<> m_waiting;
    bool m_ended = false;
    bool m_emitted = false;
    bool m_resumeScheduled = false;
};

struct SignalWaitAwaiter {
    SignalWaitRelay &relay;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) { relay.resumeWhenEnded(waiting); }
    bool await_resume() const noexcept { return relay.emitted(); }
};

} // namespace detail

// Waits for one emission of a signal, at most `timeout`. The wait also ends when the sender is
// destroyed, or the context (when one is given: the object on whose behalf the coroutine
// waits). Signals with a private tag (QTimer::timeout) are fine: the tag is never bound.
// Returns whether the signal came.
template<typename Sender, typename Signal>
QCoro::Task<bool> waitForSignal(Sender *sender, Signal signal, std::chrono::milliseconds timeout,
                                QObject *context = nullptr)
{
    if (!sender)
        co_return false;
    detail::SignalWaitRelay relay(sender, context, timeout);
    QObject::connect(sender, signal, &relay, [&relay] { relay.finish(true); });
    co_return co_await detail::SignalWaitAwaiter{relay};
}

// Waits for one emission and hands over its first argument; none when the sender or the
// context went away or the time ran out.
template<typename Value, typename Sender, typename Signal>
QCoro::Task<std::optional<Value>> waitForSignalValue(Sender *sender, Signal signal, std::chrono::milliseconds timeout,
                                                     QObject *context = nullptr)
{
    if (!sender)
        co_return std::nullopt;
    std::optional<Value> value;
    detail::SignalWaitRelay relay(sender, context, timeout);
    QObject::connect(sender, signal, &relay, [&relay, &value](const Value &argument) {
        if (relay.hasEnded())
            return;
        value.emplace(argument);
        relay.finish(true);
    });
    if (!co_await detail::SignalWaitAwaiter{relay})
        co_return std::nullopt;
    co_return value;
}

} // namespace vantrel
