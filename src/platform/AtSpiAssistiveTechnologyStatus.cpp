#include "platform/AtSpiAssistiveTechnologyStatus.h"

#include "core/Log.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QTimer>

namespace vantrel::platform {

namespace {
const QString kLauncher = QStringLiteral("org.a11y.Bus");
const QString kLauncherPath = QStringLiteral("/org/a11y/bus");
const QString kStatusInterface = QStringLiteral("org.a11y.Status");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kIsEnabled = QStringLiteral("IsEnabled");
const QString kScreenReaderEnabled = QStringLiteral("ScreenReaderEnabled");
// The launcher answers in milliseconds, but one busy starting a loaded login took longer than a
// call is given: a read that timed out is made again, this many times in all. A hung launcher
// leaves the status as it was, and no call open.
constexpr int kReadTimeoutMs = 5000;
constexpr int kReadAttempts = 4;
} // namespace

AtSpiAssistiveTechnologyStatus::AtSpiAssistiveTechnologyStatus(QObject *parent)
    : AssistiveTechnologyStatus(parent)
{
    // Connecting to the session bus takes round trips: the application's first window does not
    // wait for them.
    QTimer::singleShot(0, this, &AtSpiAssistiveTechnologyStatus::watch);
}

AssistiveTechnology AtSpiAssistiveTechnologyStatus::current() const
{
    return m_isEnabled || m_screenReaderEnabled ? AssistiveTechnology::On : AssistiveTechnology::Off;
}

void AtSpiAssistiveTechnologyStatus::watch()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Matched by path and interface, not by the launcher's name: a match on a well-known name
    // makes Qt ask the bus for its owner, a blocking round trip as the application starts. Only
    // the launcher serves this path with org.a11y.Status (onPropertiesChanged checks it).
    bus.connect(QString(), kLauncherPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    // A launcher that starts after us (the first reader of the session starts it) may come up
    // with the status already on, from the desktop's settings, and announce nothing.
    auto *launcher = new QDBusServiceWatcher(kLauncher, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(launcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                if (newOwner.isEmpty())
                    setFlags(false, false);
                else
                    readAll();
            });
    readAll();
}

void AtSpiAssistiveTechnologyStatus::readAll(int attempt)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kLauncher, kLauncherPath, kProperties, QStringLiteral("GetAll"));
    call << kStatusInterface;
    // Asking must not start the launcher: where none runs, no reader does.
    call.setAutoStartService(false);
    auto *reply = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, kReadTimeoutMs), this);
    connect(reply, &QDBusPendingCallWatcher::finished, this, [this, attempt](QDBusPendingCallWatcher *watcher) {
        watcher->deleteLater();
        // Any other error (no launcher yet) changes nothing: a launcher that appears is read then,
        // and one that goes away is Off.
        const QDBusPendingReply<QVariantMap> properties = *watcher;
        if (!properties.isError())
            apply(properties.value());
        else if (properties.error().type() == QDBusError::NoReply && attempt < kReadAttempts)
            readAll(attempt + 1);
    });
}

void AtSpiAssistiveTechnologyStatus::onPropertiesChanged(const QString &interfaceName, const QVariantMap &changedProperties,
                                                         const QStringList &invalidatedProperties)
{
    if (interfaceName != kStatusInterface)
        return;
    apply(changedProperties);
    if (invalidatedProperties.contains(kIsEnabled) || invalidatedProperties.contains(kScreenReaderEnabled))
        readAll();
}

void AtSpiAssistiveTechnologyStatus::apply(const QVariantMap &properties)
{
    setFlags(properties.value(kIsEnabled, m_isEnabled).toBool(),
             properties.value(kScreenReaderEnabled, m_screenReaderEnabled).toBool());
}

void AtSpiAssistiveTechnologyStatus::setFlags(bool isEnabled, bool screenReaderEnabled)
{
    const AssistiveTechnology before = current();
    m_isEnabled = isEnabled;
    m_screenReaderEnabled = screenReaderEnabled;
    const AssistiveTechnology now = current();
    if (now == before)
        return;
    qCInfo(Log::platform) << "AtSpiAssistiveTechnologyStatus: assistive technology"
                          << (now == AssistiveTechnology::On ? "is on" : "is off");
    Q_EMIT changed(now);
}

} // namespace vantrel::platform
