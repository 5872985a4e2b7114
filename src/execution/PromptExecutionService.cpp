#include "execution/PromptExecutionService.h"

#include "account/AuthContext.h"
#include "account/FirebaseAuthManager.h"
#include "billing/BillingV3Client.h"
#include "core/AppError.h"
#include "core/Console.h"
#include "core/HttpTransport.h"
#include "core/Json.h"
#include "core/Launch.h"
#include "core/Log.h"
#include "core/UserFacingText.h"
#include "execution/AIClient.h"
#include "execution/ExecutionText.h"
#include "execution/LoadingStateManager.h"
#include "execution/PromptExecutionTracker.h"

#include <QPointer>
#include <QTimer>

namespace vantrel {

namespace {
constexpr qint64 maxPromptCharacters = 1000000;

using PreflightResponse = BillingV3Client::PreflightResponseV3;
using SettlementResponse = BillingV3Client::SettlementResponseV3;

// HTTP 426: the backend no longer serves this version of the application.
constexpr int upgradeRequiredStatus = 426;
constexpr int gatewayTimeoutStatus = 504;

// The error of a step, marked when the backend refused that step for the application's version.
PromptExecutionError withCause(const PromptExecutionError &error, const std::exception_ptr &cause)
{
    try {
        std::rethrow_exception(cause);
    } catch (const AppError &e) {
        if (e.httpStatus() == upgradeRequiredStatus)
            return error.updateRequired();
    } catch (...) {
    }
    return error;
}

const QString notSignedInText = QStringLiteral("Please sign in to use AI features");

// A preflight call that failed never speaks of credits: no answer reads as the transport's
// failure, a session the billing client cannot use as a missing sign-in, anything else
// (a failing status, an unreadable answer) as the billing step's failure.
PromptExecutionError preflightFailure(const std::exception_ptr &cause)
{
    try {
        std::rethrow_exception(cause);
    } catch (const AppError &e) {
        if (e.kind() == AppError::Kind::AuthenticationFailed)
            return PromptExecutionError::authenticationRequired(notSignedInText);
        if (e.gotNoAnswer())
            return PromptExecutionError::networkError(e.errorDescription());
    } catch (...) {
    }
    return withCause(PromptExecutionError::billingError(QStringLiteral("Preflight check failed: ") + errorText(cause)), cause);
}

// Every settlement that ends the run reads alike: what became of the settlement, and that the
// answer was therefore not delivered. No generic prefix goes in front: the sentence explains itself.
PromptExecutionError failedSettlement(const QString &whatHappened)
{
    return PromptExecutionError::settlementFailed(whatHappened + QStringLiteral(", so the answer was not delivered. Please try again."));
}

// A settlement call that failed in a way that surely left nothing debited: a failing status,
// no answer from a request that never arrived, no usable session, a request never made.
PromptExecutionError failedSettlement(const AppError &error)
{
    if (const auto status = error.httpStatus()) {
        qCCritical(Log::network(), "Settlement failed with status %d", *status);
        const PromptExecutionError failure = failedSettlement(QStringLiteral("the server refused it (status %1)").arg(*status));
        return *status == upgradeRequiredStatus ? failure.updateRequired() : failure;
    }
    if (const auto transport = error.transportError()) {
        qCCritical(Log::network(), "Settlement failed without an answer: %s", qPrintable(Transport::clause(*transport)));
        return failedSettlement(Transport::clause(*transport));
    }
    qCCritical(Log::network(), "Settlement failed before it was sent: %s", qPrintable(error.errorDescription()));
    switch (error.kind()) {
    case AppError::Kind::AuthenticationFailed:
    case AppError::Kind::MissingIDToken:
    case AppError::Kind::Unauthorized:
        return failedSettlement(QStringLiteral("your session could not be confirmed"));
    default:
        return failedSettlement(QStringLiteral("it could not be sent"));
    }
}

// A settlement the backend answered and refused, with its reason when one is readable.
PromptExecutionError refusedSettlement(const std::optional<QString> &reason)
{
    const std::optional<QString> shown = reason ? UserFacingText::backendText(*reason) : std::nullopt;
    qCCritical(Log::network(), "Settlement refused: %s", qPrintable(Log::priv(reason.value_or(QStringLiteral("no reason given")))));
    return failedSettlement(shown ? QStringLiteral("the server refused it (%1)").arg(*shown) : QStringLiteral("the server refused it"));
}

// Any failure of a run as the error the caller is handed.
PromptExecutionError asExecutionError(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const PromptExecutionError &e) {
        return e;
    } catch (...) {
    }
    // The user reads what went wrong, never the name of the type that carried it.
    return withCause(PromptExecutionError::systemError(QStringLiteral("Unexpected error: ") + errorText(error)), error);
}

// A step refused for want of a session, once nobody is signed in any more: the user signed out
// while the run was under way.
bool endedBySignOut(const std::exception_ptr &cause, const FirebaseAuthManager *session)
{
    if (session && session->currentUser())
        return false;
    try {
        std::rethrow_exception(cause);
    } catch (const AppError &e) {
        return e.kind() == AppError::Kind::AuthenticationFailed;
    } catch (...) {
    }
    return false;
}

// Every collaborator is made before this service and destroyed after it, so while the service
// lives they do too: one check after each suspension covers them all.
void ensureStillRunning(const QPointer<PromptExecutionService> &service)
{
    if (!service)
        throw PromptExecutionError::systemError(QStringLiteral("The run ended because the application is shutting down"));
}

QCoro::Task<void> deliver(QCoro::Task<PromptExecutionResult> run, Completion<PromptExecutionResult> completion)
{
    std::optional<Result<PromptExecutionResult>> outcome;
    try {
        PromptExecutionResult value = co_await std::move(run);
        outcome = Result<PromptExecutionResult>::success(std::move(value));
    } catch (...) {
        outcome = Result<PromptExecutionResult>::failure(asExecutionError(std::current_exception()));
    }
    completion(std::move(*outcome));
}
}

struct PromptExecutionService::GenerationResult {
    QString text;
    qint64 tokensIn = 0;
    qint64 tokensOut = 0;
    QString requestId;
};

PromptExecutionService::PromptExecutionService(Collaborators collaborators, Clock clock)
    : m_aiClient(collaborators.aiClient)
    , m_billingClient(collaborators.billing)
    , m_authManager(collaborators.session)
    , m_authContext(collaborators.authState)
    , m_tracker(collaborators.tracker)
    , m_loadingState(collaborators.loadingState)
    , m_clock(std::move(clock))
{
}

QString PromptExecutionService::normalizeModelId(const QString &modelId)
{
    if (modelId == QLatin1String("gemini-pro") || modelId == QLatin1String("gemini-1.5-pro"))
        return QStringLiteral("gemini-2.5-flash");
    return modelId;
}

QString PromptExecutionService::loadingStateId(const QString &shortcutId) const
{
    return shortcutId + QLatin1Char('_') + ExecutionText::secondsSinceEpoch(m_clock());
}

void PromptExecutionService::executePromptWithLoading(const QString &prompt, const QString &model, const QString &shortcutId,
                                                      qint64 maxTokens, OutputAction action,
                                                      const std::optional<QString> &requestId,
                                                      Completion<PromptExecutionResult> completion)
{
    const QString loadingId = requestId.value_or(loadingStateId(shortcutId));
    m_loadingState->startLoading(loadingId, action, model);
    // The loading state outlives this service; a completion after the application tore its
    // services down finds it gone.
    QPointer<LoadingStateManager> loadingState = m_loadingState;
    executePrompt(prompt, model, shortcutId, maxTokens,
                  [loadingState, loadingId, completion = std::move(completion)](Result<PromptExecutionResult> result) {
                      if (loadingState)
                          loadingState->finishLoading(loadingId, result.isSuccess());
                      completion(std::move(result));
                  });
}

void PromptExecutionService::executePrompt(const QString &prompt, const QString &model, const QString &shortcutId,
                                           qint64 maxTokens, Completion<PromptExecutionResult> completion)
{
    // The run starts now: its first request leaves before the caller goes on to other work
    // (a popup run opens its window meanwhile). A run that ends inside this call (its input
    // refused) still reports on a later turn, so the completion never runs inside this call.
    startNow<PromptExecutionResult>(this, std::move(completion), [&](Completion<PromptExecutionResult> done) {
        launch(deliver(execute(prompt, model, shortcutId, maxTokens), std::move(done)), this);
    });
}

void PromptExecutionService::cancelRequest(const QString &requestId)
{
    m_loadingState->cancelLoading(requestId);
}

QCoro::Task<PromptExecutionResult> PromptExecutionService::execute(QString prompt, QString model, QString shortcutId,
                                                                   qint64 maxTokens)
{
    try {
        co_return co_await executePromptAsync(prompt, model, shortcutId, maxTokens);
    } catch (...) {
        throw asExecutionError(std::current_exception());
    }
}

void PromptExecutionService::validateInput(const QString &prompt, const QString &model, const QString &shortcutId)
{
    if (ExecutionText::trimmed(prompt).isEmpty())
        throw PromptExecutionError::invalidInput(QStringLiteral("Prompt cannot be empty"));
    if (model.isEmpty())
        throw PromptExecutionError::invalidInput(QStringLiteral("Model cannot be empty"));
    if (shortcutId.isEmpty())
        throw PromptExecutionError::invalidInput(QStringLiteral("Shortcut ID cannot be empty"));
    // A text never has more user-perceived characters than UTF-16 units: count only when needed.
    if (prompt.size() > maxPromptCharacters && ExecutionText::characterCount(prompt) > maxPromptCharacters)
        throw PromptExecutionError::invalidInput(QStringLiteral("Prompt too long (max 1M characters)"));
}

QCoro::Task<QString> PromptExecutionService::ensureAuthenticated()
{
    // Only the session manager's user with a token proves a sign-in: a local profile file
    // can be written by anyone and never counts.
    const auto notSignedIn = PromptExecutionError::authenticationRequired(notSignedInText);
    QPointer<PromptExecutionService> self(this);
    std::optional<FirebaseUser> user = m_authManager->currentUser();
    if (!user)
        throw notSignedIn;
    if (!user->idToken || user->idToken->isEmpty()) {
        try {
            co_await m_authManager->getIdToken(); // recovers the session when it can
        } catch (...) {
            ensureStillRunning(self);
            throw notSignedIn;
        }
        ensureStillRunning(self);
        user = m_authManager->currentUser();
        if (!user)
            throw notSignedIn;
    }
    // The authentication state follows the session manager: its address is the session's.
    if (const auto email = m_authContext->currentUserEmail())
        co_return *email;
    co_return user->email;
}

QCoro::Task<PromptExecutionResult> PromptExecutionService::executePromptAsync(QString prompt, QString model, QString shortcutId,
                                                                              qint64 maxTokens)
{
    // The collaborators are copied, and used after a suspension only once `self` proves they
    // are still there.
    QPointer<PromptExecutionService> self(this);
    AIClient *aiClient = m_aiClient;
    BillingV3Client *billing = m_billingClient;
    PromptExecutionTracker *tracker = m_tracker;

    validateInput(prompt, model, shortcutId);
    co_await ensureAuthenticated();
    ensureStillRunning(self);
    const qint64 promptTokens = ExecutionText::estimateTokens(prompt);

    // Preflight: only the backend's verdict speaks of credits; a call that failed says why it did.
    std::optional<PreflightResponse> preflight;
    try {
        const std::function<void(Completion<PreflightResponse>)> start = [billing, model, promptTokens,
                                                                            shortcutId](Completion<PreflightResponse> done) {
            billing->preflightCheck(model, promptTokens, shortcutId, std::move(done));
        };
        preflight = co_await awaitCompletion<PreflightResponse>(start);
    } catch (...) {
        ensureStillRunning(self);
        if (endedBySignOut(std::current_exception(), m_authManager))
            throw PromptExecutionError::signedOut();
        throw preflightFailure(std::current_exception());
    }
    if (preflight->status != billingv3::PreflightStatusV3::ok)
        throw PromptExecutionError::insufficientCredits(QStringLiteral("Preflight check returned status: %1. Wallet: %2, Cost: %3")
                                                            .arg(wire::word(preflight->status))
                                                            .arg(preflight->total_credits)
                                                            .arg(preflight->estimated_cost));
    ensureStillRunning(self);
    const QString requestToken = preflight->request_token ? *preflight->request_token : ExecutionText::newUuid();

    // Generation, with the normalised model id and without the request token.
    GenerationResult generation;
    {
        const QString generationModel = normalizeModelId(model);
        const std::optional<qint64> limit = maxTokens;
        const std::optional<double> temperature;
        std::optional<AIClient::GenerateResponse> answer;
        try {
            answer = co_await aiClient->generateAsync(prompt, generationModel, limit, temperature);
        } catch (...) {
            ensureStillRunning(self);
            const std::exception_ptr cause = std::current_exception();
            if (endedBySignOut(cause, m_authManager))
                throw PromptExecutionError::signedOut();
            throw withCause(PromptExecutionError::generationFailed(errorText(cause)), cause);
        }
        ensureStillRunning(self);
        if (ExecutionText::trimmed(answer->text).isEmpty())
            throw PromptExecutionError::generationFailed(QStringLiteral("Invalid response from AI service"));
        generation.text = answer->text;
        generation.tokensIn = promptTokens;
        generation.tokensOut = ExecutionText::estimateTokens(answer->text);
        generation.requestId = answer->requestId && !ExecutionText::trimmed(*answer->requestId).isEmpty()
            ? *answer->requestId
            : QStringLiteral("local_") + ExecutionText::newUuid();
    }

    qCInfo(Log::network(), "Settling usage for conversation: %s", qPrintable(Log::priv(shortcutId)));

    // Settlement: a failing call ends the run with its own error (a refusal as the settlement's), except
    // one whose answer was lost or unreadable. The backend may well have debited the wallet
    // then: the user has paid for the answer, so it is delivered and recorded, and the failure
    // goes to the console. The figures are the preflight's, the best known.
    const std::function<void(Completion<SettlementResponse>)> settle =
        [billing, shortcutId, model, generation, requestToken](Completion<SettlementResponse> done) {
            billing->settleUsage(shortcutId, model, generation.tokensIn, generation.tokensOut, generation.requestId,
                                 requestToken, std::move(done));
        };
    std::optional<SettlementResponse> settlement;
    std::optional<AppError> unknownSettlement;
    try {
        settlement = co_await awaitCompletion<SettlementResponse>(settle);
    } catch (const AppError &e) {
        // A gateway that gave up waiting (504) tells nothing of what the backend did behind it:
        // the settlement is as unknown as one whose answer was lost.
        if (!e.isOutcomeUnknown() && e.httpStatus() != gatewayTimeoutStatus) {
            ensureStillRunning(self);
            if (endedBySignOut(std::current_exception(), m_authManager))
                throw PromptExecutionError::signedOut();
            // The user reads what became of the settlement and of the answer.
            throw failedSettlement(e);
        }
        unknownSettlement = e;
    }
    ensureStillRunning(self);
    qint64 debited = 0;
    qint64 remaining = 0;
    if (settlement) {
        if (!settlement->success)
            throw refusedSettlement(settlement->error);
        debited = settlement->debited_credits;
        remaining = settlement->total_credits;
        qCInfo(Log::network(), "💰 Settlement Response - Debited: %lld, Total: %lld", debited, remaining);
        if (debited != 0) {
            qCInfo(Log::network(), "✅ Settlement successful - Credits charged: %lld", debited);
        } else {
            qCCritical(Log::network(), "❌ CRITICAL: Settlement returned 0 credits for shortcut: %s", qPrintable(Log::priv(shortcutId)));
            qCCritical(Log::network(), "❌ This indicates a billing system issue - credits should not be 0 for successful API calls");
        }
    } else {
        debited = std::max<qint64>(preflight->estimated_cost, 0);
        remaining = std::max<qint64>(Json::saturatingAdd(preflight->total_credits, -debited), 0);
        Console::line(QStringLiteral("PromptExecutionService: Settlement of request %1 has no readable answer (%2); "
                                     "the answer is delivered and recorded with the preflight's estimate of %3 credits")
                          .arg(generation.requestId, unknownSettlement->errorDescription(), QString::number(debited)));
    }

    Console::line(QStringLiteral("PromptExecutionService: Usage tracking handled by prompt history"));
    qCInfo(Log::network(), "📚 Storing prompt history with credits: %lld", debited);
    qCInfo(Log::network(), "📚 Final credits to store: %f", double(debited));
    if (debited != 0) {
        qCInfo(Log::network(), "✅ Credits properly calculated - storing record with %f credits", double(debited));
    } else {
        qCCritical(Log::network(), "❌ CRITICAL: Final credits are 0.0 - this will create a 0-credit record in the UI");
        qCCritical(Log::network(), "❌ Settlement response debited_credits: %lld", debited);
        qCCritical(Log::network(), "❌ This indicates a billing system issue that needs investigation");
    }

    // The history record never fails the run.
    const std::optional<QString> shortcutName =
        shortcutId.contains(QLatin1String("conv_")) ? std::optional<QString>(QStringLiteral("Conversation Chat")) : std::nullopt;
    const std::optional<QString> recordRequestId = generation.requestId;
    const double credits = double(debited);
    const qint64 durationMs = 0;
    co_await tracker->trackSuccess(shortcutId, shortcutName, prompt, generation.text, model, generation.tokensIn,
                                   generation.tokensOut, credits, durationMs, recordRequestId);

    co_return PromptExecutionResult{generation.text, generation.tokensIn, generation.tokensOut, debited, remaining,
                                    generation.requestId};
}

} // namespace vantrel
