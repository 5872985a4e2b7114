/*
 * Sends JSON requests to a base URL plus a path, retries some failures after a fixed delay, and
 * turns every failure into an AppError. performRequest builds the headers and then loops over
 * attempts. Each response is classified either by handleHTTPStatus or as a transport failure.
 * mayRetry then decides whether another attempt can run without repeating a side effect the server
 * already saw. The templated verbs in the header decode the returned body.
 */
#include "core/NetworkClient.h"

#include "core/Environment.h"
#include "core/HttpTransport.h"
#include "core/VersionManager.h"

#include <QCoroTimer>

namespace vantrel {

namespace {

// One attempt's failure: either a transport error with no HTTP status, or the AppError that a
// non-2xx status mapped to.
struct Failure {
    std::optional<AppError> error;
    TransportError transport = TransportError::None;
};

// Whether another attempt may run without repeating a side effect the server already saw.
bool mayRetry(const QByteArray &method, const Failure &failure, const std::optional<int> &status)
{
    const bool idempotentRead = method == "GET";
    if (failure.transport != TransportError::None) {
        switch (failure.transport) {
        case TransportError::NotConnected:
        case TransportError::CannotConnect:
        case TransportError::CannotFindHost:
            return true; // nothing reached the server
        case TransportError::ConnectionLost:
        case TransportError::TimedOut:
            return idempotentRead;
        default:
            return false;
        }
    }
    // A failed HTTP answer is retried only for GET, and only when the mapped error itself allows a
    // retry.
    if (!idempotentRead || !failure.error || !failure.error->shouldRetry())
        return false;
    // Client errors repeat the same way; only "request timeout" and "too many requests" may pass.
    if (status && *status >= 400 && *status <= 499)
        return *status == 408 || *status == 429;
    return true;
}

AppError mapTransport(TransportError error)
{
    switch (error) {
    case TransportError::NotConnected:
    case TransportError::ConnectionLost:
    case TransportError::TimedOut:
    case TransportError::CannotFindHost:
    case TransportError::CannotConnect:
        // Connection-level failures carry the user-facing text; any other transport error carries
        // its technical description.
        return AppError::network(Transport::userText(error));
    default:
        return AppError::network(Transport::description(error));
    }
}

} // namespace

NetworkClient::NetworkClient(HttpTransport transport, QString baseURL, Settings settings)
    : m_transport(std::move(transport)), m_settings(std::move(settings)), m_baseURL(std::move(baseURL))
{
}

std::optional<AppError> NetworkClient::handleHTTPStatus(int status)
{
    if (status >= 200 && status <= 299)
        return std::nullopt;
    if (status == 401 || status == 403)
        return AppError::unauthorized();
    if (status == 404)
        return AppError::notFound();
    if (status == 426)
        return AppError::configuration(QStringLiteral("Version upgrade required"));
    if (status == 429)
        return AppError::rateLimited();
    if (status >= 500 && status <= 599)
        return AppError::backendError(QStringLiteral("Server error: %1").arg(status));
    // Any status not handled above, for example 302 or 400, becomes a generic network error such
    // as "HTTP 302".
    return AppError::network(QStringLiteral("HTTP %1").arg(status));
}

QCoro::Task<NetworkClient::Answer> NetworkClient::performRequest(QByteArray method, QString path,
                                                                 std::optional<QByteArray> body, Headers headers,
                                                                 int retryCount)
{
    // StrictMode leaves a malformed base URL or path invalid instead of correcting it, and any
    // problem found is thrown before a request leaves.
    const QUrl url(m_baseURL + path, QUrl::StrictMode);
    if (const TransportError problem = Transport::urlProblem(url); problem != TransportError::None)
        throw mapTransport(problem);

    HttpRequest request;
    request.method = method;
    request.url = url;
    request.timeout = m_transport.requestTimeout();
    request.setHeader("Content-Type", "application/json");
    request.setHeader("Accept", "application/json");
    for (auto it = headers.begin(); it != headers.end(); ++it)
        request.setHeader(it.key(), it.value());
    const auto versionHeaders = VersionManager::getVersionHeaders(m_settings.applicationVersion);
    for (auto it = versionHeaders.begin(); it != versionHeaders.end(); ++it)
        request.setHeader(it.key(), it.value());
    if (body)
        request.body = *body;

    // retryCount counts extra attempts: 2 gives up to three sends, and a negative count is treated
    // as 0.
    for (int attemptsLeft = std::max(0, retryCount);; --attemptsLeft) {
        const HttpResponse response = co_await m_transport.send(request);
        Failure failure;
        if (!response.isHttp()) {
            failure.transport = response.error;
        } else if (auto error = handleHTTPStatus(*response.status)) {
            failure.error = error;
        } else {
            co_return Answer{*response.status, response.body};
        }
        // The last failure is thrown as it is: the mapped AppError for an HTTP status, otherwise
        // the transport error passed through mapTransport.
        if (attemptsLeft < 1 || !mayRetry(method, failure, response.status))
            throw failure.error ? *failure.error : mapTransport(failure.transport);
        co_await QCoro::sleepFor(m_settings.retryDelay);
    }
}

} // namespace vantrel
