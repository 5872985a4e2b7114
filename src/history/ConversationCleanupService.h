#pragma once

#include <QObject>

#include <QCoroTask>

#include <functional>

namespace vantrel {

class AuthContext;
class FirebaseAuthManager;
class PromptHistoryManager;
struct PromptHistoryRecord;

// Deletes chosen records from the signed-in user's prompt history through the history
// service: conversation records and records that cost nothing. Reports only through console
// lines; never fails to its caller.
class ConversationCleanupService : public QObject
{
    Q_OBJECT
public:
    ConversationCleanupService(PromptHistoryManager *historyManager, FirebaseAuthManager *authManager, AuthContext *authContext);

    QCoro::Task<void> cleanupZeroCreditConversationRecords();
    QCoro::Task<void> cleanupZeroInputTokenConversationRecords();
    QCoro::Task<void> cleanupAllConversationTrackingRecords();
    QCoro::Task<void> cleanupAllZeroCreditRecords();
    QCoro::Task<void> performFullCleanup();

    // The record tests.
    static bool isConversationRecord(const PromptHistoryRecord &record, bool includeInitialConversation);
    static bool hasZeroCredits(const PromptHistoryRecord &record);
    static bool hasZeroInputTokens(const PromptHistoryRecord &record);

private:
    struct Run {
        QString startLine;
        bool logAuthenticated = false;
        bool needsEmail = true;
        std::function<bool(const PromptHistoryRecord &)> select;
        QString noun;
        QString deletedLine;     // followed by the id
        QString completionLine;  // %1: the number deleted
    };
    QCoro::Task<void> run(Run run);

    PromptHistoryManager *m_historyManager;
    FirebaseAuthManager *m_authManager;
    AuthContext *m_authContext;
};

} // namespace vantrel
