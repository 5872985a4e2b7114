/*
 * Checks a stored token against the backend and returns one of three verdicts. A missing token is
 * Invalid. An unreachable backend, or a request that ends without an HTTP answer, is Valid, so the
 * stored session survives offline use. Status 200 is Valid, 401 and 403 are Rejected, and any
 * other status is Invalid. refusalReason() holds the backend's own words only for the latest
 * Rejected verdict.
 */
#include "account/BackendSessionValidator.h"
#include "account/AuthLog.h"

#include "core/AuthorizedRequest.h"
#include "core/HttpTransport.h"
#include "core/Log.h"
#include "core/NetworkMonitor.h"
#include "core/UserFacingText.h"
#include "core/Utf8Text.h"

namespace vantrel {

namespace {

// The backend's check of the token. An unusable address goes out as one, and fails as a
// request without an answer would.
HttpRequest tokenCheck(const AuthorizedRequest &requests, const QString &token)
{
    // An empty optional becomes a default request; sending it ends without an HTTP answer, which
    // validate() treats like any other transport failure, that is, as Valid.
    HttpRequest request = requests.make("GET", QStringLiteral("/v2/auth/validate"), token).value_or(HttpRequest());
    request.setHeader("Accept", "application/json");
    return request;
}
} // namespace

BackendSessionValidator::BackendSessionValidator(HttpTransport transport, NetworkMonitor *network, QUrl backendBaseUrl,
                                                 std::chrono::milliseconds timeout, QObject *parent)
    : SessionValidator(parent), m_network(network), m_transport(std::move(transport)), m_backendBaseUrl(std::move(backendBaseUrl)), m_timeout(timeout)
{
}

QCoro::Task<bool> BackendSessionValidator::hasInternet()
{
    // Without a monitor nothing says the network is gone: go on as if online.
    QPointer<NetworkMonitor> network = m_network;
    // m_network is copied first so the await below touches nothing through `this`.
    if (!network)
        co_return true;
    co_return co_await network->checkInternetConnectivity();
}

QCoro::Task<SessionValidator::Verdict> BackendSessionValidator::validate(std::optional<QString> token)
{
    // Only an absent token is caught here; an empty string is still sent to the backend.
    if (!token) {
        authError(QStringLiteral("❌ No token provided for validation"));
        co_return Verdict::Invalid;
    }
    // Everything this needs is taken now: below, `this` is only touched through `self`.
    QPointer<BackendSessionValidator> self(this);
    QPointer<NetworkMonitor> network = m_network;
    // Cleared before the first suspension, so a reason from an earlier check never accompanies a
    // later verdict.
    m_refusalReason.clear();
    const AuthorizedRequest requests(m_backendBaseUrl, m_transport, m_timeout);
    const HttpRequest request = tokenCheck(requests, *token);

    authInfo(QStringLiteral("🔐 Validating stored authentication token..."));
    authInfo(QStringLiteral("🌐 Checking backend connectivity..."));
    // Without a monitor the backend is taken as reachable and the request is sent.
    const bool reachable = network ? co_await network->checkBackendConnectivity() : true;
    if (!reachable) {
        authError(QStringLiteral("📡 Backend is not reachable"));
        authInfo(QStringLiteral("💾 Assuming token is valid for offline use"));
        // No request is sent: being offline never clears a stored session.
        co_return Verdict::Valid;
    }
    authInfo(QStringLiteral("✅ Backend is reachable, validating token..."));

    const HttpResponse response = co_await requests.transport().send(request);
    // Every transport failure gives Valid; the switch only picks the log line.
    if (!response.isHttp()) {
        switch (response.error) {
        case TransportError::NotConnected:
        case TransportError::ConnectionLost:
            authError(QStringLiteral("📡 Network error during validation - assuming valid for offline use"));
            break;
        case TransportError::TimedOut:
            authError(QStringLiteral("⏰ Token validation timed out - assuming valid for offline use"));
            break;
        default:
            authError(QStringLiteral("❌ Network error during token validation: ") + response.errorDescription());
            break;
        }
        co_return Verdict::Valid;
    }
    // Dereferenced only after isHttp() has confirmed that a status is present.
    const int status = *response.status;
    if (status == 200) {
        authInfo(QStringLiteral("✅ Token validation successful - token is valid"));
        co_return Verdict::Valid;
    }
    authError(QStringLiteral("❌ Token validation failed - HTTP %1").arg(status));
    // The body is logged only when it is valid UTF-8, and always through Log::priv.
    if (const auto text = utf8Text(response.body))
        authError(QStringLiteral("Response: ") + Log::priv(*text));
    // The reason is set only if the validator still exists and the body holds a server message;
    // otherwise it stays empty for the caller to replace. Other statuses, such as 404 or 500, give
    // Invalid with no reason.
    if (status == 401 || status == 403) {
        // The backend's own words, when it gave any, tell the user more than our general text.
        if (self)
            if (const auto message = UserFacingText::serverMessage(response.body))
                self->m_refusalReason = UserFacingText::sentence(*message);
        co_return Verdict::Rejected;
    }
    co_return Verdict::Invalid;
}

} // namespace vantrel
