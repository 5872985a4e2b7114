#include "platform/BoundedBusJoin.h"

#include "platform/BusAddress.h"

#include "core/Log.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDeadlineTimer>
#include <QFile>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vantrel::platform {

namespace {

// What a nonce-tcp bus reads before anything else.
constexpr qint64 kNonceBytes = 16;

// Waits until the socket is ready for `events`, or the deadline.
bool waitFor(int socket, short events, const QDeadlineTimer &deadline)
{
    for (;;) {
        pollfd ready{socket, events, 0};
        const int waited = ::poll(&ready, 1, int(std::max<qint64>(0, deadline.remainingTime())));
        if (waited > 0)
            return true;
        if (waited == 0 || errno != EINTR)
            return false;
    }
}

QString lastSystemError(int error = errno)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A socket of its own, connected to `where` before the deadline: -1 and why not otherwise.
int connectWithin(int family, const sockaddr *where, socklen_t length, const QDeadlineTimer &deadline, QString &why)
{
    const int socket = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0) {
        why = lastSystemError();
        return -1;
    }
    if (::connect(socket, where, length) != 0) {
        int error = errno;
        if (error == EINPROGRESS || error == EAGAIN) {
            socklen_t size = sizeof(error);
            if (!waitFor(socket, POLLOUT, deadline)) {
                why = QStringLiteral("the bus did not take the connection in time");
                ::close(socket);
                return -1;
            }
            if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                error = errno;
        }
        if (error != 0) {
            why = lastSystemError(error);
            ::close(socket);
            return -1;
        }
    }
    return socket;
}

// Whether the bus daemon behind a connected socket answers the first line of the authentication
// every client begins with (after the nonce a nonce-tcp bus asks for first), before the deadline:
// empty when it did, else why not. What it answers does not matter: that it answers shows its loop
// runs. Left unfinished, the daemon drops us. Closes the socket.
QString greet(int socket, const QByteArray &nonce, const QDeadlineTimer &deadline)
{
    const auto why = [&]() -> QString {
        const QByteArray question = nonce + QByteArray(1, '\0') + "AUTH EXTERNAL " + QByteArray::number(::getuid()).toHex() + "\r\n";
        qsizetype sent = 0;
        while (sent < question.size()) {
            if (!waitFor(socket, POLLOUT, deadline))
                return QStringLiteral("the bus did not take our greeting in time");
            const ssize_t n = ::send(socket, question.constData() + sent, std::size_t(question.size() - sent), MSG_NOSIGNAL);
            if (n < 0 && errno != EINTR && errno != EAGAIN)
                return lastSystemError();
            sent += std::max<ssize_t>(0, n);
        }
        if (!waitFor(socket, POLLIN, deadline))
            return QStringLiteral("the bus did not answer in time");
        char answer[64];
        const ssize_t n = ::recv(socket, answer, sizeof(answer), 0);
        if (n <= 0)
            return QStringLiteral("the bus closed the connection");
        return {};
    }();
    ::close(socket);
    return why;
}

QString askUnixBus(const BusAddress &address, const QDeadlineTimer &deadline)
{
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    const bool abstract = address.transport == BusAddress::Transport::UnixAbstract;
    const std::size_t offset = abstract ? 1 : 0;
    const QByteArray &name = address.socket;
    if (std::size_t(name.size()) + offset >= sizeof(where.sun_path))
        return QStringLiteral("the socket's name is too long");
    std::memcpy(where.sun_path + offset, name.constData(), std::size_t(name.size()));
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + std::size_t(name.size()) + (abstract ? 0 : 1));
    QString why;
    const int socket = connectWithin(AF_UNIX, reinterpret_cast<const sockaddr *>(&where), length, deadline, why);
    return socket < 0 ? why : greet(socket, {}, deadline);
}

// The host is looked up on this thread, which holds nothing else: a lookup that outlasts the
// deadline leaves the bus unasked (the resolver's own time-outs end it).
QString askTcpBus(const BusAddress &address, const QDeadlineTimer &deadline)
{
    QByteArray nonce;
    if (address.transport == BusAddress::Transport::NonceTcp) {
        QFile file(QFile::decodeName(address.nonceFile));
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("the nonce file cannot be read: %1").arg(file.errorString());
        nonce = file.read(kNonceBytes);
        if (nonce.size() != kNonceBytes)
            return QStringLiteral("the nonce file is too short");
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_family = address.family == BusAddress::Family::IPv4 ? AF_INET
        : address.family == BusAddress::Family::IPv6             ? AF_INET6
                                                                 : AF_UNSPEC;
    addrinfo *found = nullptr;
    const int lookup = ::getaddrinfo(address.host.constData(), QByteArray::number(address.port).constData(), &hints, &found);
    if (lookup != 0)
        return QString::fromLocal8Bit(::gai_strerror(lookup));
    QString why = QStringLiteral("the host has no address");
    for (const addrinfo *each = found; each; each = each->ai_next) {
        if (deadline.hasExpired()) {
            why = QStringLiteral("the bus did not take the connection in time");
            break;
        }
        const int socket = connectWithin(each->ai_family, each->ai_addr, each->ai_addrlen, deadline, why);
        if (socket >= 0) {
            why = greet(socket, nonce, deadline);
            break;
        }
    }
    ::freeaddrinfo(found);
    return why;
}

// Empty when the bus at this address answered before the deadline, else why not.
QString askBus(const BusAddress &address, const QDeadlineTimer &deadline)
{
    switch (address.transport) {
    case BusAddress::Transport::UnixPath:
    case BusAddress::Transport::UnixAbstract:
        return askUnixBus(address, deadline);
    case BusAddress::Transport::Tcp:
    case BusAddress::Transport::NonceTcp:
        return askTcpBus(address, deadline);
    case BusAddress::Transport::Unusable:
        break;
    }
    return address.why;
}

} // namespace

BoundedBusJoin::BoundedBusJoin(QString namePrefix, QObject *parent)
    : BoundedBusJoin(std::move(namePrefix), Bounds{}, parent)
{
}

BoundedBusJoin::BoundedBusJoin(QString namePrefix, Bounds bounds, QObject *parent)
    : QObject(parent)
    , m_namePrefix(std::move(namePrefix))
    , m_bounds(bounds)
{
}

BoundedBusJoin::~BoundedBusJoin()
{
    leave();
}

void BoundedBusJoin::join(const QString &address)
{
    leave();
    attempt(address, 1);
}

void BoundedBusJoin::leave()
{
    ++m_generation;
    if (m_connectionName.isEmpty())
        return;
    QDBusConnection::disconnectFromBus(m_connectionName);
    m_connectionName.clear();
}

void BoundedBusJoin::attempt(const QString &address, int number)
{
    const quint64 generation = m_generation;
    const QString name = QStringLiteral("%1-%2").arg(m_namePrefix).arg(generation);
    const std::chrono::milliseconds answerWithin = m_bounds.answerWithin;
    QPointer<BoundedBusJoin> self(this);
    QThread *worker = QThread::create([=] {
        Outcome outcome;
        outcome.name = name;
        bool anyAsked = false;
        QStringList whyNot;
        // As every D-Bus client does: the addresses in turn, until one takes us.
        for (const BusAddress &each : BusAddress::parseList(address)) {
            anyAsked = anyAsked || each.transport != BusAddress::Transport::Unusable;
            const QString why = askBus(each, QDeadlineTimer(answerWithin));
            if (why.isEmpty()) {
                outcome.answered = true;
                // Holds this thread (and Qt's D-Bus thread) for the round trips of a bus that just
                // answered. Only this address: given the list, Qt would try the ones before it again.
                const QDBusConnection bus = QDBusConnection::connectToBus(each.text, name);
                outcome.connected = bus.isConnected();
                if (outcome.connected)
                    break;
                whyNot.append(QStringLiteral("%1: %2").arg(each.text, bus.lastError().message()));
                // A failed connection keeps its name: the next address would be handed it again.
                QDBusConnection::disconnectFromBus(name);
            } else {
                whyNot.append(QStringLiteral("%1: %2").arg(each.text, why));
            }
        }
        if (whyNot.isEmpty())
            whyNot.append(QStringLiteral("no bus address"));
        outcome.why = whyNot.join(QStringLiteral("; "));
        outcome.askAgain = anyAsked && !outcome.answered;
        QCoreApplication *application = QCoreApplication::instance();
        if (!application)
            return;
        QMetaObject::invokeMethod(application, [=] {
            if (self)
                self->finish(generation, address, number, outcome);
            else if (outcome.connected)
                QDBusConnection::disconnectFromBus(outcome.name);
        });
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void BoundedBusJoin::finish(quint64 generation, const QString &address, int number, const Outcome &outcome)
{
    if (generation != m_generation) {
        // Left or asked to join anew meanwhile: this connection is nobody's.
        if (outcome.connected)
            QDBusConnection::disconnectFromBus(outcome.name);
        return;
    }
    if (outcome.connected) {
        m_connectionName = outcome.name;
        Q_EMIT joined();
        return;
    }
    // A bus that answers and refuses us will refuse again, and an address that cannot be asked
    // never will be.
    if (!outcome.askAgain || number >= m_bounds.attempts) {
        qCInfo(Log::platform).noquote() << "BoundedBusJoin: no connection to the bus after" << number
                                        << "attempt(s):" << outcome.why;
        Q_EMIT failed(outcome.why);
        return;
    }
    QTimer::singleShot(m_bounds.pause, this, [this, address, number, generation] {
        if (generation == m_generation)
            attempt(address, number + 1);
    });
}

} // namespace vantrel::platform
