/*
 * Sends each billing request along one path: a public method checks for a signed-in user,
 * makeAuthenticatedRequest starts exchange on the event loop, exchange fetches a token and calls
 * performRequest, and deliver decodes the body into the record. exchange answers a first 401 with
 * the session recovery and one re-send. It folds every failure it catches into the Exchange it
 * returns, so deliver only ever sees a body or an AppError. The awaitable forms wrap the
 * completion forms, and forceReAuthentication defers sign-out to the event loop.
 */
#include "billing/BillingV3Client.h"

#include "account/FirebaseAuthManager.h"
#include "account/AuthContext.h"
#include "account/SessionRecovery.h"
#include "core/AuthorizedRequest.h"
#include "core/Environment.h"
#include "core/HttpTransport.h"
#include "core/Launch.h"
#include "core/TransportFailure.h"

namespace vantrel {

namespace {

// Builds and sends one request. An empty result from make means the address could not be used, and
// it is thrown as a TransportFailure carrying urlProblem. HTTP answers of any status, 401 and 5xx
// included, are returned for the caller to judge.
QCoro::Task<HttpResponse> performRequest(const AuthorizedRequest &requests, const QString &endpoint, const QByteArray &method,
                                         const std::optional<std::function<QByteArray()>> &body, const QString &token)
{
    std::optional<HttpRequest> request = requests.make(method, endpoint, token);
    if (!request)
        throw TransportFailure(requests.urlProblem(endpoint));
    request->setHeader("Content-Type", "application/json");
    // The encoder runs on every call, so a re-send after a 401 encodes the body again.
    if (body)
        request->body = (*body)(); // an encoding failure throws before anything is sent
    HttpResponse response = co_await requests.transport().send(std::move(*request));
    // A response that is not an HTTP answer carries its error out as a TransportFailure instead of
    // being returned.
    if (!response.isHttp())
        throw TransportFailure(response.error);
    co_return response;
}

} // namespace

BillingV3Client::BillingV3Client(HttpTransport transport, QString baseURL, FirebaseAuthManager *session, AuthContext *state,
                                 SessionRecovery *recovery)
    : m_transport(std::move(transport)), m_baseURL(std::move(baseURL)), m_session(session), m_state(state), m_recovery(recovery)
{
}

bool BillingV3Client::hasSessionUser() const
{
    return m_session && m_session->currentUser().has_value();
}

AppError BillingV3Client::unableToLoad()
{
    return AppError::network(QStringLiteral("Unable to load billing information. Please try again."));
}

// Parameters are taken by value because the coroutine keeps them in its frame after the caller has
// returned, where references could dangle.
QCoro::Task<BillingV3Client::Exchange> BillingV3Client::exchange(AuthorizedRequest requests, QPointer<FirebaseAuthManager> session,
                                                                  QString endpoint, QByteArray method, std::optional<BodyEncoder> body,
                                                                  SessionRecovery *recovery)
{
    try {
        QString token = co_await FirebaseAuthManager::idTokenOf(session);
        HttpResponse response = co_await performRequest(requests, endpoint, method, body, token);
        // With no recovery, or a recovery that reports failure, the 401 response stays and falls
        // through to the error below.
        if (response.status == 401) {
            // One restoration and one re-send; a second 401 is reported, not retried.
            if (recovery && co_await recovery->recoverAfterUnauthorized()) {
                token = co_await FirebaseAuthManager::idTokenOf(session);
                response = co_await performRequest(requests, endpoint, method, body, token);
            }
        }
        // Any non-success status, a second 401 included, becomes a network error carrying that
        // status; for example 503 gives the text "Server error: 503" with HTTP status 503.
        if (!response.isSuccess())
            co_return Exchange{{}, AppError::network(QStringLiteral("Server error: %1").arg(*response.status))
                                      .withHttpStatus(*response.status)};
        co_return Exchange{response.body, std::nullopt};
    } catch (const AppError &e) {
        co_return Exchange{{}, e};
    } catch (const TransportFailure &f) {
        co_return Exchange{{}, AuthorizedRequest::transportError(f.error())};
    } catch (...) {
        // No token, a body that cannot be encoded.
        co_return Exchange{{}, unableToLoad()};
    }
}

void BillingV3Client::preflightCheck(const QString &modelId, qint64 expectedMaxTokens, const QString &shortcutId,
                                     Completion<PreflightResponseV3> completion)
{
    // Checked before makeAuthenticatedRequest's own session check; both refuse synchronously with
    // the same authentication error.
    const auto email = m_state ? m_state->currentUserEmail() : std::nullopt;
    if (!email) {
        completion(Result<PreflightResponseV3>::failure(AppError::authenticationFailed(QStringLiteral("Authentication required"))));
        return;
    }
    // The shortcut id travels in the sid field of the body.
    const PreflightRequestV3 body{*email, shortcutId, modelId, expectedMaxTokens};
    makeAuthenticatedRequest<PreflightResponseV3>(QStringLiteral("/v3/preflight"), "POST", encoderFor(body), std::move(completion));
}

void BillingV3Client::settleUsage(const QString &sid, const QString &modelId, qint64 tokensIn, qint64 tokensOut,
                                  const QString &requestId, const QString &requestToken,
                                  Completion<SettlementResponseV3> completion)
{
    const auto email = m_state ? m_state->currentUserEmail() : std::nullopt;
    if (!email) {
        completion(Result<SettlementResponseV3>::failure(AppError::authenticationFailed(QStringLiteral("Authentication required"))));
        return;
    }
    const SettlementRequestV3 body{*email, sid, modelId, tokensIn, tokensOut, requestId, requestToken};
    makeAuthenticatedRequest<SettlementResponseV3>(QStringLiteral("/v3/settle"), "POST", encoderFor(body), std::move(completion));
}

void BillingV3Client::getWalletStatus(Completion<WalletStatusV3> completion)
{
    makeAuthenticatedRequest<WalletStatusV3>(QStringLiteral("/v3/wallet"), "GET", std::nullopt, std::move(completion));
}

QCoro::Task<BillingV3Client::WalletStatusV3> BillingV3Client::getWalletStatus()
{
    return makeAuthenticatedGetRequest<WalletStatusV3>(QStringLiteral("/v3/wallet"));
}

// The model list is read from a /v2 path, unlike the /v3 wallet and credit endpoints.
void BillingV3Client::getModels(Completion<ModelsResponse> completion)
{
    makeAuthenticatedRequest<ModelsResponse>(QStringLiteral("/v2/billing/models"), "GET", std::nullopt, std::move(completion));
}

QCoro::Task<BillingV3Client::ModelsResponse> BillingV3Client::getModels()
{
    return awaitCompletion<ModelsResponse>([this](Completion<ModelsResponse> completion) { getModels(std::move(completion)); });
}

void BillingV3Client::forceReAuthentication()
{
    // A zero timer whose context is this client starts the sign-out after the caller returns, and
    // not at all if the client is destroyed first. m_session is checked again because the session
    // may be gone by then.
    QTimer::singleShot(0, this, [this] {
        if (m_session)
            launch(m_session->signOut(), this);
    });
}

} // namespace vantrel
