/*
 * Deletes prompt-history records chosen by a record test, through the history manager. Each public
 * cleanup fills a Run with its log wording, its sign-in checks and a selector, and passes it to
 * run. run checks sign-in, loads the history with default filters, copies the matching records and
 * deletes them one at a time, logging each outcome. performFullCleanup chains the four passes in a
 * fixed order, and each pass starts after the previous one finishes.
 */
#include "history/ConversationCleanupService.h"

#include "history/PromptHistoryManager.h"

#include "account/AuthContext.h"
#include "account/FirebaseAuthManager.h"
#include "core/Console.h"
#include "core/Environment.h"
#include "core/Error.h"

#include <QPointer>

namespace vantrel {

namespace {
const QString cleanupPrefix = QStringLiteral("ConversationCleanupService: ");

void cleanupLine(const QString &emoji, const QString &text)
{
    Console::line(emoji + QLatin1Char(' ') + cleanupPrefix + text);
}

const QString broom = QStringLiteral("🧹");
const QString done = QStringLiteral("✅");
}

ConversationCleanupService::ConversationCleanupService(PromptHistoryManager *historyManager, FirebaseAuthManager *authManager,
             AuthContext *authContext)
    : m_historyManager(historyManager)
    , m_authManager(authManager)
    , m_authContext(authContext)
{
}


// The shortcut name alone is enough to count as a conversation record; otherwise the metadata must
// hold a string iterationType. For example, "initial_conversation" matches only when
// includeInitialConversation is true, while "conversation" matches either way.
bool ConversationCleanupService::isConversationRecord(const PromptHistoryRecord &record, bool includeInitialConversation)
{
    // ConversationTrackingService writes this shortcut name on every record it saves, so its
    // records match here whatever the flag says.
    if (record.shortcutName && *record.shortcutName == QLatin1String("Conversation Chat"))
        return true;
    if (!record.metadata)
        return false;
    const auto it = record.metadata->constFind(QStringLiteral("iterationType"));
    // A missing key or a value of any other kind means no match.
    if (it == record.metadata->constEnd() || it->kind() != AnyCodable::Kind::String)
        return false;
    QStringList markers{QStringLiteral("conversation"), QStringLiteral("initial_response"), QStringLiteral("conversation_error")};
    if (includeInitialConversation)
        markers.append(QStringLiteral("initial_conversation"));
    return markers.contains(it->value().toString());
}

bool ConversationCleanupService::hasZeroCredits(const PromptHistoryRecord &record)
{
    // An absent charge counts as zero, as does exactly 0.0; a charge of 0.5 keeps the record.
    return !record.creditsCharged || *record.creditsCharged == 0.0;
}

bool ConversationCleanupService::hasZeroInputTokens(const PromptHistoryRecord &record)
{
    // The same rule applies to input tokens: an absent count or 0 selects the record.
    return !record.tokensInput || *record.tokensInput == 0;
}

QCoro::Task<void> ConversationCleanupService::run(Run run)
{
    cleanupLine(broom, run.startLine);
    if (run.logAuthenticated)
        cleanupLine(broom, QStringLiteral("User authenticated: ") + (m_authManager->isAuthenticated() ? QStringLiteral("true") : QStringLiteral("false")));
    // Cleanup goes ahead when either source reports a signed-in user; both must say no for it to
    // be skipped.
    if (!m_authManager->isAuthenticated() && !m_authContext->isAuthenticated()) {
        cleanupLine(QStringLiteral("⚠️"), QStringLiteral("User not authenticated, skipping cleanup"));
        co_return;
    }
    if (run.needsEmail && !m_authContext->currentUserEmail()) {
        cleanupLine(QStringLiteral("⚠️"), QStringLiteral("No user email available, skipping cleanup"));
        co_return;
    }

    // The manager may be destroyed while this coroutine is suspended. The QPointer then becomes
    // null, and each check after an await stops the work instead of using it.
    QPointer<PromptHistoryManager> history(m_historyManager);
    co_await history->loadHistory(PromptHistoryFilters());
    if (!history)
        co_return;

    // Matches are copied into a separate list before any deletion, so the loop walks its own list
    // rather than the manager's records while deletes run.
    QList<PromptHistoryRecord> selected;
    for (const auto &record : history->records())
        if (run.select(record))
            selected.append(record);
    cleanupLine(broom, QStringLiteral("Found %1 %2 to clean up").arg(selected.size()).arg(run.noun));

    // Only successful deletions are counted in the closing total.
    int deleted = 0;
    for (const auto &record : std::as_const(selected)) {
        if (!history)
            break;
        // Each failed delete is caught for its own record, so one failure does not stop the
        // remaining deletions.
        try {
            co_await history->deleteRecord(record.id);
            ++deleted;
            cleanupLine(broom, run.deletedLine + record.id);
        } catch (const Error &e) {
            cleanupLine(QStringLiteral("❌"), QStringLiteral("Failed to delete record %1: %2").arg(record.id, e.errorDescription()));
        } catch (const std::exception &e) {
            cleanupLine(QStringLiteral("❌"), QStringLiteral("Failed to delete record %1: %2").arg(record.id, QString::fromUtf8(e.what())));
        }
    }
    cleanupLine(done, run.completionLine.arg(deleted));
}

QCoro::Task<void> ConversationCleanupService::cleanupZeroCreditConversationRecords()
{
    // The Run fields are, in order: start line, whether to log sign-in state, whether an email is
    // required, selector, noun, per-record prefix and completion template. Only this pass logs the
    // sign-in state.
    return run({QStringLiteral("Starting cleanup of zero-credit conversation records"), true, true,
                [](const PromptHistoryRecord &r) { return isConversationRecord(r, false) && hasZeroCredits(r); },
                QStringLiteral("zero-credit conversation records"), QStringLiteral("Deleted record "),
                QStringLiteral("Cleanup complete. Deleted %1 zero-credit conversation records")});
}

QCoro::Task<void> ConversationCleanupService::cleanupZeroInputTokenConversationRecords()
{
    return run({QStringLiteral("Starting cleanup of zero input token conversation records"), false, true,
                [](const PromptHistoryRecord &r) { return isConversationRecord(r, false) && hasZeroInputTokens(r); },
                QStringLiteral("zero input token conversation records"), QStringLiteral("Deleted record "),
                QStringLiteral("Cleanup complete. Deleted %1 zero input token conversation records")});
}

QCoro::Task<void> ConversationCleanupService::cleanupAllConversationTrackingRecords()
{
    // Unlike the two passes above, this selector also takes initial_conversation records.
    return run({QStringLiteral("Starting comprehensive cleanup of all conversation tracking records"), false, true,
                [](const PromptHistoryRecord &r) { return isConversationRecord(r, true); },
                QStringLiteral("conversation tracking records"), QStringLiteral("Deleted record "),
                QStringLiteral("Comprehensive cleanup complete. Deleted %1 conversation tracking records")});
}

QCoro::Task<void> ConversationCleanupService::cleanupAllZeroCreditRecords()
{
    // This pass needs no email and ignores conversation markers: any successful record with no
    // charge is deleted, whatever produced it.
    return run({QStringLiteral("Starting enhanced cleanup of ALL zero-credit records"), false, false,
                [](const PromptHistoryRecord &r) { return r.status == PromptStatus::Success && hasZeroCredits(r); },
                QStringLiteral("zero-credit records"), QStringLiteral("Deleted zero-credit record "),
                QStringLiteral("Enhanced cleanup complete. Deleted %1 zero-credit records")});
}

QCoro::Task<void> ConversationCleanupService::performFullCleanup()
{
    cleanupLine(broom, QStringLiteral("Starting FULL cleanup process"));
    // Each later pass starts only if the service still exists after the previous await; the
    // closing line is printed either way.
    QPointer<ConversationCleanupService> self(this);
    co_await cleanupZeroCreditConversationRecords();
    if (self)
        co_await cleanupZeroInputTokenConversationRecords();
    if (self)
        co_await cleanupAllConversationTrackingRecords();
    if (self)
        co_await cleanupAllZeroCreditRecords();
    cleanupLine(done, QStringLiteral("FULL cleanup process complete"));
}

} // namespace vantrel
