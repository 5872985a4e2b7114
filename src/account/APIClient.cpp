/*
 * Sends JSON requests to the backend and turns their answers into results or thrown errors. send()
 * checks the path first, then loops over sendOnce(), which gets a bearer token from bearerToken()
 * and builds one request with content, accept and version headers. A success status returns the
 * response. A 401 with recovery enabled leads to one connectivity check and one session recovery
 * before a re-send. Other failures become APIError or TransportFailure. Each coroutine keeps a
 * QPointer to the client and stops with Cancelled when the client is destroyed during an await.
 */
#include "account/APIClient.h"

#include "account/AuthContext.h"
#include "account/FirebaseAuthManager.h"
#include "account/KeychainManager.h"
#include "account/SessionRecovery.h"
#include "core/AuthorizedRequest.h"
#include "core/Console.h"
#include "core/Log.h"
#include "core/SuccessEnvelope.h"
#include "core/NetworkMonitor.h"
#include "core/TransportFailure.h"
#include "core/TypeName.h"
#include "core/UserFacingText.h"
#include "core/Utf8Text.h"
#include "core/VersionManager.h"

#include <QJsonDocument>
#include <QPointer>


namespace vantrel {

namespace {

// Used when a recovery after a 401 fails or is refused, and when a second 401 arrives.
const QString kAuthenticationFailed = QStringLiteral("Authentication failed. Please sign in again.");
const QString kNoInternet = QStringLiteral("No internet connection. Please check your network and try again.");

// Maps each Method to its HTTP verb. The return after the switch is reached only for a value
// outside the enum.
QByteArray methodName(APIClient::Method method)
{
    switch (method) {
    case APIClient::Method::Get: return "GET";
    case APIClient::Method::Post: return "POST";
    case APIClient::Method::Put: return "PUT";
    case APIClient::Method::Delete: return "DELETE";
    }
    return "GET";
}

// A GET succeeds only on exactly 200, so a 204 to a GET ends in httpError(204) inside send().
// Other methods accept any 2xx.
bool isSuccess(APIClient::Method method, int status)
{
    if (method == APIClient::Method::Get)
        return status == 200;
    return status >= 200 && status <= 299;
}

} // namespace

// ---- APIError, ErrorResponse ----

APIError APIError::httpError(int status) { return APIError(Kind::HttpError, status, {}); }
APIError APIError::serverError(const QString &message) { return APIError(Kind::ServerError, 0, message); }
APIError APIError::encodingError(const QString &underlying) { return APIError(Kind::EncodingError, 0, underlying); }
APIError APIError::decodingError(const QString &underlying) { return APIError(Kind::DecodingError, 0, underlying); }
APIError APIError::networkError(const QString &underlying) { return APIError(Kind::NetworkError, 0, underlying); }
APIError APIError::invalidResponse() { return APIError(Kind::InvalidResponse, 0, {}); }

// ServerError returns the backend's message unchanged. InvalidResponse, and any value the switch
// does not match, get the fixed text after it.
QString APIError::errorDescription() const
{
    switch (m_kind) {
    case Kind::HttpError: return QStringLiteral("HTTP error: %1").arg(m_status);
    case Kind::ServerError: return m_message;
    case Kind::EncodingError: return QStringLiteral("Encoding error: ") + m_message;
    case Kind::DecodingError: return QStringLiteral("Decoding error: ") + m_message;
    case Kind::NetworkError: return QStringLiteral("Network error: ") + m_message;
    case Kind::InvalidResponse: break;
    }
    return QStringLiteral("Invalid response from server");
}

// requestId is taken only when it is a JSON string, so a numeric id is left out.
ErrorResponse ErrorResponse::fromJson(const QJsonObject &object)
{
    // Each part is read on its own: one of another type is left out and never costs the others.
    const SuccessEnvelope stated = SuccessEnvelope::refusal(object);
    ErrorResponse e;
    e.error = stated.error;
    e.message = stated.userMessage;
    if (const QJsonValue requestId = object.value(QLatin1String("requestId")); requestId.isString())
        e.requestId = requestId.toString();
    return e;
}

// Writes only the parts that are present, so a record with none yields {}.
QJsonObject ErrorResponse::toJson() const
{
    QJsonObject o;
    if (error)
        o.insert(QStringLiteral("error"), *error);
    if (message)
        o.insert(QStringLiteral("message"), *message);
    if (requestId)
        o.insert(QStringLiteral("requestId"), *requestId);
    return o;
}

// ---- APIClient ----

APIClient::APIClient(HttpTransport transport, QUrl baseUrl, QString applicationVersion, NetworkMonitor *network,
                     KeychainManager *keychain, QObject *parent)
    : QObject(parent), m_transport(std::move(transport)), m_baseUrl(std::move(baseUrl)),
      m_applicationVersion(std::move(applicationVersion)), m_network(network), m_keychain(keychain)
{
}

// m_manager and m_state are QPointers and read as null once their objects are destroyed;
// m_recovery is a raw pointer and does not track that.
void APIClient::attachSession(FirebaseAuthManager *manager, AuthContext *state, SessionRecovery *recovery)
{
    m_manager = manager;
    m_state = state;
    m_recovery = recovery;
}

QString APIClient::typeName(const std::type_info &type)
{
    return unqualifiedTypeName(type);
}

// Whitespace-only bodies count as empty, e.g. "\n" with a 204.
bool APIClient::isEmptyAnswer(const QByteArray &body)
{
    return body.trimmed().isEmpty();
}

// True for any body that parses as a JSON document; the parsed value is discarded.
bool APIClient::isAnyJson(const QByteArray &body)
{
    QJsonParseError error;
    QJsonDocument::fromJson(body, &error);
    return error.error == QJsonParseError::NoError;
}

// Only GET successes are logged, with the path passed through Log::privQuery.
void APIClient::printDecoded(Method method, const QString &path) const
{
    if (method == Method::Get)
        Console::line(QStringLiteral("✅ [APIClient] Successfully decoded response for ") + Log::privQuery(path));
}

// Runs for GET and POST only. A body that is not valid UTF-8 produces a single line and nothing
// more.
void APIClient::printDecodingDiagnostics(Method method, const QString &path, const QByteArray &body, const QString &type,
                                         const QString &error) const
{
    if (method != Method::Get && method != Method::Post)
        return;
    const auto text = utf8Text(body);
    if (!text) {
        Console::line(QStringLiteral("APIClient: Could not convert response data to string"));
        return;
    }
    Console::line(QStringLiteral("APIClient: Decoding error for path: ") + Log::privQuery(path));
    // POST answers (sign-in, sign-up) can carry tokens: their body never reaches the console.
    if (method == Method::Get)
        Console::line(QStringLiteral("APIClient: Response data: ") + Log::priv(*text));
    Console::line(QStringLiteral("APIClient: Decoding error: ") + error);
    Console::line(QStringLiteral("APIClient: Expected type: ") + type);
    // The hints below apply to GET only and classify the body as empty, the literal null, or text
    // not starting with { or [.
    if (method != Method::Get)
        return;
    if (text->isEmpty())
        Console::line(QStringLiteral("APIClient: Response data is empty"));
    else if (*text == QLatin1String("null"))
        Console::line(QStringLiteral("APIClient: Response data is null"));
    else if (!text->startsWith(QLatin1Char('{')) && !text->startsWith(QLatin1Char('[')))
        Console::line(QStringLiteral("APIClient: Response data doesn't appear to be valid JSON"));
}

// With a signed-in user the manager's ID token is used. If fetching it throws, or if there is no
// user but the auth context still reports signed in, a GET falls back to the keychain's stored
// token; other methods then get none. Any path can also end in nullopt when the client was
// destroyed during an await.
QCoro::Task<std::optional<QString>> APIClient::bearerToken(Method method)
{
    QPointer<APIClient> self(this);
    QPointer<FirebaseAuthManager> manager = m_manager;
    bool tryStored = false;
    if (manager && manager->currentUser()) {
        try {
            const QString token = co_await manager->getIdToken();
            co_return token;
        } catch (const std::exception &) {
            // A failed token call is dropped: the backend's 401 leads to the recovery.
            tryStored = method == Method::Get;
        }
    } else if (method == Method::Get) {
        tryStored = m_state && m_state->isAuthenticated();
    }
    // The client is checked before m_keychain is read, because getIdToken() may have suspended and
    // the client may be gone.
    if (!self || !tryStored || !m_keychain)
        co_return std::nullopt;
    const auto stored = co_await m_keychain->loadSession();
    if (self && stored && stored->idToken)
        co_return QString(*stored->idToken);
    co_return std::nullopt;
}

// Reports its own failures as HttpResponse values instead of throwing: Cancelled when the client
// went away while the token was fetched, and the URL problem when no request can be made for the
// path.
QCoro::Task<HttpResponse> APIClient::sendOnce(Method method, const QString &path, const std::optional<QByteArray> &body)
{
    QPointer<APIClient> self(this);
    const AuthorizedRequest requests(m_baseUrl, m_transport);
    const auto token = co_await bearerToken(method);
    if (!self)
        co_return HttpResponse{std::nullopt, {}, {}, TransportError::Cancelled};
    // Without a token the request goes out without one: the backend's 401 leads to the recovery.
    std::optional<HttpRequest> request = requests.make(methodName(method), path, token.value_or(QString()));
    if (!request)
        co_return HttpResponse{std::nullopt, {}, {}, requests.urlProblem(path)};
    // Only POST and PUT carry a body, so only they get a Content-Type. Version headers go on GET
    // and POST only.
    if (method == Method::Post || method == Method::Put)
        request->setHeader("Content-Type", "application/json");
    request->setHeader("Accept", "application/json");
    if (method == Method::Get || method == Method::Post) {
        const auto headers = VersionManager::getVersionHeaders(m_applicationVersion);
        for (auto it = headers.begin(); it != headers.end(); ++it)
            request->setHeader(it.key(), it.value());
    }
    if (body)
        request->body = *body;
    co_return co_await requests.transport().send(*request);
}

QCoro::Task<HttpResponse> APIClient::send(Method method, QString path, std::optional<QByteArray> body, Options options)
{
    QPointer<APIClient> self(this);
    // Checked before anything else (the token, a recovery): the user reads why nothing was sent.
    if (const TransportError problem = AuthorizedRequest(m_baseUrl, m_transport).urlProblem(path); problem != TransportError::None)
        throw TransportFailure(problem);

    // attempt counts the sends. A 401 on the first leads to recovery and a re-send, and a 401 on
    // the second ends in kAuthenticationFailed, so at most two requests go out.
    for (int attempt = 1;; ++attempt) {
        const HttpResponse response = co_await sendOnce(method, path, body);
        if (!self)
            throw TransportFailure(TransportError::Cancelled);
        if (!response.isHttp())
            throw TransportFailure(response.error);
        const int status = *response.status;
        if (isSuccess(method, status))
            co_return response;

        if (status == 401 && options.recoverOn401) {
            if (attempt > 1)
                throw APIError::serverError(kAuthenticationFailed);
            // DELETE skips the connectivity check. When the check reports offline, the 401 is
            // reported as no internet and no recovery is tried.
            if (method != Method::Delete && m_network) {
                const bool online = co_await m_network->checkInternetConnectivity();
                if (!self)
                    throw TransportFailure(TransportError::Cancelled);
                if (!online)
                    throw APIError::networkError(kNoInternet);
            }
            // The session's owner restores the stored session (it may hold a newer token) and
            // asks for the sign-in view when the backend refused it.
            bool usable = false;
            if (m_recovery)
                usable = co_await m_recovery->recoverAfterUnauthorized();
            if (!self)
                throw TransportFailure(TransportError::Cancelled);
            if (!usable)
                throw APIError::serverError(kAuthenticationFailed);
            continue;
        }
        // A 401 without recovery, and every failed GET, become httpError(status) without reading
        // the body.
        if (status == 401 || method == Method::Get)
            throw APIError::httpError(status);
        // The backend's message reaches the user cleaned; one with nothing readable left (or
        // with markup) leaves the status alone.
        std::optional<QString> message;
        // A body that does not parse as a JSON object raises JsonDecodeError and is treated like
        // one without a message. For example, a 409 with {"message": "…"} that backendText keeps
        // throws serverError with the cleaned text.
        try {
            if (const auto said = ErrorResponse::fromJson(Json::parseObject(response.body)).message)
                message = UserFacingText::backendText(*said);
        } catch (const JsonDecodeError &) {
        }
        if (!message)
            throw APIError::httpError(status);
        throw APIError::serverError(*message);
    }
}

} // namespace vantrel
