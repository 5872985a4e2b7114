#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <utility>

namespace vantrel {

// Delayed calls that always belong to a context object: the action never runs once the
// context is gone. The returned timer is a child of the context; deleting it cancels the call.
class Delay
{
public:
    template<typename Action>
    static QTimer *after(std::chrono::milliseconds interval, QObject *context, Action &&action)
    {
        Q_ASSERT(context);
        auto *timer = new QTimer(context);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, context, [timer, action = std::forward<Action>(action)]() mutable {
            timer->deleteLater();
            action();
        });
        timer->start(interval);
        return timer;
    }
};

} // namespace vantrel
