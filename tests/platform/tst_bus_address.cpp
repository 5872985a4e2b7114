/*
 * Checks that BusAddress::parseList splits a semicolon-separated bus address list into separate
 * entries, in order, with empty entries dropped. Each entry is read on its own. It becomes either
 * a transport a client can join or an Unusable entry with a reason, and a bad entry never spoils
 * its neighbours. The data slot pairs each list with two expected lists. The first holds each
 * entry as described() renders it, and the second holds the entry's raw text. The test slot
 * flattens parseList's result the same way and compares both lists position by position.
 */
#include "platform/BusAddress.h"

#include <QTest>

using vantrel::platform::BusAddress;

namespace {

// One address as a line a table can hold: its transport and where it leads, or why it cannot be
// joined.
QString described(const BusAddress &address)
{
    const QString host = QString::fromUtf8(address.host);
    const QString family = address.family == BusAddress::Family::IPv4   ? QStringLiteral(" ipv4")
        : address.family == BusAddress::Family::IPv6                     ? QStringLiteral(" ipv6")
                                                                         : QString();
    // Unusable, and any transport value this switch does not name, leave the switch and reach the
    // final return with the address's reason.
    switch (address.transport) {
    case BusAddress::Transport::UnixPath:
        return QStringLiteral("path ") + QString::fromUtf8(address.socket);
    case BusAddress::Transport::UnixAbstract:
        return QStringLiteral("abstract ") + QString::fromUtf8(address.socket);
    case BusAddress::Transport::Tcp:
        return QStringLiteral("tcp %1 %2%3").arg(host).arg(address.port).arg(family);
    case BusAddress::Transport::NonceTcp:
        // The two-argument arg() fills %3 and %4 in one pass. With an empty family, host
        // localhost, port 9 and nonce file /tmp/n, this gives "nonce-tcp localhost 9 /tmp/n".
        return QStringLiteral("nonce-tcp %1 %2%3 %4").arg(host).arg(address.port).arg(family, QString::fromUtf8(address.nonceFile));
    case BusAddress::Transport::Unusable:
        break;
    }
    return QStringLiteral("unusable: ") + address.why;
}

} // namespace

class BusAddressTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void eachAddressOfAListIsReadOnItsOwn_data();
    void eachAddressOfAListIsReadOnItsOwn();
};

void BusAddressTest::eachAddressOfAListIsReadOnItsOwn_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("addresses"); // each as described(), in the list's order
    QTest::addColumn<QStringList>("texts");     // what each hands to Qt

    // The guid key is accepted but does not appear in the description, while the entry's text
    // keeps it.
    QTest::newRow("a socket file, as the accessibility bus launcher gives it")
        << "unix:path=/run/user/1000/at-spi/bus_0,guid=0123456789abcdef"
        << QStringList{"path /run/user/1000/at-spi/bus_0"}
        << QStringList{"unix:path=/run/user/1000/at-spi/bus_0,guid=0123456789abcdef"};
    // Escapes are undone only in the parsed value: %41 becomes A and %2c becomes a comma. The
    // comma therefore belongs to the name instead of separating keys, and the text keeps the
    // escaped form.
    QTest::newRow("an abstract socket, its escapes undone")
        << "unix:abstract=/tmp/dbus-%41b%2cc" << QStringList{"abstract /tmp/dbus-Ab,c"}
        << QStringList{"unix:abstract=/tmp/dbus-%41b%2cc"};
    // A socket path that is gone still parses as a path entry, and the entries after it keep their
    // order.
    QTest::newRow("a dead socket, then a live one, then tcp")
        << "unix:path=/gone;unix:abstract=/tmp/live;tcp:host=127.0.0.1,port=4711"
        << QStringList{"path /gone", "abstract /tmp/live", "tcp 127.0.0.1 4711"}
        << QStringList{"unix:path=/gone", "unix:abstract=/tmp/live", "tcp:host=127.0.0.1,port=4711"};
    QTest::newRow("empty entries and a trailing ;") << ";unix:path=/a;;" << QStringList{"path /a"}
                                                      << QStringList{"unix:path=/a"};
    // An empty list yields no entries at all, not a single unusable one.
    QTest::newRow("nothing") << "" << QStringList{} << QStringList{};
    // Without a host, the tcp address is described with localhost.
    QTest::newRow("tcp of one family, without a host")
        << "tcp:port=1234,family=ipv6" << QStringList{"tcp localhost 1234 ipv6"} << QStringList{"tcp:port=1234,family=ipv6"};
    // The family is not checked against the host literal, and 65535 is accepted as the highest
    // port.
    QTest::newRow("tcp with an escaped IPv6 literal")
        << "tcp:host=%3a%3a1,port=65535,family=ipv4" << QStringList{"tcp ::1 65535 ipv4"}
        << QStringList{"tcp:host=%3a%3a1,port=65535,family=ipv4"};
    QTest::newRow("nonce-tcp") << "nonce-tcp:host=localhost,port=9,noncefile=/tmp/n"
                               << QStringList{"nonce-tcp localhost 9 /tmp/n"}
                               << QStringList{"nonce-tcp:host=localhost,port=9,noncefile=/tmp/n"};

    // What a client cannot join, or cannot ask first, is kept in its place with why.
    QTest::newRow("where a bus would listen")
        << "unix:tmpdir=/tmp;unix:dir=/tmp;unix:runtime=yes"
        << QStringList{"unusable: no socket a client can join", "unusable: no socket a client can join",
                       "unusable: no socket a client can join"}
        << QStringList{"unix:tmpdir=/tmp", "unix:dir=/tmp", "unix:runtime=yes"};
    QTest::newRow("a path and an abstract name") << "unix:path=/a,abstract=b"
                                                 << QStringList{"unusable: both a path and an abstract name"}
                                                 << QStringList{"unix:path=/a,abstract=b"};
    QTest::newRow("an empty path") << "unix:path=" << QStringList{"unusable: an empty socket name"}
                                   << QStringList{"unix:path="};
    // A key given twice makes the whole entry unusable, whichever values it holds.
    QTest::newRow("a key twice") << "unix:path=/a,path=/b" << QStringList{"unusable: the key path twice"}
                                 << QStringList{"unix:path=/a,path=/b"};
    // Both a truncated escape and a non-hex escape fail, each only for its own entry, so /b after
    // them still parses.
    QTest::newRow("broken escapes, then a good address")
        << "unix:path=/a%4;unix:path=/a%zz;unix:path=/b"
        << QStringList{"unusable: a value with a broken escape", "unusable: a value with a broken escape", "path /b"}
        << QStringList{"unix:path=/a%4", "unix:path=/a%zz", "unix:path=/b"};
    QTest::newRow("a key without a value") << "unix:path" << QStringList{"unusable: a key without a value"}
                                           << QStringList{"unix:path"};
    // A missing colon and an empty name before the colon both count as having no transport.
    QTest::newRow("no transport") << "path=/a;:path=/b"
                                  << QStringList{"unusable: no transport", "unusable: no transport"}
                                  << QStringList{"path=/a", ":path=/b"};
    // A missing port, 0, 65536 and a port with a non-digit are all rejected, leaving 1 to 65535 as
    // joinable ports.
    QTest::newRow("tcp ports a client cannot join")
        << "tcp:host=h;tcp:host=h,port=0;tcp:host=h,port=65536;tcp:host=h,port=12a"
        << QStringList(4, "unusable: no port a client can join")
        << QStringList{"tcp:host=h", "tcp:host=h,port=0", "tcp:host=h,port=65536", "tcp:host=h,port=12a"};
    QTest::newRow("tcp of an unknown family") << "tcp:port=1,family=ipx"
                                              << QStringList{"unusable: an unknown address family"}
                                              << QStringList{"tcp:port=1,family=ipx"};
    QTest::newRow("nonce-tcp without its file") << "nonce-tcp:port=1" << QStringList{"unusable: no nonce file"}
                                                << QStringList{"nonce-tcp:port=1"};
    // These transports are known by name and kept in place, but are marked unusable with the
    // transport named in the reason.
    QTest::newRow("transports that start a program")
        << "unixexec:path=/bin/dbus-stdio;autolaunch:;launchd:env=DBUS_LAUNCHD_SESSION_BUS_SOCKET"
        << QStringList{"unusable: the transport unixexec cannot be asked first",
                       "unusable: the transport autolaunch cannot be asked first",
                       "unusable: the transport launchd cannot be asked first"}
        << QStringList{"unixexec:path=/bin/dbus-stdio", "autolaunch:", "launchd:env=DBUS_LAUNCHD_SESSION_BUS_SOCKET"};
}

void BusAddressTest::eachAddressOfAListIsReadOnItsOwn()
{
    QFETCH(QString, list);
    QFETCH(QStringList, addresses);
    QFETCH(QStringList, texts);
    QStringList gotAddresses;
    QStringList gotTexts;
    // Description and text are appended together for each entry, so index i in both lists refers
    // to the same address.
    for (const BusAddress &address : BusAddress::parseList(list)) {
        gotAddresses.append(described(address));
        gotTexts.append(address.text);
    }
    QCOMPARE(gotAddresses, addresses);
    QCOMPARE(gotTexts, texts);
}

// The guiless main runs the test with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(BusAddressTest)
#include "tst_bus_address.moc"
