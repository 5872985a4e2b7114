/*
 * Joins the desktop's accessibility bus as a named D-Bus connection of its own. It first asks the
 * bus launcher on the session bus for the bus address. It then registers a keystroke listener with
 * the registry (screen-reader kind only) and a listener for focus changes, and may set the
 * session's IsEnabled status. Each step keeps its success in a flag that running() combines, and a
 * failed step logs a warning instead of stopping the test. The destructor clears IsEnabled when
 * this kind sets it, then drops the named connection.
 */
#include "ReaderStandIn.h"

#include "AtSpiKeyListening.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QStringList>

namespace vantrel::testing {

namespace {
constexpr const char *kReaderConnection = "reader stand-in";
} // namespace

ReaderStandIn::ReaderStandIn(Kind kind, SessionFlag flag)
    : m_flag(flag)
{
    // These types must be known to Qt's D-Bus type system before they can be marshalled into the
    // listener call below.
    qDBusRegisterMetaType<ListenedKey>();
    qDBusRegisterMetaType<QList<ListenedKey>>();
    qDBusRegisterMetaType<ListenerMode>();
    if (kind == Kind::ScreenReader)
        m_keys.emplace(QStringList{QStringLiteral("Insert"), QStringLiteral("KP_Insert"), QStringLiteral("Caps_Lock")});
    QDBusMessage ask = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
    // Blocks for up to 10 seconds; without an address the constructor returns here, so every flag
    // stays false and running() reports false.
    const QDBusMessage address = QDBusConnection::sessionBus().call(ask, QDBus::Block, 10000);
    if (address.type() != QDBusMessage::ReplyMessage) {
        qWarning("no accessibility bus: %s", qPrintable(address.errorMessage()));
        return;
    }
    // The connection is named so that the destructor can close it by the same name.
    QDBusConnection bus = QDBusConnection::connectToBus(address.arguments().value(0).toString(), kReaderConnection);
    if (kind == Kind::ScreenReader) {
        QDBusMessage takeKeys = QDBusMessage::createMethodCall(
            "org.a11y.atspi.Registry", "/org/a11y/atspi/registry/deviceeventcontroller",
            "org.a11y.atspi.DeviceEventController", "RegisterKeystrokeListener");
        // Its modifiers (none: any), the events (key presses and releases) and the mode.
        takeKeys << QVariant::fromValue(QDBusObjectPath("/org/a11y/atspi/listeners/0"))
                 << QVariant::fromValue(QList<ListenedKey>()) << 0u << 3u
                 << QVariant::fromValue(ListenerMode{true, true, false});
        const QDBusMessage taken = bus.call(takeKeys, QDBus::Block, 10000);
        if (taken.type() != QDBusMessage::ReplyMessage)
            qWarning("the key controller refused the listener: %s", qPrintable(taken.errorMessage()));
        m_takesKeys = taken.type() == QDBusMessage::ReplyMessage;
    }
    QDBusMessage listen = QDBusMessage::createMethodCall("org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                                                         "org.a11y.atspi.Registry", "RegisterEvent");
    // The focus-changed event with no extra properties and an empty application name, registered
    // on the reader's connection.
    listen << QStringLiteral("object:state-changed:focused") << QStringList() << QString();
    const QDBusMessage registered = bus.call(listen, QDBus::Block, 10000);
    if (registered.type() != QDBusMessage::ReplyMessage)
        qWarning("the registry refused the listener: %s", qPrintable(registered.errorMessage()));
    m_listening = registered.type() == QDBusMessage::ReplyMessage;
    // IsEnabled is set last, only after both listeners have been registered.
    if (flag == SessionFlag::SetsEnabled)
        m_enabled = setAccessibilityStatus(QStringLiteral("IsEnabled"), true);
}

ReaderStandIn::~ReaderStandIn()
{
    // Cleared whenever this kind sets it, even if setting it failed at construction.
    if (m_flag == SessionFlag::SetsEnabled)
        setAccessibilityStatus(QStringLiteral("IsEnabled"), false);
    QDBusConnection::disconnectFromBus(kReaderConnection);
}

bool ReaderStandIn::setAccessibilityStatus(const QString &property, bool value)
{
    QDBusMessage set = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                                      "org.freedesktop.DBus.Properties", "Set");
    set << QStringLiteral("org.a11y.Status") << property << QVariant::fromValue(QDBusVariant(value));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(set, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        qWarning("setting %s: %s", qPrintable(property), qPrintable(reply.errorMessage()));
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace vantrel::testing
