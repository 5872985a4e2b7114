/*
 * Keeps a list of observers, each with a name, a guarded context and a handler. A post is
 * delivered synchronously to every observer of that name whose context still lives.
 */
#include "core/NotificationCenter.h"

#include "core/Environment.h"

#include <algorithm>

namespace vantrel {


void NotificationCenter::observe(const QString &name, const QObject *context, Handler handler)
{
    m_observers.push_back({name, context, std::move(handler), m_nextId++});
}

void NotificationCenter::removeObserver(const QObject *context, const QString &name)
{
    std::erase_if(m_observers, [&](const Observer &o) {
        // An empty name removes every observer registered by that context.
        return o.context == context && (name.isEmpty() || o.name == name);
    });
}

void NotificationCenter::post(const QString &name, const QVariant &object)
{
    const Notification notification{name, object};
    // Handlers may add or remove observers: deliver to a snapshot of the current list.
    std::vector<quint64> ids;
    for (const auto &o : m_observers)
        if (o.name == name && o.context)
            ids.push_back(o.id);
    for (quint64 id : ids) {
        auto it = std::find_if(m_observers.begin(), m_observers.end(), [id](const Observer &o) { return o.id == id; });
        if (it == m_observers.end() || !it->context)
            continue;
        // Copied before the call, because a handler that removes observers may move or destroy the
        // stored one.
        Handler handler = it->handler;
        handler(notification);
    }
    std::erase_if(m_observers, [](const Observer &o) { return !o.context; });
    Q_EMIT posted(notification);
}

} // namespace vantrel
