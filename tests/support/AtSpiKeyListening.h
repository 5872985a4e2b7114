/*
 * Gives two plain structs the D-Bus marshalling that the accessibility bus's key-listener calls
 * need. Each operator streams the fields as one structure in declaration order, matching the
 * signatures (iisi) and (bbb). The metatype declarations let the structs travel inside QVariant;
 * they still have to be registered with Qt's D-Bus type system before use.
 */
#pragma once

#include <QDBusArgument>
#include <QMetaType>
#include <QString>

namespace vantrel::testing {

// A key a keystroke listener asks for (iisi), as the accessibility bus's key controller takes
// and lists them.
struct ListenedKey {
    int code = 0;
    int symbol = 0;
    QString text;
    int kind = 0;
};

// How a keystroke listener listens (bbb).
struct ListenerMode {
    bool synchronous = false;
    bool preemptive = false;
    bool global = false;
};

inline QDBusArgument &operator<<(QDBusArgument &argument, const ListenedKey &key)
{
    argument.beginStructure();
    // The field order must match the (iisi) signature exactly; reordering these would misread
    // every key.
    argument << key.code << key.symbol << key.text << key.kind;
    argument.endStructure();
    return argument;
}

inline const QDBusArgument &operator>>(const QDBusArgument &argument, ListenedKey &key)
{
    argument.beginStructure();
    argument >> key.code >> key.symbol >> key.text >> key.kind;
    argument.endStructure();
    return argument;
}

inline QDBusArgument &operator<<(QDBusArgument &argument, const ListenerMode &mode)
{
    argument.beginStructure();
    argument << mode.synchronous << mode.preemptive << mode.global;
    argument.endStructure();
    return argument;
}

inline const QDBusArgument &operator>>(const QDBusArgument &argument, ListenerMode &mode)
{
    argument.beginStructure();
    argument >> mode.synchronous >> mode.preemptive >> mode.global;
    argument.endStructure();
    return argument;
}

} // namespace vantrel::testing

Q_DECLARE_METATYPE(vantrel::testing::ListenedKey)
Q_DECLARE_METATYPE(vantrel::testing::ListenerMode)
