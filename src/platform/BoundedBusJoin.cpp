#include "platform/BoundedBusJoin.h"

#include "core/Log.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <optional>
#include <cstddef>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vantrel::platform {

namespace {

// The socket a unix transport names ("unix:path=…" or "unix:abstract=…", the first address of a
// list); no value for any other transport.
std::optional<QByteArray> unixSocketOf(const QString &address, bool &abstract)
{
    const QByteArray first = address.toUtf8().split(';').constFirst();
    if (!first.startsWith("unix:"))
        return std::nullopt;
    for (const QByteArray &pair : first.mid(5).split(',')) {
        const qsizetype equals = pair.indexOf('=');
        const QByteArray key = pair.left(equals);
        if (equals > 0 && (key == "path" || key == "abstract")) {
            abstract = key == "abstract";
            return QByteArray::fromPercentEncoding(pair.mid(equals + 1));
        }
    }
    return std::nullopt;
}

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

// Whether the bus daemon behind a unix socket answers the first line of the authentication every
// client begins with, before the deadline: empty when it did, else why not. What it answers does
// not matter: that it answers shows its loop runs. Left unfinished, the daemon drops us.
QString askUnixBus(const QByteArray &name, bool abstract, const QDeadlineTimer &deadline)
{
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (name.isEmpty() || std::size_t(name.size()) + offset >= sizeof(where.sun_path))
        return QStringLiteral("the bus address is not a usable socket");
    std::memcpy(where.sun_path + offset, name.constData(), std::size_t(name.size()));
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + std::size_t(name.size()) + (abstract ? 0 : 1));

    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    const auto why = [&]() -> QString {
        if (::connect(socket, reinterpret_cast<const sockaddr *>(&where), length) != 0) {
            if (errno != EINPROGRESS && errno != EAGAIN)
                return QString::fromLocal8Bit(std::strerror(errno));
            int error = 0;
            socklen_t size = sizeof(error);
            if (!waitFor(socket, POLLOUT, deadline))
                return QStringLiteral("the bus did not take the connection in time");
            if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
                return QString::fromLocal8Bit(std::strerror(error ? error : errno));
        }
        const QByteArray question = QByteArray(1, '\0') + "AUTH EXTERNAL " + QByteArray::number(::getuid()).toHex() + "\r\n";
        qsizetype sent = 0;
        while (sent < question.size()) {
            if (!waitFor(socket, POLLOUT, deadline))
                return QStringLiteral("the bus did not take our greeting in time");
            const ssize_t n = ::send(socket, question.constData() + sent, std::size_t(question.size() - sent), MSG_NOSIGNAL);
            if (n < 0 && errno != EINTR && errno != EAGAIN)
                return QString::fromLocal8Bit(std::strerror(errno));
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
        Outcome outcome{name, false, true, QString()};
        bool abstract = false;
        // Another transport than a unix socket is not asked first: Qt connects to it as it can.
        if (const std::optional<QByteArray> socket = unixSocketOf(address, abstract)) {
            outcome.why = askUnixBus(*socket, abstract, QDeadlineTimer(answerWithin));
            outcome.answered = outcome.why.isEmpty();
        }
        if (outcome.answered) {
            // Holds this thread (and Qt's D-Bus thread) for the round trips of a bus that just answered.
            const QDBusConnection bus = QDBusConnection::connectToBus(address, name);
            outcome.connected = bus.isConnected();
            if (!outcome.connected) {
                outcome.why = bus.lastError().message();
                // A failed connection keeps its name: the next attempt would be handed it again.
                QDBusConnection::disconnectFromBus(name);
            }
        }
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
    // A bus that answers and refuses us will refuse again.
    if (outcome.answered || number >= m_bounds.attempts) {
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
