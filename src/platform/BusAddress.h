#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace vantrel::platform {

// One address of a D-Bus address list ("transport:key=value,…;transport:…"), as far as a client
// can reach it: where its socket is, or why it cannot be asked. A list names addresses to try in
// turn; each is handed to Qt on its own, as it was written.
struct BusAddress {
    enum class Transport {
        UnixPath,     // a socket file
        UnixAbstract, // a socket in the abstract namespace
        Tcp,
        NonceTcp,     // tcp whose first bytes must be a secret read from a file
        Unusable,     // not one a client connects to, or not one we can ask first: see why
    };
    enum class Family { Any, IPv4, IPv6 };

    QString text; // this address alone, as given
    Transport transport = Transport::Unusable;
    QByteArray socket; // unix: the path or the abstract name, unescaped
    QByteArray host;   // tcp: the host name or literal address, unescaped
    quint16 port = 0;
    Family family = Family::Any;
    QByteArray nonceFile; // nonce-tcp: the file holding the secret
    QString why;          // why an unusable address is not asked

    // Every address of the list in its order, empty entries left out.
    static QList<BusAddress> parseList(const QString &addresses);
};

} // namespace vantrel::platform
