#include "platform/LogindSystemEvents.h"

#include <QDBusConnection>
#include <QGuiApplication>

namespace vantrel::platform {

LogindSystemEvents::LogindSystemEvents(QObject *parent)
    : SystemEvents(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected()) {
        m_watchingSleep = bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                      QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                                      this, SLOT(onPrepareForSleep(bool)));
    }
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            const bool active = state == Qt::ApplicationActive;
            if (active == m_active)
                return;
            m_active = active;
            if (active)
                Q_EMIT becameActive();
            else
                Q_EMIT resignedActive();
        });
    }
}

void LogindSystemEvents::onPrepareForSleep(bool goingToSleep)
{
    // logind sends true before suspending and false once the machine is back.
    if (goingToSleep)
        Q_EMIT willSleep();
    else
        Q_EMIT didWake();
}

} // namespace vantrel::platform
