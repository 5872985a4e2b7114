#pragma once

#include "core/Result.h"
#include "execution/PromptExecutionError.h"
#include "shortcuts/OutputAction.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace vantrel {

class AIClient;
class AuthContext;
class BillingV3Client;
class FirebaseAuthManager;
class LoadingStateManager;
class PromptExecutionTracker;

// What a successful run returns. requestId is the generation's id (the backend's, or
// "local_" and a UUID), not the id of the caller's loading state.
struct PromptExecutionResult {
    QString text{};
    qint64 tokensIn = 0;
    qint64 tokensOut = 0;
    qint64 creditsCharged = 0;
    qint64 remainingCredits = 0;
    QString requestId{};
};

// Runs one AI prompt end to end: input checks, sign-in check, credit preflight, generation,
// settlement and history record. It is the only place where a run is metered. Nothing
// cancels a run once started; cancelRequest() only ends its loading state.
class PromptExecutionService : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // What a run works with. Each is made before this service and outlives it.
    struct Collaborators {
        AIClient *aiClient = nullptr;
        BillingV3Client *billing = nullptr;
        FirebaseAuthManager *session = nullptr;
        AuthContext *authState = nullptr;
        PromptExecutionTracker *tracker = nullptr;
        LoadingStateManager *loadingState = nullptr;
    };

    PromptExecutionService(Collaborators collaborators, Clock clock);

    // The completion is called exactly once, on a later turn of the event loop, with the
    // result or a PromptExecutionError.
    void executePromptWithLoading(const QString &prompt, const QString &model, const QString &shortcutId, qint64 maxTokens,
                                  OutputAction action, const std::optional<QString> &requestId,
                                  Completion<PromptExecutionResult> completion);
    void executePrompt(const QString &prompt, const QString &model, const QString &shortcutId, qint64 maxTokens,
                       Completion<PromptExecutionResult> completion);
    void cancelRequest(const QString &requestId);

    // The awaitable run; throws PromptExecutionError only.
    QCoro::Task<PromptExecutionResult> execute(QString prompt, QString model, QString shortcutId, qint64 maxTokens);

    // The model id that goes to the generation request.
    static QString normalizeModelId(const QString &modelId);
    // The id of a loading state when the caller gives none.
    QString loadingStateId(const QString &shortcutId) const;

private:
    struct GenerationResult;
    QCoro::Task<PromptExecutionResult> executePromptAsync(QString prompt, QString model, QString shortcutId,
                                                          qint64 maxTokens);
    static void validateInput(const QString &prompt, const QString &model, const QString &shortcutId);
    QCoro::Task<QString> ensureAuthenticated();

    AIClient *m_aiClient;
    BillingV3Client *m_billingClient;
    FirebaseAuthManager *m_authManager;
    AuthContext *m_authContext;
    PromptExecutionTracker *m_tracker;
    LoadingStateManager *m_loadingState;
    Clock m_clock;
};

} // namespace vantrel
