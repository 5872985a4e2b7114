/*
 * Sends requests to the older billing endpoints for preflight checks, settlement, wallet status
 * and the model list. Each public call passes an endpoint, a method, an optional body encoder and
 * its completion through the TypedRequests base, and start receives them with a decoder and a
 * failure callback. start checks for a signed-in user and defers the static coroutine run to a
 * later event-loop turn. run fetches a token and sends the request. It routes every exception,
 * non-success status or decoding error to the failure callback; otherwise it calls the delivery
 * the decoder returns.
 */
#include "billing/BillingV2Client.h"

#include "account/FirebaseAuthManager.h"
#include "billing/RequestSupport.h"
#include "core/AppError.h"
#include "core/AuthorizedRequest.h"
#include "core/Console.h"
#include "core/Environment.h"
#include "core/HttpTransport.h"
#include "core/Json.h"
#include "core/Launch.h"
#include "core/Log.h"
#include "core/TransportFailure.h"
#include "core/Utf8Text.h"

#include <QTimer>

namespace vantrel {

namespace {
// This prefix begins every console line this client prints.
const QString billingV2Prefix = QStringLiteral("BillingV2Client: ");
}

BillingV2Client::BillingV2Client(HttpTransport transport, QString baseURL, FirebaseAuthManager *session)
    : m_transport(std::move(transport)), m_baseURL(std::move(baseURL)), m_session(session)
{
}

void BillingV2Client::preflightCheck(const QString &modelId, qint64 expectedMaxTokens, const QString &shortcutId,
                                     Completion<PreflightResponse> completion)
{
    // The first arg fills %1 and %2 with the sid and the model; the second fills %3 with the token
    // count.
    Console::line(billingV2Prefix + QStringLiteral("Creating preflight request with sid: '%1', modelId: '%2', expectedMaxTokens: %3")
                               .arg(shortcutId, modelId)
                               .arg(expectedMaxTokens));
    const PreflightRequest body{shortcutId, modelId, expectedMaxTokens};
    // The body is captured by value and serialized only when run builds the request, after the
    // token has been fetched.
    makeAuthenticatedRequest<PreflightResponse>(QStringLiteral("/v2/billing/preflight"), "POST",
                                                BodyEncoder([body] { return Json::serialize(body.toJson()); }),
                                                std::move(completion));
}

void BillingV2Client::settleUsage(const QString &sid, const QString &modelId, qint64 tokensIn, qint64 tokensOut,
                                  const QString &requestId, const QString &requestToken,
                                  Completion<SettlementResponse> completion)
{
    const SettlementRequest body{sid, modelId, tokensIn, tokensOut, requestId, requestToken};
    makeAuthenticatedRequest<SettlementResponse>(QStringLiteral("/v2/billing/settle"), "POST",
                                                 BodyEncoder([body] { return Json::serialize(body.toJson()); }),
                                                 std::move(completion));
}

void BillingV2Client::getWalletStatus(Completion<WalletStatus> completion)
{
    // GET requests carry no body encoder, so run leaves the request body unset.
    makeAuthenticatedRequest<WalletStatus>(QStringLiteral("/v2/billing/wallet"), "GET", std::nullopt, std::move(completion));
}

QCoro::Task<BillingV2Client::WalletStatus> BillingV2Client::getWalletStatus()
{
    return awaitCompletion<WalletStatus>([this](Completion<WalletStatus> completion) { getWalletStatus(std::move(completion)); });
}

void BillingV2Client::getModels(Completion<ModelsResponse> completion)
{
    makeAuthenticatedRequest<ModelsResponse>(QStringLiteral("/v2/billing/models"), "GET", std::nullopt, std::move(completion));
}

QCoro::Task<BillingV2Client::ModelsResponse> BillingV2Client::getModels()
{
    return awaitCompletion<ModelsResponse>([this](Completion<ModelsResponse> completion) { getModels(std::move(completion)); });
}

void BillingV2Client::forceReAuthentication()
{
    Console::line(billingV2Prefix + QStringLiteral("Forcing re-authentication by signing out"));
    // Signing out is deferred to a later event-loop turn, so it never begins inside this call. The
    // session is checked when the timer fires, because the QPointer may have been cleared by then.
    QTimer::singleShot(0, this, [this] {
        if (m_session)
            launch(m_session->signOut(), this);
    });
}

void BillingV2Client::start(const QString &endpoint, const QByteArray &method, std::optional<BodyEncoder> body,
                            Decoder decode, Failure fail)
{
    Console::line(billingV2Prefix + QStringLiteral("Making authenticated request to ") + endpoint);
    Console::line(billingV2Prefix + QStringLiteral("Checking authentication state..."));
    // Without a session or a user, fail runs synchronously inside this call with an authentication
    // error, and no request is made.
    if (!m_session || !m_session->currentUser()) {
        Console::line(billingV2Prefix + QStringLiteral("No Firebase user - returning authentication error"));
        fail(std::make_exception_ptr(AppError::authenticationFailed(QStringLiteral("Authentication required"))));
        return;
    }
    // The job starts on a later turn of the event loop, so no result arrives inside the call.
    QTimer::singleShot(0, this, [this, requests = AuthorizedRequest(m_baseURL, m_transport), session = m_session, endpoint, method, body = std::move(body), decode = std::move(decode),
                                 fail = std::move(fail)]() mutable {
        // The AuthorizedRequest captured in start holds the base URL and transport of that moment.
        // run is static and gets the session only as a QPointer.
        launch(run(requests, session, endpoint, method, std::move(body), std::move(decode), std::move(fail)), this);
    });
}

QCoro::Task<void> BillingV2Client::run(AuthorizedRequest requests, QPointer<FirebaseAuthManager> session, QString endpoint, QByteArray method,
                                       std::optional<BodyEncoder> body, Decoder decode, Failure fail)
{
    // Token, address and transport failures are all collected here as one exception, so they share
    // a single failure path.
    std::exception_ptr failure;
    HttpResponse response;
    try {
        const QString token = co_await FirebaseAuthManager::idTokenOf(session);
        std::optional<HttpRequest> request = requests.make(method, endpoint, token);
        if (!request)
            throw AuthorizedRequest::addressError(requests.urlProblem(endpoint));
        request->setHeader("Content-Type", "application/json");
        if (body)
            request->body = (*body)();
        response = co_await requests.transport().send(std::move(*request));
        if (!response.isHttp())
            throw TransportFailure(response.error);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Console::line(billingV2Prefix + QStringLiteral("Request failed: ") + errorDetail(failure));
        fail(failure);
        co_return;
    }
    // Any non-success status, 401 included, becomes AppError::network "Server error: <code>". The
    // error body is logged through Log::priv, and only when utf8Text yields text.
    if (!response.isSuccess()) {
        Console::line(billingV2Prefix + QStringLiteral("Request failed with status: %1").arg(*response.status));
        if (const auto text = utf8Text(response.body))
            Console::line(billingV2Prefix + QStringLiteral("Error response: ") + Log::priv(*text));
        fail(std::make_exception_ptr(AppError::network(QStringLiteral("Server error: %1").arg(*response.status))));
        co_return;
    }
    std::function<void()> deliver;
    try {
        // The decoder parses the body and returns a closure that delivers the typed value; a
        // decoding exception goes to fail instead.
        deliver = decode(response.body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Console::line(billingV2Prefix + QStringLiteral("Request failed: ") + errorDetail(failure));
        fail(failure);
        co_return;
    }
    // Delivery runs outside the try, so an exception thrown by the completion itself is never
    // turned into a second, failing completion.
    deliver();
}

} // namespace vantrel
