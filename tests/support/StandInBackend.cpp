/*
 * Serves a scripted HTTP API on localhost. Handlers are registered per method and path pattern by
 * the modules that installModules() adds. Every incoming request is recorded, matched against
 * routes in registration order, and answered by its handler. An override keyed by method and
 * pattern can drop, reset, delay or replace the answer, or hold it until releaseHeldAnswers().
 * Tests inspect the recorded requests afterwards, and tokens issued here link a request's bearer
 * to a user id.
 */
#include "StandInBackend.h"

#include "StandInAccounts.h"
#include "StandInBilling.h"
#include "StandInCoreRoutes.h"
#include "StandInGeneration.h"
#include "StandInShortcuts.h"
#include "StandInHistory.h"
#include "WaitUntil.h"


#include <algorithm>
#include <utility>

#include <QDateTime>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>

#include <sys/socket.h>

namespace vantrel::testing {

QDateTime StandInModule::now() const
{
    // A module not yet attached to a backend uses the real current UTC time.
    return m_backend ? m_backend->now() : QDateTime::currentDateTimeUtc();
}

namespace {
// Routes added with route() match only beneath this prefix; those added with routeAbsolute() match
// only outside it.
const QString apiBase = QStringLiteral("/vantrel-api");

QByteArray methodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "UNKNOWN";
    }
}

// Closes with a TCP reset (linger 0) rather than an orderly close.
void resetConnection(QTcpSocket *socket)
{
    // Linger on with a zero timeout makes abort() drop the connection with a reset instead of
    // closing it.
    const linger abrupt{1, 0};
    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
    socket->abort();
}

QString overrideKey(const QByteArray &method, const QString &pattern)
{
    // For example "POST /v2/auth/signin"; overrides are stored and looked up by this exact text.
    return QString::fromLatin1(method) + QLatin1Char(' ') + pattern;
}

// Sends the answer, unless the client has gone meanwhile.
void writeReply(QHttpServerResponder &responder, const QPointer<QTcpSocket> &socket, const StandInReply &reply)
{
    // An answer that is delayed or held may come due after the client has disconnected or the
    // socket has been deleted.
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    for (const auto &h : reply.headers)
        responder.writeHeader(h.first, h.second);
    // Content-Length is always set from the body, so an empty reply is sent with length 0.
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    responder.writeBody(reply.body);
}
}

QJsonObject RecordedRequest::json() const
{
    // A body that is not a JSON object, or is not valid JSON, gives an empty object, so handlers
    // read missing fields as empty values.
    return QJsonDocument::fromJson(body).object();
}

QByteArray RecordedRequest::bearer() const
{
    // The lowercase name matches because handleRequest() stores every header name in lowercase.
    const QByteArray auth = header("authorization");
    if (!auth.startsWith("Bearer "))
        return {};
    // The prefix check is case-sensitive, and mid(7) drops the seven characters of "Bearer ".
    return auth.mid(7);
}

StandInReply StandInReply::json(const QJsonObject &object, int status)
{
    return raw(QJsonDocument(object).toJson(QJsonDocument::Compact), status);
}

StandInReply StandInReply::json(const QJsonArray &array, int status)
{
    return raw(QJsonDocument(array).toJson(QJsonDocument::Compact), status);
}

StandInReply StandInReply::raw(const QByteArray &body, int status, const QByteArray &contentType)
{
    StandInReply r;
    r.status = status;
    r.body = body;
    // No Content-Type header is sent when the content type is empty.
    if (!contentType.isEmpty())
        r.headers.append({"Content-Type", contentType});
    return r;
}

StandInReply StandInReply::empty(int status)
{
    StandInReply r;
    r.status = status;
    return r;
}

StandInReply StandInReply::error(int status, const QString &error, const QString &message)
{
    // A fresh request id is made on each call, so two error replies never share one.
    return json(QJsonObject{{"error", error}, {"message", message},
                            {"requestId", QUuid::createUuid().toString(QUuid::WithoutBraces)}},
                status);
}

StandInBackend::StandInBackend(QObject *parent)
    : QAbstractHttpServer(parent)
{
    // Route matching takes the first match in registration order, so for two routes with the same
    // method and shape, the module added earlier wins.
    installModules();
}

StandInBackend::~StandInBackend() = default;

void StandInBackend::installModules()
{
    // Core routes are registered first.
    addModule<StandInCoreRoutes>();
    addModule<StandInAccounts>();
    addModule<StandInShortcuts>();
    addModule<StandInBilling>();
    addModule<StandInGeneration>();
    addModule<StandInHistory>();
}

bool StandInBackend::start(quint16 port)
{
    // listen() returns the bound port, or 0 on failure; passing 0 lets the system pick a free
    // port, which rootUrl() then reports.
    m_port = listen(QHostAddress::LocalHost, port);
    return m_port != 0;
}

QUrl StandInBackend::rootUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

QUrl StandInBackend::baseUrl() const
{
    return QUrl(rootUrl().toString() + apiBase);
}

void StandInBackend::route(const QByteArray &method, const QString &pattern, Handler handler)
{
    // Empty segments are skipped, so "/a//b" and "a/b/" both split into the same two segments as
    // "/a/b".
    m_routes.push_back({method, pattern, pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts), false, std::move(handler)});
}

void StandInBackend::routeAbsolute(const QByteArray &method, const QString &pattern, Handler handler)
{
    m_routes.push_back({method, pattern, pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts), true, std::move(handler)});
}

void StandInBackend::requireRoute(const QByteArray &method, const QString &pattern) const
{
    for (const Route &route : m_routes) {
        if (route.method == method && route.pattern == pattern)
            return;
    }
    // A pattern must match a registered one exactly, so a mistyped pattern in a test aborts at
    // once instead of matching nothing.
    qFatal("The stand-in backend has no route %s %s", method.constData(), qUtf8Printable(pattern));
}

void StandInBackend::overrideRoute(const QByteArray &method, const QString &pattern, RouteOverride how)
{
    requireRoute(method, pattern);
    // A new override for the same method and pattern replaces the earlier one.
    m_overrides.insert(overrideKey(method, pattern), how);
}

QList<RecordedRequest> StandInBackend::requestsMatching(const QByteArray &method, const QString &pattern) const
{
    requireRoute(method, pattern);
    QList<RecordedRequest> out;
    for (const auto &r : m_requests)
        if (r.method == method && r.route == pattern)
            out.append(r);
    return out;
}

std::optional<RecordedRequest> StandInBackend::waitForRequest(const QByteArray &method, const QString &pattern, int timeoutMs)
{
    requireRoute(method, pattern);
    std::optional<RecordedRequest> found;
    // Scans from the oldest request each time, so it returns the earliest matching request, even
    // one recorded before the wait began.
    const bool seen = waitUntil([&] {
        for (const auto &r : m_requests) {
            if (r.method == method && r.route == pattern) {
                found = r;
                return true;
            }
        }
        return false;
    }, timeoutMs);
    return seen ? found : std::nullopt;
}

void StandInBackend::clearOverrides()
{
    m_overrides.clear();
}

void StandInBackend::clearOverride(const QByteArray &method, const QString &pattern)
{
    m_overrides.remove(overrideKey(method, pattern));
}

QList<RecordedRequest> StandInBackend::requestsTo(const QByteArray &method, const QString &pathPrefix) const
{
    QList<RecordedRequest> out;
    // The API prefix is added here, so requests outside it never match.
    const QByteArray prefix = (apiBase + pathPrefix).toUtf8();
    for (const auto &r : m_requests)
        if (r.method == method && r.path.startsWith(prefix))
            out.append(r);
    return out;
}

int StandInBackend::countOf(const QByteArray &method, const QString &pathPrefix) const
{
    return int(requestsTo(method, pathPrefix).size());
}

QString StandInBackend::issueToken(const QString &userId)
{
    // The counter keeps tokens distinct even before the UUID is added, for example tok-1-… then
    // tok-2-….
    const QString token = QStringLiteral("tok-%1-%2").arg(++m_tokenCounter).arg(QUuid::createUuid().toString(QUuid::Id128));
    m_tokens.insert(token, userId);
    return token;
}

void StandInBackend::revokeToken(const QString &token)
{
    m_tokens.remove(token);
}

void StandInBackend::revokeTokensOf(const QString &userId)
{
    // Erasing through the returned iterator keeps the loop valid while entries are removed.
    for (auto it = m_tokens.begin(); it != m_tokens.end();) {
        if (it.value() == userId)
            it = m_tokens.erase(it);
        else
            ++it;
    }
}

QString StandInBackend::userFor(const RecordedRequest &request) const
{
    // Empty when there is no bearer or the token is unknown or revoked.
    return m_tokens.value(QString::fromUtf8(request.bearer()));
}

bool StandInBackend::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // An unreachable backend closes the connection without recording or answering the request.
    if (m_unreachable) {
        socket->abort();
        return true;
    }
    // Marked on the socket: when the connection last received a request.
    static const char *const lastRequestAt = "vantrelLastRequestAt";
    // Wall-clock milliseconds: the gap between two requests on one socket stands in for the time
    // the connection sat idle.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QVariant last = socket->property(lastRequestAt);
    socket->setProperty(lastRequestAt, now);
    // With a 500 ms limit, a second request 600 ms after the first is aborted. The first request
    // on a connection is never aborted because no time is recorded yet. The time is updated before
    // this check, so the next request is measured from the aborted one.
    if (m_keepAlive.count() > 0 && last.isValid() && now - last.toLongLong() >= m_keepAlive.count()) {
        socket->abort();
        return true;
    }
    RecordedRequest rec;
    rec.method = methodName(request.method());
    // The target keeps the path and query without the scheme and host, and is what requestRecorded
    // reports.
    rec.target = request.url().toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
    rec.path = request.url().path(QUrl::FullyEncoded).toUtf8();
    rec.query = request.query();
    for (const auto &h : request.headers())
        rec.headers.insert(h.first.toLower(), h.second);
    rec.body = request.body();

    const QString path = QString::fromUtf8(rec.path);
    // A path like "/vantrel-apix" is not under the API, because the prefix must be followed by "/"
    // or end there.
    const bool underApi = path == apiBase || path.startsWith(apiBase + QLatin1Char('/'));
    const QStringList rawSegments = (underApi ? path.mid(apiBase.size()) : path).split(QLatin1Char('/'), Qt::SkipEmptyParts);

    const Route *matched = nullptr;
    QStringList params;
    for (const Route &route : m_routes) {
        // An absolute route is skipped for API paths, and a relative route for all other paths.
        // Segment counts must be equal, so a pattern never matches a longer or shorter path.
        if (route.method != rec.method || route.absolute == underApi || route.segments.size() != rawSegments.size())
            continue;
        params.clear();
        bool match = true;
        for (qsizetype i = 0; i < route.segments.size() && match; ++i) {
            // Each ":name" segment captures the percent-decoded text in order; for
            // "/v2/auth/migration-status/:uid", the path ".../migration-status/abc%20d" gives "abc
            // d".
            if (route.segments[i].startsWith(QLatin1Char(':')))
                params.append(QUrl::fromPercentEncoding(rawSegments[i].toUtf8()));
            else
                match = route.segments[i] == rawSegments[i];
        }
        if (match) {
            matched = &route;
            break;
        }
    }
    if (matched)
        rec.route = matched->pattern;
    // Every request is recorded before its handler runs, including requests no route matched,
    // which keep an empty route.
    m_requests.append(rec);
    Q_EMIT requestRecorded(rec.method, rec.target);

    if (matched) {
        const Route &route = *matched;
        auto ov = m_overrides.find(overrideKey(route.method, route.pattern));
        if (ov != m_overrides.end()) {
            // Copied first, because erasing the entry invalidates ov.
            RouteOverride how = *ov;
            // A positive count goes down on each use and the override is removed when it reaches
            // 0: with times 2, the first two requests are overridden and the third goes to the
            // handler. A count of 0 or less lasts until cleared.
            if (ov->times > 0 && --ov->times == 0)
                m_overrides.erase(ov);
            // With actOnRelease, the handler itself waits; its state changes happen only when the
            // answers are released.
            if (how.held && how.actOnRelease) {
                holdUntilRelease(request, socket, [handler = route.handler, rec, params] { return handler(rec, params); }, how);
                return true;
            }
            // Dropped before the handler runs, so the request changes no state.
            if (how.drop) {
                socket->abort();
                return true;
            }
            // The handler's state changes take effect, but the client sees only a reset
            // connection.
            if (how.resetAfterHandling) {
                route.handler(rec, params);
                resetConnection(socket);
                return true;
            }
            // The handler runs for its state changes only; its reply is discarded in favour of the
            // override's status and body.
            if (how.actBeforeAnswer)
                route.handler(rec, params);
            if (how.status || how.body) {
                // If the override sets only a body, the status is 200; if it sets only a status,
                // the body is empty.
                StandInReply reply = StandInReply::raw(how.body.value_or(QByteArray()), how.status.value_or(200));
                reply.headers += how.headers;
                respond(request, socket, reply, how.delayMs, how.held);
                return true;
            }
            // Otherwise the handler's own reply is sent, delayed or held as the override says.
            respond(request, socket, route.handler(rec, params), how.delayMs, how.held);
            return true;
        }
        respond(request, socket, route.handler(rec, params), 0);
        return true;
    }
    // An unmatched path still gets a JSON error answer and stays in the record.
    respond(request, socket, StandInReply::error(404, QStringLiteral("not_found"), QStringLiteral("No such route")), 0);
    return true;
}

void StandInBackend::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    respond(request, socket, StandInReply::empty(404), 0);
}

void StandInBackend::releaseHeldAnswers(Order order)
{
    // Taking the list first means answers queued while these run wait for the next release instead
    // of running now.
    QList<std::function<void()>> answers = std::exchange(m_heldAnswers, {});
    // Otherwise the answers run in the order the requests came.
    if (order == Order::NewestFirst)
        std::reverse(answers.begin(), answers.end());
    for (const auto &answer : answers)
        answer();
}

void StandInBackend::holdUntilRelease(const QHttpServerRequest &request, QTcpSocket *socket, std::function<StandInReply()> act,
                                      const RouteOverride &how)
{
    // The responder is made now, while the request is still available, and shared so that the
    // stored callback can be copied.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    m_heldAnswers.append([this, responder, act = std::move(act), how, socket = QPointer<QTcpSocket>(socket)] {
        // The handler runs even if the client has gone, so its state changes still happen.
        StandInReply reply = act();
        if (!socket)
            return;
        if (how.drop) {
            socket->abort();
            return;
        }
        if (how.resetAfterHandling) {
            resetConnection(socket);
            return;
        }
        // A scripted status or body replaces the handler's reply, but only after the handler has
        // run.
        if (how.status || how.body) {
            reply = StandInReply::raw(how.body.value_or(QByteArray()), how.status.value_or(200));
            reply.headers += how.headers;
        }
        const auto write = [responder, socket, reply] { writeReply(*responder, socket, reply); };
        // Any delay counts from the release, not from the request.
        if (how.delayMs > 0)
            QTimer::singleShot(how.delayMs, this, write);
        else
            write();
    });
}

void StandInBackend::respond(const QHttpServerRequest &request, QTcpSocket *socket, const StandInReply &reply, int delayMs,
                             bool held)
{
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    auto write = [responder, reply, socket = QPointer<QTcpSocket>(socket)] { writeReply(*responder, socket, reply); };
    // A held answer is queued as it is and written at release without delay.
    if (held)
        m_heldAnswers.append(write);
    else if (delayMs > 0)
        QTimer::singleShot(delayMs, this, write);
    else
        write();
}

} // namespace vantrel::testing
