#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoroSignal>
#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace vantrel {

namespace detail {

// Ends a wait once: the awaited signal, the sender's destruction or the time-out. It lives in
// the waiting coroutine's frame, so the awaiter never outlives what it listens to.
class SignalWaitRelay : public QObject
{
    Q_OBJECT
public:
    SignalWaitRelay(QObject *sender, std::chrono::milliseconds timeout);

    void finish();

Q_SIGNALS:
    void finished();

private:
    QPointer<QObject> m_sender;
    QTimer m_timer;
    bool m_finished = false;
};

} // namespace detail

// Waits for one emission of a signal. Unlike a bare co_await on the signal, the wait ends when
// the sender is destroyed (the coroutine is resumed, not left suspended for ever) or the time
// is up. Signals with a private tag (QTimer::timeout) are fine: the tag is never bound.
// Returns whether the signal came.
template<typename Sender, typename Signal>
QCoro::Task<bool> waitForSignal(Sender *sender, Signal signal, std::chrono::milliseconds timeout)
{
    QPointer<Sender> guard(sender);
    if (!guard)
        co_return false;
    auto emitted = std::make_shared<bool>(false);
    detail::SignalWaitRelay relay(sender, timeout);
    QObject::connect(sender, signal, &relay, [emitted, &relay] {
        *emitted = true;
        relay.finish();
    });
    co_await qCoro(&relay, &detail::SignalWaitRelay::finished);
    co_return *emitted;
}

// Waits for one emission and hands over its first argument; none when the sender went away or
// the time ran out.
template<typename Value, typename Sender, typename Signal>
QCoro::Task<std::optional<Value>> waitForSignalValue(Sender *sender, Signal signal, std::chrono::milliseconds timeout)
{
    QPointer<Sender> guard(sender);
    if (!guard)
        co_return std::nullopt;
    auto value = std::make_shared<std::optional<Value>>();
    detail::SignalWaitRelay relay(sender, timeout);
    QObject::connect(sender, signal, &relay, [value, &relay](const Value &argument) {
        value->emplace(argument);
        relay.finish();
    });
    co_await qCoro(&relay, &detail::SignalWaitRelay::finished);
    co_return *value;
}

} // namespace vantrel
