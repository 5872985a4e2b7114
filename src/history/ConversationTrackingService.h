/*
 * Declares the service that records conversation turns as prompt-history entries. It has one
 * public save method per turn kind and a private Turn that carries what differs between them.
 */
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace vantrel {

class AuthContext;
class FirebaseAuthManager;
class PromptHistoryManager;

// Writes the turns of a follow-up conversation into the prompt history, one record per
// call. Reports only through console lines; never fails to its caller.
class ConversationTrackingService : public QObject
{
    Q_OBJECT
public:
    // The clock supplies the moment used in generated record ids. The three pointers are
    // dereferenced on every save without checks.
    ConversationTrackingService(PromptHistoryManager *historyManager, FirebaseAuthManager *authManager, AuthContext *authContext,
                                std::function<QDateTime()> clock);

    // When requestId is given, it becomes the record id in place of a clock-based one.
    QCoro::Task<void> saveConversationIteration(QString conversationId, QString userMessage, QString aiResponse,
                                                QString model, std::optional<QString> requestId = std::nullopt);
    QCoro::Task<void> saveConversationError(QString conversationId, QString userMessage, QString errorMessage,
                                            QString model, std::optional<QString> requestId = std::nullopt);
    QCoro::Task<void> saveInitialConversation(QString conversationId, QString userPrompt, QString aiResponse,
                                              QString model, std::optional<QString> requestId = std::nullopt);
    QCoro::Task<void> saveInitialConversationResponse(QString conversationId, QString initialResponse, QString model,
                                                      std::optional<QString> requestId = std::nullopt);

private:
    struct Turn {
        // Names the turn in log lines only.
        QString kind;
        // Put before the conversation id in a generated record id.
        QString idPrefix;
        // Stored as the metadata iterationType, the marker the cleanup service selects on.
        QString iterationType;
        QString conversationId;
        QString inputText;
        QString outputText;
        bool isError = false;
        QString model;
        qint64 tokensInput = 0;
        qint64 tokensOutput = 0;
        // Overrides the generated id when present.
        std::optional<QString> requestId;
    };
    QCoro::Task<void> save(Turn turn);
    static qint64 estimateTokens(const QString &text);
    QString trackingId(const QString &prefix, const QString &conversationId) const;

    PromptHistoryManager *m_historyManager;
    FirebaseAuthManager *m_authManager;
    AuthContext *m_authContext;
    std::function<QDateTime()> m_clock;
};

} // namespace vantrel
