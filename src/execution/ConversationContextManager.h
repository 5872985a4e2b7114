#pragma once

#include "execution/ConversationContext.h"

#include <QMap>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>

namespace vantrel {

// The in-memory follow-up threads of the result windows, one per window. Nothing is stored
// anywhere; an idle thread is dropped by a periodic clean-up. It publishes no change.
class ConversationContextManager : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // The clock stamps turns and measures idleness; the clean-up runs every cleanupInterval.
    ConversationContextManager(Clock clock, std::chrono::milliseconds cleanupInterval);
    ~ConversationContextManager() override;
    // Forgets idle conversations every interval from now on.
    void start();

    QString createConversation(ConversationType type, const std::optional<QString> &initialContent,
                               const QString &modelName);
    void addMessage(const QString &conversationId, const QString &content, bool isUser);
    void removeConversation(const QString &conversationId);
    std::optional<ConversationContext> getContext(const QString &conversationId) const;
    QStringList getAllConversationIds() const;
    // "totalThreads", "totalMessages", "averageMessagesPerThread", "typeDistribution",
    // "oldestThread", "newestThread" (the last two hold an invalid QVariant without threads).
    QVariantMap getConversationStats() const;

    // The prompt of a follow-up: the thread's recent turns and the new message, ending in an
    // open answer label. Counts as activity.
    QString buildContext(const QString &conversationId, const QString &currentUserMessage);
    // Diagnostic: false when two threads hold turns with the same text but different ids.
    bool verifyThreadIsolation() const;

    // Drops threads idle for longer than an hour; run by the clean-up timer.
    void cleanupOldConversations();

    // Exposed for tests of the selection rules.
    static QList<ConversationMessage> assembleLast10Messages(const QList<ConversationMessage> &messages,
                                                             const QString &currentUserMessage);
    static std::optional<QList<ConversationMessage>> detectQuotedContent(const QString &message,
                                                                          const QList<ConversationMessage> &messages);
    QString generateConversationId(ConversationType type) const;

private:
    Clock m_clock;
    QMap<QString, ConversationContext> m_conversationContexts;
    QTimer m_cleanupTimer;
};

} // namespace vantrel
