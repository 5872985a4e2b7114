#include "platform/LogindSystemEvents.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QTimer>

namespace vantrel::platform {

LogindSystemEvents::LogindSystemEvents(QObject *parent)
    : SystemEvents(parent)
{
    // Connecting to the system bus and asking it for logind takes round trips (and, where the
    // session bus is being connected at the same time, waits its turn): the application's first
    // window does not wait for them.
    QTimer::singleShot(0, this, &LogindSystemEvents::watchSleep);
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

void LogindSystemEvents::watchSleep()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected()) {
        m_watchingSleep = bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                      QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                                      this, SLOT(onPrepareForSleep(bool)));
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
