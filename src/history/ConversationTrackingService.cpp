/*
 * Turns one conversation turn into a prompt-history create request and submits it through the
 * history manager. Each public method estimates token counts and fills a Turn with its log
 * wording, id prefix and iterationType marker. save then checks sign-in and email, picks the
 * record id, builds the request and awaits createRecord, logging any error instead of rethrowing
 * it. The injected clock is read only to build ids.
 */
#include "history/ConversationTrackingService.h"
#include "core/Graphemes.h"

#include "history/PromptHistoryManager.h"

#include "account/AuthContext.h"
#include "account/FirebaseAuthManager.h"
#include "core/Console.h"
#include "core/Environment.h"
#include "core/Error.h"

#include <QLocale>
#include <QTextBoundaryFinder>

#include <cmath>

namespace vantrel {

namespace {
void trackingLine(const QString &emoji, const QString &text)
{
    Console::line(emoji + QStringLiteral(" ConversationTrackingService: ") + text);
}

}

ConversationTrackingService::ConversationTrackingService(PromptHistoryManager *historyManager, FirebaseAuthManager *authManager,
             AuthContext *authContext, std::function<QDateTime()> clock)
    : m_historyManager(historyManager)
    , m_authManager(authManager)
    , m_authContext(authContext)
    , m_clock(std::move(clock))
{
}


// Counts user-perceived characters, divides by 3.5 and truncates, raises the result to at least 1,
// then scales by 1.2 and truncates again. For 35 characters this gives 10, then 12. For 7
// characters it gives 2, then 2.4 becomes 2. Empty text gives 0, raised to 1, which ends as 1.
qint64 ConversationTrackingService::estimateTokens(const QString &text)
{
    const double base = std::max(1.0, std::trunc(double(graphemeCount(text)) / 3.5));
    return qint64(std::trunc(base * 1.2));
}

QString ConversationTrackingService::trackingId(const QString &prefix, const QString &conversationId) const
{
    // Seconds since the epoch become a double in its shortest round-trip decimal form, forced to
    // carry a fractional part. With prefix "conv_", conversation "abc" and 1500 ms, the id is
    // "conv_abc_1.5"; at 2000 ms, "2" becomes "2.0".
    const double seconds = double(m_clock().toMSecsSinceEpoch()) / 1000.0;
    QString text = QString::number(seconds, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return prefix + conversationId + QLatin1Char('_') + text;
}

QCoro::Task<void> ConversationTrackingService::save(Turn turn)
{
    trackingLine(QStringLiteral("💬"), QStringLiteral("Saving %1 for conversation: %2").arg(turn.kind, turn.conversationId));
    // Either sign-in source is enough to go on, but an email is required as well.
    if (!m_authManager->isAuthenticated() && !m_authContext->isAuthenticated()) {
        trackingLine(QStringLiteral("⚠️"), QStringLiteral("User not authenticated, skipping conversation tracking"));
        co_return;
    }
    if (!m_authContext->currentUserEmail()) {
        trackingLine(QStringLiteral("⚠️"), QStringLiteral("No user email available, skipping conversation tracking"));
        co_return;
    }
    // value_or takes its argument by value, so trackingId, and with it the clock, runs even when
    // the caller supplies a requestId.
    const QString id = turn.requestId.value_or(trackingId(turn.idPrefix, turn.conversationId));

    CreatePromptHistoryRequest request;
    request.shortcutId = turn.conversationId;
    // This fixed name is what ConversationCleanupService::isConversationRecord matches first.
    request.shortcutName = QStringLiteral("Conversation Chat");
    request.inputText = turn.inputText;
    request.outputText = turn.outputText;
    request.status = turn.isError ? PromptStatus::Error : PromptStatus::Success;
    // For error turns, the output text doubles as the error message.
    if (turn.isError)
        request.errorMessage = turn.outputText;
    request.model = turn.model;
    request.tokensInput = turn.tokensInput;
    request.tokensOutput = turn.tokensOutput;
    // Tracking records carry zero credits and zero duration, so they match the cleanup service's
    // zero-credit tests.
    request.creditsCharged = 0.0;
    request.durationMs = 0;
    // The same id goes both into the metadata and into the request's requestId.
    request.metadata = Metadata{{QStringLiteral("conversationId"), AnyCodable(turn.conversationId)},
                                {QStringLiteral("iterationType"), AnyCodable(turn.iterationType)},
                                {QStringLiteral("requestId"), AnyCodable(id)}};
    request.requestId = id;

    // Creation failures end here as log lines, and the returned task completes normally.
    try {
        const QString recordId = co_await m_historyManager->createRecord(request);
        trackingLine(QStringLiteral("✅"), QStringLiteral("Successfully saved %1 with ID: %2").arg(turn.kind, recordId));
    } catch (const Error &e) {
        trackingLine(QStringLiteral("❌"), QStringLiteral("Failed to save %1: %2").arg(turn.kind, e.errorDescription()));
    } catch (const std::exception &e) {
        trackingLine(QStringLiteral("❌"), QStringLiteral("Failed to save %1: %2").arg(turn.kind, QString::fromUtf8(e.what())));
    }
}

QCoro::Task<void> ConversationTrackingService::saveConversationIteration(QString conversationId, QString userMessage,
                                                                         QString aiResponse, QString model,
                                                                         std::optional<QString> requestId)
{
    // These wrappers are not coroutines: they fill a Turn that save takes by value, then return
    // save's task directly.
    const qint64 in = estimateTokens(userMessage), out = estimateTokens(aiResponse);
    return save({QStringLiteral("conversation iteration"), QStringLiteral("conv_"), QStringLiteral("conversation"),
                 conversationId, userMessage, aiResponse, false, model, in, out, requestId});
}

QCoro::Task<void> ConversationTrackingService::saveConversationError(QString conversationId, QString userMessage,
                                                                     QString errorMessage, QString model,
                                                                     std::optional<QString> requestId)
{
    const qint64 in = estimateTokens(userMessage);
    // Error turns record no output tokens.
    return save({QStringLiteral("conversation error"), QStringLiteral("conv_error_"), QStringLiteral("conversation_error"),
                 conversationId, userMessage, errorMessage, true, model, in, 0, requestId});
}

QCoro::Task<void> ConversationTrackingService::saveInitialConversation(QString conversationId, QString userPrompt,
                                                                       QString aiResponse, QString model,
                                                                       std::optional<QString> requestId)
{
    const qint64 in = estimateTokens(userPrompt), out = estimateTokens(aiResponse);
    return save({QStringLiteral("initial conversation"), QStringLiteral("conv_init_"), QStringLiteral("initial_conversation"),
                 conversationId, userPrompt, aiResponse, false, model, in, out, requestId});
}

QCoro::Task<void> ConversationTrackingService::saveInitialConversationResponse(QString conversationId, QString initialResponse,
                                                                               QString model, std::optional<QString> requestId)
{
    const qint64 out = estimateTokens(initialResponse);
    // This method shares the conv_init_ prefix with saveInitialConversation, so only the
    // iterationType initial_response tells the two apart. The input is a fixed placeholder with
    // zero input tokens.
    return save({QStringLiteral("initial conversation response"), QStringLiteral("conv_init_"), QStringLiteral("initial_response"),
                 conversationId, QStringLiteral("[Initial AI Response]"), initialResponse, false, model, 0, out, requestId});
}

} // namespace vantrel
