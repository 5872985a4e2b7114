#include "platform/QtAccessibilityBridge.h"

#include "core/Log.h"

#include <QAccessible>
#include <QMetaObject>
#include <QtGlobal>

#if QT_VERSION >= QT_VERSION_CHECK(6, 4, 0) && QT_VERSION < QT_VERSION_CHECK(6, 5, 0)                                \
    && __has_include(<QtGui/private/qspiaccessiblebridge_p.h>) && __has_include(<QtGui/private/dbusconnection_p.h>)
#define VANTREL_QT_BRIDGE_REREAD 1
#include <QtGui/private/dbusconnection_p.h>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/private/qspiaccessiblebridge_p.h>
#include <qpa/qplatformintegration.h>
#endif

namespace vantrel::platform {

#ifdef VANTREL_QT_BRIDGE_REREAD
namespace {

// Qt's bridge keeps its session-bus watch in a private member and offers no getter. Naming a
// private member in an explicit instantiation is allowed, so the pointer to that member is taken
// there, where the compiler still checks its type against Qt's header.
template<typename Tag, typename Tag::Type member>
struct BridgeMemberAccess {
    friend typename Tag::Type bridgeMember(Tag) { return member; }
};
struct BridgeStatusWatch {
    using Type = DBusConnection *QSpiAccessibleBridge::*;
    friend Type bridgeMember(BridgeStatusWatch);
};
template struct BridgeMemberAccess<BridgeStatusWatch, &QSpiAccessibleBridge::dbusConnection>;

// The slot Qt runs when the launcher appears: it reads both switches and, when one is on, asks
// the launcher for the bus and joins it.
constexpr char kRereadSlot[] = "serviceRegistered";
constexpr char kRereadSignature[] = "serviceRegistered()";

// Qt's status watch, or why it cannot be reached.
QObject *statusWatch(QString &why)
{
    // The member's place in the object is only known for the Qt build compiled against.
    if (qstrcmp(qVersion(), QT_VERSION_STR) != 0) {
        why = QStringLiteral("Qt %1 runs, built against %2").arg(QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR));
        return nullptr;
    }
    QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    auto *bridge = integration ? dynamic_cast<QSpiAccessibleBridge *>(integration->accessibility()) : nullptr;
    if (!bridge) {
        why = QStringLiteral("the platform has no AT-SPI bridge");
        return nullptr;
    }
    QObject *watch = bridge->*bridgeMember(BridgeStatusWatch{});
    if (!watch || qstrcmp(watch->metaObject()->className(), "DBusConnection") != 0
        || watch->metaObject()->indexOfSlot(kRereadSignature) < 0) {
        why = QStringLiteral("Qt's bridge is not as expected");
        return nullptr;
    }
    return watch;
}

} // namespace
#endif

bool QtAccessibilityBridge::isServing() const
{
    return QAccessible::isActive();
}

void QtAccessibilityBridge::readSwitchesAgain()
{
    QString why = QStringLiteral("Qt %1 offers no way").arg(QString::fromLatin1(qVersion()));
#ifdef VANTREL_QT_BRIDGE_REREAD
    if (QObject *watch = statusWatch(why)) {
        qCInfo(Log::platform) << "QtAccessibilityBridge: assistive technology turned on; Qt's bridge reads it again";
        // Queued: Qt reads the switches with blocking calls, not inside the status's own signal.
        if (QMetaObject::invokeMethod(watch, kRereadSlot, Qt::QueuedConnection))
            return;
        why = QStringLiteral("Qt's bridge refused the call");
    }
#endif
    qCWarning(Log::platform).noquote() << "QtAccessibilityBridge: cannot have Qt join the accessibility bus now (" + why
            + "): a screen reader started from now on hears the application after it restarts";
}

} // namespace vantrel::platform

#undef VANTREL_QT_BRIDGE_REREAD
