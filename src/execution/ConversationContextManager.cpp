/*
 * Keeps follow-up threads in a hash keyed by id, adds turns to them, and builds a prompt from a
 * thread's recent turns plus the new message. The clock function supplies every time stamp. Once
 * start() is called, a timer queues a sweep that removes threads idle for more than an hour.
 * buildContext marks a thread active, picks at most ten turns through assembleLast10Messages, and
 * formats them as User/AI paragraphs. The stats and the isolation check read the whole map without
 * changing it.
 */
#include "execution/ConversationContextManager.h"

#include "core/Console.h"
#include "core/Json.h"
#include "core/Log.h"
#include "execution/ExecutionText.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace vantrel {

namespace {
// Starts every informational log line from this class.
const QString contextPrefix = QStringLiteral("🔄 ConversationContextManager: ");
// At most this many earlier turns go into a prompt; the new message is added after them.
constexpr qsizetype contextTurns = 10;
// A thread whose last activity lies more than this many seconds before the sweep is removed.
constexpr qint64 idleLimitSeconds = 3600;
// Only this many characters of a built prompt go into the log preview.
constexpr qint64 previewCharacters = 200;

void notFound(const QString &id)
{
    Console::line(QStringLiteral("⚠️ ConversationContextManager: Conversation %1 not found").arg(id));
}
}

// The timer is only configured here; no sweep happens until start() is called.
ConversationContextManager::ConversationContextManager(Clock clock, std::chrono::milliseconds cleanupInterval)
    : m_clock(std::move(clock))
{
    m_cleanupTimer.setInterval(cleanupInterval);
    // Queues the sweep on this object, so it runs on a later turn of the event loop, and not at
    // all if the manager is destroyed first.
    connect(&m_cleanupTimer, &QTimer::timeout, this, [this] {
        QMetaObject::invokeMethod(this, [this] { cleanupOldConversations(); }, Qt::QueuedConnection);
    });
}

void ConversationContextManager::start()
{
    m_cleanupTimer.start();
}

ConversationContextManager::~ConversationContextManager() = default;

// The id is the type's wire word, the clock's seconds and the first eight characters of a new
// UUID, as in "popup-<seconds>-" plus eight characters. The UUID part tells apart threads of one
// type created in the same second.
QString ConversationContextManager::generateConversationId(ConversationType type) const
{
    const qint64 seconds = m_clock().toSecsSinceEpoch();
    return wire::word(type) + QLatin1Char('-') + QString::number(seconds) + QLatin1Char('-')
        + ExecutionText::newUuid().left(8);
}

QString ConversationContextManager::createConversation(ConversationType type, const std::optional<QString> &initialContent,
                                                       const QString &modelName)
{
    const QString id = generateConversationId(type);
    // insert would replace any existing thread with the same id.
    m_conversationContexts.insert(id, ConversationContext::make(id, type, modelName, initialContent, m_clock()));
    Console::line(contextPrefix + QStringLiteral("Created conversation %1 of type %2").arg(id, wire::word(type)));
    return id;
}

// An unknown id is logged and ignored.
void ConversationContextManager::addMessage(const QString &conversationId, const QString &content, bool isUser)
{
    auto it = m_conversationContexts.find(conversationId);
    if (it == m_conversationContexts.end()) {
        notFound(conversationId);
        return;
    }
    // Works on a copy and writes it back, so the new turn and the new activity time are stored
    // together.
    ConversationContext context = *it;
    const QDateTime now = m_clock();
    context.messages.append(ConversationMessage::make(content, isUser, now));
    context.updateActivity(now);
    *it = context;
    Console::line(contextPrefix + QStringLiteral("Added %1 message to conversation %2")
                               .arg(isUser ? QStringLiteral("user") : QStringLiteral("AI"), conversationId));
}

// Removing an unknown id leaves the map as it was, but still logs the removal.
void ConversationContextManager::removeConversation(const QString &conversationId)
{
    m_conversationContexts.remove(conversationId);
    Console::line(contextPrefix + QStringLiteral("Removed conversation ") + conversationId);
}

// Returns a copy, so changes to it do not reach the stored thread.
std::optional<ConversationContext> ConversationContextManager::getContext(const QString &conversationId) const
{
    const auto it = m_conversationContexts.constFind(conversationId);
    if (it == m_conversationContexts.constEnd())
        return std::nullopt;
    return *it;
}

// Ids come in the hash's order, not in creation order.
QStringList ConversationContextManager::getAllConversationIds() const
{
    return m_conversationContexts.keys();
}

// Sums message counts with saturation, counts threads per wire word, and finds the earliest and
// latest creation times. With no threads, the average is 0.0 and both times are null QVariants.
QVariantMap ConversationContextManager::getConversationStats() const
{
    qint64 totalMessages = 0;
    QVariantMap distribution;
    std::optional<QDateTime> oldest;
    std::optional<QDateTime> newest;
    for (const auto &context : m_conversationContexts) {
        totalMessages = Json::saturatingAdd(totalMessages, context.messages.size());
        const QString type = wire::word(context.type);
        // A type not yet present reads as 0, so the first thread of that type stores 1.
        distribution.insert(type, distribution.value(type).toLongLong() + 1);
        if (!oldest || context.createdAt < *oldest)
            oldest = context.createdAt;
        if (!newest || context.createdAt > *newest)
            newest = context.createdAt;
    }
    const qint64 threads = m_conversationContexts.size();
    QVariantMap stats;
    stats.insert(QStringLiteral("totalThreads"), threads);
    stats.insert(QStringLiteral("totalMessages"), totalMessages);
    stats.insert(QStringLiteral("averageMessagesPerThread"), threads > 0 ? double(totalMessages) / double(threads) : 0.0);
    stats.insert(QStringLiteral("typeDistribution"), distribution);
    stats.insert(QStringLiteral("oldestThread"), oldest ? QVariant(*oldest) : QVariant());
    stats.insert(QStringLiteral("newestThread"), newest ? QVariant(*newest) : QVariant());
    return stats;
}

// Collects the ids first and removes them after the loop, so the hash is not changed while it is
// iterated. A thread last active 3601 seconds ago goes; one active exactly 3600 seconds ago stays,
// because the test is strict.
void ConversationContextManager::cleanupOldConversations()
{
    const QDateTime cutoff = m_clock().addSecs(-idleLimitSeconds);
    QStringList idle;
    for (auto it = m_conversationContexts.cbegin(); it != m_conversationContexts.cend(); ++it)
        if (it->lastActivity < cutoff)
            idle.append(it.key());
    for (const QString &id : idle)
        removeConversation(id);
    if (!idle.isEmpty())
        Console::line(contextPrefix + QStringLiteral("Cleaned up %1 old conversations").arg(idle.size()));
}

// An unknown id gives back the new message alone, without User/AI framing. Otherwise each selected
// turn becomes a "User: " or "AI: " paragraph, followed by the new message and a closing "AI:".
QString ConversationContextManager::buildContext(const QString &conversationId, const QString &currentUserMessage)
{
    auto it = m_conversationContexts.find(conversationId);
    if (it == m_conversationContexts.end()) {
        notFound(conversationId);
        return currentUserMessage;
    }
    // The thread counts as active now, whether or not the caller sends the prompt.
    it->updateActivity(m_clock());
    // The new message is not stored in the thread here; turns enter only through addMessage.
    const QList<ConversationMessage> all = it->messages;
    const QList<ConversationMessage> selected = assembleLast10Messages(all, currentUserMessage);

    QString prompt;
    for (const auto &message : selected)
        prompt += (message.isUser ? QStringLiteral("User") : QStringLiteral("AI")) + QStringLiteral(": ") + message.content
            + QStringLiteral("\n\n");
    prompt += QStringLiteral("User: ") + currentUserMessage + QStringLiteral("\n\nAI:");

    Console::line(contextPrefix + QStringLiteral("Built context for conversation ") + conversationId);
    Console::line(contextPrefix + QStringLiteral("Thread has %1 total messages, using %2 for context").arg(all.size()).arg(selected.size()));
    // The preview holds the user's text, so it is cut to previewCharacters and wrapped in
    // Log::priv.
    Console::line(contextPrefix + QStringLiteral("Context preview: ")
                  + Log::priv(ExecutionText::leadingCharacters(prompt, previewCharacters)) + QStringLiteral("..."));
    return prompt;
}

// Ten turns or fewer pass through whole. Beyond that, the last ten are taken, and any quoted turns
// outside them are joined in, ordered and trimmed back to ten.
QList<ConversationMessage> ConversationContextManager::assembleLast10Messages(const QList<ConversationMessage> &messages,
                                                                              const QString &currentUserMessage)
{
    if (messages.size() <= contextTurns)
        return messages;
    const QList<ConversationMessage> last = messages.mid(messages.size() - contextTurns);
    // Searches every turn of the thread, including those already among the last ten.
    const auto quoted = detectQuotedContent(currentUserMessage, messages);
    if (!quoted)
        return last;

    // Turns are ordered by their place in the thread, never by their time stamps: turns added
    // within one millisecond, or after the clock was set back, would otherwise let an older
    // quoted turn push one of the latest out of the selection.
    QHash<QString, qsizetype> position;
    for (qsizetype i = 0; i < messages.size(); ++i)
        position.insert(messages[i].id, i);
    QList<ConversationMessage> joined = last;
    for (const auto &message : *quoted) {
        // Matches by id, so a quoted turn already among the last ten is not added a second time.
        const bool inLast = std::any_of(last.begin(), last.end(), [&](const ConversationMessage &m) { return m.id == message.id; });
        if (!inLast)
            joined.append(message);
    }
    // Orders by index in the thread; every joined turn came from messages, so each one has an
    // entry in position.
    std::stable_sort(joined.begin(), joined.end(), [&](const ConversationMessage &a, const ConversationMessage &b) {
        return position.value(a.id) < position.value(b.id);
    });
    // Trims from the front, so the turns kept are the latest by position.
    if (joined.size() > contextTurns)
        joined = joined.mid(joined.size() - contextTurns);
    return joined;
}

// Finds text inside double quotes, single quotes or backticks, and returns every turn whose
// content contains that text, once per quote it contains; none when nothing matches. For a message
// with "foo bar" in double quotes, each turn containing foo bar is returned.
std::optional<QList<ConversationMessage>> ConversationContextManager::detectQuotedContent(
    const QString &message, const QList<ConversationMessage> &messages)
{
    static const QStringList patterns = {QStringLiteral("\"([^\"]+)\""), QStringLiteral("'([^']+)'"),
                                         QStringLiteral("`([^`]+)`")};
    QList<ConversationMessage> found;
    for (const QString &pattern : patterns) {
        const QRegularExpression expression(pattern);
        if (!expression.isValid())
            continue;
        auto matches = expression.globalMatch(message);
        while (matches.hasNext()) {
            const auto match = matches.next();
            // Skips a match in which the capture group took no part.
            if (match.capturedStart(1) < 0)
                continue;
            const QString quote = match.captured(1);
            for (const auto &turn : messages)
                if (turn.content.contains(quote))
                    found.append(turn);
        }
    }
    if (found.isEmpty())
        return std::nullopt;
    return found;
}

bool ConversationContextManager::verifyThreadIsolation() const
{
    // Compares every pair of threads turn by turn, so the cost grows with the product of their
    // message counts. The first pair of turns in different threads with equal content but
    // different ids is logged and gives false; even the same "thanks" in two threads counts.
    const QList<ConversationContext> threads = m_conversationContexts.values();
    for (qsizetype i = 0; i < threads.size(); ++i) {
        for (qsizetype j = i + 1; j < threads.size(); ++j) {
            for (const auto &a : threads[i].messages) {
                for (const auto &b : threads[j].messages) {
                    if (a.content == b.content && a.id != b.id) {
                        Console::line(QStringLiteral("⚠️ ConversationContextManager: Potential thread leakage detected between %1 and %2")
                                          .arg(threads[i].id, threads[j].id));
                        return false;
                    }
                }
            }
        }
    }
    Console::line(QStringLiteral("✅ ConversationContextManager: Thread isolation verified - no leakage detected"));
    return true;
}

} // namespace vantrel
