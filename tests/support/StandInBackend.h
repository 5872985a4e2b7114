#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <optional>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace vantrel::testing {

// One request as it reached the stand-in.
struct RecordedRequest {
    QByteArray method;
    QByteArray target;                     // raw path and query as sent
    QByteArray path;                       // raw (still percent-encoded) path
    QUrlQuery query;
    QMap<QByteArray, QByteArray> headers;  // names lower-cased
    QByteArray body;
    QString route;                         // the pattern of the route that answered; empty for none

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    QJsonObject json() const;
    QByteArray bearer() const;             // the token after "Bearer ", empty when absent
};

struct StandInReply {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    static StandInReply json(const QJsonObject &object, int status = 200);
    static StandInReply json(const QJsonArray &array, int status = 200);
    static StandInReply raw(const QByteArray &body, int status = 200, const QByteArray &contentType = "application/json");
    static StandInReply empty(int status);
    static StandInReply error(int status, const QString &error, const QString &message);
};

// What a test tells one route to do instead of its normal answer.
struct RouteOverride {
    std::optional<int> status{};      // with body (or empty) replaces the answer
    std::optional<QByteArray> body{};
    int delayMs = 0;                  // answer late (the normal answer unless status/body is set)
    bool drop = false;                // close the connection without an answer
    int times = -1;                   // how many requests it applies to; -1: until cleared
    // The route acts on the request as usual, then the connection is reset before any answer
    // byte: the client cannot know whether the request was carried out.
    bool resetAfterHandling = false;
    // The route acts on the request as usual, then status/body replace its answer: a gateway
    // that gave up waiting (504) after the backend had carried the request out.
    bool actBeforeAnswer = false;
    // Sent with a status/body answer (a "Content-Encoding" the body does not match, …).
    QList<QPair<QByteArray, QByteArray>> headers{};
    // Answer only at releaseHeldAnswers(): an order no load can change. Last, as tests give the
    // fields above by position.
    bool held = false;
    // With held: the route also acts on the request only then, not as it arrives: a backend
    // whose work is still under way while other requests are answered. Once it has acted, the
    // fields above say what the client gets: its answer, or drop (the connection closed),
    // resetAfterHandling (reset), status/body (a gateway's answer instead), delayMs (late).
    bool actOnRelease = false;
};

class StandInBackend;

// A group of routes with its own state (accounts, shortcuts, billing, …).
class StandInModule
{
public:
    virtual ~StandInModule() = default;
    virtual void install(StandInBackend &backend) = 0;

protected:
    // The backend's clock (a test steps it together with the application's).
    QDateTime now() const;

private:
    friend class StandInBackend;
    const StandInBackend *m_backend = nullptr;
};

// In-memory stand-in for the product's backend, on 127.0.0.1, under "/vantrel-api".
class StandInBackend : public QAbstractHttpServer
{
    Q_OBJECT
public:
    using Handler = std::function<StandInReply(const RecordedRequest &, const QStringList &params)>;

    explicit StandInBackend(QObject *parent = nullptr);
    ~StandInBackend() override;

    bool start(quint16 port = 0);
    quint16 port() const { return m_port; }
    // The time the routes go by: the wall clock unless a test hands over its own.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTimeUtc(); }
    QUrl rootUrl() const;                 // http://127.0.0.1:<port>
    QUrl baseUrl() const;                 // rootUrl + "/vantrel-api"

    // Routes under the API base path; ":name" matches one (decoded) path segment.
    void route(const QByteArray &method, const QString &pattern, Handler handler);
    // Routes outside the API base path (the host root for the connectivity probe).
    void routeAbsolute(const QByteArray &method, const QString &pattern, Handler handler);

    // Keyed by method and the route's pattern as registered (e.g. "/v2/shortcuts/:id"). A pattern
    // no route was registered under is a mistake in the test: it stops the program.
    void overrideRoute(const QByteArray &method, const QString &pattern, RouteOverride how);
    void clearOverrides();
    // Sends the answers of held requests, oldest first, or newest first: a backend that carries
    // out requests in another order than they came.
    enum class Order { OldestFirst, NewestFirst };
    void releaseHeldAnswers(Order order = Order::OldestFirst);
    int heldAnswers() const { return int(m_heldAnswers.size()); }
    void clearOverride(const QByteArray &method, const QString &pattern);
    // An outage: every connection is dropped without an answer (nothing is recorded).
    void setUnreachable(bool unreachable) { m_unreachable = unreachable; }
    // A server that closes a connection once it has been idle for keepAlive, in the moment the
    // client writes its next request on it: a request that arrives keepAlive or more after the
    // connection's previous one is dropped unread (nothing is recorded, nothing is done) and the connection closed. Zero
    // keeps connections open for ever.
    void setKeepAliveTime(std::chrono::milliseconds keepAlive) { m_keepAlive = keepAlive; }

    QList<RecordedRequest> requests() const { return m_requests; }
    QList<RecordedRequest> requestsTo(const QByteArray &method, const QString &pathPrefix) const;
    int countOf(const QByteArray &method, const QString &pathPrefix) const;
    void clearRequests() { m_requests.clear(); }
    // Requests answered by the route registered under the pattern (as for overrideRoute).
    QList<RecordedRequest> requestsMatching(const QByteArray &method, const QString &pattern) const;
    // The first such request, recorded already or arriving before the deadline; none when the
    // time ran out. An unknown pattern stops the program, as for overrideRoute.
    std::optional<RecordedRequest> waitForRequest(const QByteArray &method, const QString &pattern, int timeoutMs = 5000);

    // Tokens: accounts issue them, every route checks them.
    QString issueToken(const QString &userId);
    void revokeToken(const QString &token);
    void revokeTokensOf(const QString &userId);
    // The user the request's bearer token belongs to; empty when missing or unknown.
    QString userFor(const RecordedRequest &request) const;

    template<typename T>
    T &module()
    {
        auto it = m_modules.find(std::type_index(typeid(T)));
        Q_ASSERT(it != m_modules.end());
        return *static_cast<T *>(it->second.get());
    }

    QMap<QString, QString> tokens() const { return m_tokens; }

Q_SIGNALS:
    void requestRecorded(const QByteArray &method, const QByteArray &target);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route {
        QByteArray method;
        QString pattern;
        QStringList segments;
        bool absolute = false;
        Handler handler;
    };

    template<typename T>
    void addModule()
    {
        auto module = std::make_unique<T>();
        module->m_backend = this;
        module->install(*this);
        m_modules.emplace(std::type_index(typeid(T)), std::move(module));
    }
    void installModules();
    void respond(const QHttpServerRequest &request, QTcpSocket *socket, const StandInReply &reply, int delayMs,
                 bool held = false);
    // Holds the request: the route acts on it at releaseHeldAnswers(), and the override says what
    // goes back.
    void holdUntilRelease(const QHttpServerRequest &request, QTcpSocket *socket, std::function<StandInReply()> act,
                          const RouteOverride &how);
    void requireRoute(const QByteArray &method, const QString &pattern) const;

    std::function<QDateTime()> m_clock;
    quint16 m_port = 0;
    bool m_unreachable = false;
    std::chrono::milliseconds m_keepAlive{0};
    std::vector<Route> m_routes;
    QHash<QString, RouteOverride> m_overrides;
    QList<RecordedRequest> m_requests;
    QList<std::function<void()>> m_heldAnswers;
    QMap<QString, QString> m_tokens;   // token → user id
    int m_tokenCounter = 0;
    std::unordered_map<std::type_index, std::unique_ptr<StandInModule>> m_modules;
};

} // namespace vantrel::testing
