#pragma once

#include "platform/AtSpiCalls.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDeadlineTimer>
#include <QString>

#include <optional>

// A control's properties, asked on the accessibility bus (org.freedesktop.DBus.Properties).
namespace vantrel::platform::atspi {

inline const QString kParentProperty = QStringLiteral("Parent");
inline const QString kCharacterCountProperty = QStringLiteral("CharacterCount");
// Where a part's placeholder stands in the text of what holds it.
inline const QString kStartIndexProperty = QStringLiteral("StartIndex");
inline const QString kEndIndexProperty = QStringLiteral("EndIndex");

// One property asked, within what is left of the deadline; none when no time is left.
std::optional<QDBusPendingCall> propertyCall(QDBusConnection bus, const Object &object, const QString &interface,
                                             const QString &name, QDeadlineTimer deadline);
// A number the answer holds; none when it holds none.
std::optional<int> numberProperty(const std::optional<QDBusMessage> &reply);
// The control the answer names; none when it names none (the tree's top names a null one).
std::optional<Object> objectProperty(const std::optional<QDBusMessage> &reply);

} // namespace vantrel::platform::atspi
