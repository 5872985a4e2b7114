/*
 * Splits a D-Bus address list on semicolons and turns each entry into a BusAddress: the transport
 * is the text before the first colon, followed by comma-separated key=value pairs whose %xx
 * escapes are undone. Unix addresses must name exactly one of path or abstract. Tcp and nonce-tcp
 * need a port from 1 to 65535, take an optional ipv4 or ipv6 family and default the host to
 * localhost; nonce-tcp also needs a noncefile. An entry that fails any check, or that names
 * another transport, stays in the list in its place as Unusable with its reason.
 */
#include "platform/BusAddress.h"

#include <QHash>

#include <cctype>
#include <optional>

namespace vantrel::platform {

namespace {

// A value's escapes (%xx) undone; no value where an escape is cut short or not hexadecimal, which
// the address format forbids.
std::optional<QByteArray> unescapedAddressValue(const QByteArray &value)
{
    // Walks byte by byte, so "a%2Fb" yields the three bytes of "a/b" and any byte that is not '%'
    // is copied as it is.
    QByteArray plain;
    plain.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value.at(i) != '%') {
            plain.append(value.at(i));
            continue;
        }
        // Two characters must follow the '%': in "ab%4" (size 4) i is 2 and i + 2 is 4, so it is
        // refused. The uchar cast keeps bytes above 127 out of isxdigit's negative, undefined
        // range.
        if (i + 2 >= value.size() || !std::isxdigit(uchar(value.at(i + 1))) || !std::isxdigit(uchar(value.at(i + 2))))
            return std::nullopt;
        plain.append(QByteArray::fromHex(value.mid(i + 1, 2)));
        i += 2;
    }
    return plain;
}

BusAddress unusableAddress(BusAddress address, const QString &why)
{
    address.transport = BusAddress::Transport::Unusable;
    address.why = why;
    return address;
}

BusAddress parseBusAddress(const QString &text)
{
    BusAddress address;
    address.text = text;
    const QByteArray bytes = text.toUtf8();
    const qsizetype colon = bytes.indexOf(':');
    // Both a missing colon (-1) and an empty transport such as ":path=/x" (0) are refused here.
    if (colon <= 0)
        return unusableAddress(address, QStringLiteral("no transport"));
    const QByteArray transport = bytes.left(colon);
    QHash<QByteArray, QByteArray> keys;
    const QByteArray rest = bytes.mid(colon + 1);
    for (const QByteArray &pair : rest.split(',')) {
        // Skipping empty pairs lets a trailing comma pass; "unix:" ends up with no keys and fails
        // below as having no socket.
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf('=');
        // The pair splits at its first '=', so later '=' belong to the value. An empty value such
        // as "path=" passes here and is checked per transport.
        if (equals <= 0)
            return unusableAddress(address, QStringLiteral("a key without a value"));
        const QByteArray key = pair.left(equals);
        const std::optional<QByteArray> value = unescapedAddressValue(pair.mid(equals + 1));
        if (!value)
            return unusableAddress(address, QStringLiteral("a value with a broken escape"));
        if (keys.contains(key))
            return unusableAddress(address, QStringLiteral("the key %1 twice").arg(QString::fromUtf8(key)));
        keys.insert(key, *value);
    }

    if (transport == "unix") {
        const bool path = keys.contains("path");
        const bool abstract = keys.contains("abstract");
        // Equal means both keys are present or neither is.
        if (path == abstract) {
            // tmpdir, dir and runtime name where a bus would listen, not a socket to join.
            return unusableAddress(address, path ? QStringLiteral("both a path and an abstract name")
                                           : QStringLiteral("no socket a client can join"));
        }
        address.transport = path ? BusAddress::Transport::UnixPath : BusAddress::Transport::UnixAbstract;
        address.socket = keys.value(path ? "path" : "abstract");
        if (address.socket.isEmpty())
            return unusableAddress(address, QStringLiteral("an empty socket name"));
        return address;
    }
    if (transport == "tcp" || transport == "nonce-tcp") {
        address.transport = transport == "tcp" ? BusAddress::Transport::Tcp : BusAddress::Transport::NonceTcp;
        // As libdbus's clients do: without a host, the bus is on this machine.
        address.host = keys.value("host", QByteArrayLiteral("localhost"));
        bool number = false;
        // A missing port reads as an empty array, which toUInt rejects through number.
        const uint port = keys.value("port").toUInt(&number);
        if (!number || port == 0 || port > 65535)
            return unusableAddress(address, QStringLiteral("no port a client can join"));
        address.port = quint16(port);
        const QByteArray family = keys.value("family");
        if (family == "ipv4")
            address.family = BusAddress::Family::IPv4;
        else if (family == "ipv6")
            address.family = BusAddress::Family::IPv6;
        else if (!family.isEmpty())
            return unusableAddress(address, QStringLiteral("an unknown address family"));
        if (address.transport == BusAddress::Transport::NonceTcp) {
            address.nonceFile = keys.value("noncefile");
            if (address.nonceFile.isEmpty())
                return unusableAddress(address, QStringLiteral("no nonce file"));
        }
        return address;
    }
    // unixexec and autolaunch start a program, launchd asks macOS: joining them could hold Qt's
    // D-Bus thread with nothing to ask first.
    return unusableAddress(address, QStringLiteral("the transport %1 cannot be asked first").arg(QString::fromUtf8(transport)));
}

} // namespace

QList<BusAddress> BusAddress::parseList(const QString &addresses)
{
    QList<BusAddress> list;
    // SkipEmptyParts makes "a;;b" two entries, and a trailing ';' adds none.
    for (const QString &text : addresses.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        list.append(parseBusAddress(text));
    return list;
}

} // namespace vantrel::platform
