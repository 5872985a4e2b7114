#include "platform/AtSpiProperties.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QVariant>

namespace vantrel::platform::atspi {

std::optional<QDBusPendingCall> propertyCall(QDBusConnection bus, const Object &object, const QString &interface,
                                             const QString &name, QDeadlineTimer deadline)
{
    QVariantList arguments;
    arguments << interface << name;
    return sendTo(bus, object, kProperties, QStringLiteral("Get"), arguments, deadline);
}

std::optional<int> numberProperty(const std::optional<QDBusMessage> &reply)
{
    if (!reply || reply->signature() != QLatin1String("v"))
        return std::nullopt;
    const QVariant value = reply->arguments().constFirst().value<QDBusVariant>().variant();
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

std::optional<Object> objectProperty(const std::optional<QDBusMessage> &reply)
{
    if (!reply || reply->signature() != QLatin1String("v"))
        return std::nullopt;
    const QVariant value = reply->arguments().constFirst().value<QDBusVariant>().variant();
    if (!value.canConvert<QDBusArgument>())
        return std::nullopt;
    const auto argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("(so)"))
        return std::nullopt;
    const Object object = objectFrom(argument);
    if (object.bus.isEmpty() || object.path.isEmpty() || object.path == QLatin1String("/org/a11y/atspi/null"))
        return std::nullopt;
    return object;
}

} // namespace vantrel::platform::atspi
