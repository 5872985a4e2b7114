/*
 * Holds one result window's conversation: the first answer, the follow-up turns and the thread
 * kept by the conversation context manager. The state starts Waiting unless the constructor gets
 * content, and deliverFirstAnswer settles it once; an answered state opens a thread seeded with
 * the answer. send builds the prompt from that thread and hands it to the injected run function.
 * followUpFinished then appends the user turn, followed by an answer or an error turn, and writes
 * both messages to the thread only on success. The signals tell the window what to redraw, and end
 * (also run by the destructor) removes the thread.
 */
#include "ui/result/ResultConversation.h"

#include "app/RunOutcomeText.h"
#include "core/Console.h"
#include "core/Log.h"
#include "execution/ConversationContextManager.h"
#include "execution/ExecutionText.h"
#include "execution/PromptExecutionService.h"
#include "ui/result/SpokenText.h"

namespace vantrel {

namespace {
// The thread check before a follow-up is the result window's step, run here for it: it keeps its name.
const QString resultWindowPrefix = QStringLiteral("AIResultWindow: ");
}

ResultConversation::ResultConversation(const Services &services, const QString &modelName, const QString &initialContent,
                                       QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_conversations(services.conversations)
    , m_modelName(modelName)
    , m_firstAnswer(initialContent)
{
    // Content known at construction counts as answered at once, but its thread is opened only by
    // start().
    if (!initialContent.isEmpty())
        m_state = State::Answered;
}

ResultConversation::FollowUpRun ResultConversation::runOn(PromptExecutionService *execution)
{
    // The service is held through a QPointer, so a run that starts after the service is destroyed
    // fails through its completion instead of reaching the service.
    return [execution = QPointer<PromptExecutionService>(execution)](const QString &prompt, const QString &model,
                                                                      const QString &threadId, qint64 maxTokens,
                                                                      Completion<PromptExecutionResult> completion) {
        if (execution) {
            execution->executePrompt(prompt, model, threadId, maxTokens, std::move(completion));
            return;
        }
        // The completion is still called, now with a system error, so the follow-up ends and
        // leaves an error turn.
        completion(Result<PromptExecutionResult>::failure(
            PromptExecutionError::systemError(QStringLiteral("The run ended because the application is shutting down"))));
    };
}

ResultConversation::~ResultConversation()
{
    end();
}

bool ResultConversation::canFollowUp() const
{
    // A thread id is needed as well as an answer; without a context manager openThread sets none,
    // so follow-ups stay off.
    return m_state == State::Answered && !m_conversationId.isEmpty() && !m_generating;
}

bool ResultConversation::canSend(const QString &input) const
{
    return canFollowUp() && !ExecutionText::trimmed(input).isEmpty();
}

QString ResultConversation::followUpPlaceholder() const
{
    switch (m_state) {
    case State::Waiting:
        return QStringLiteral("Waiting for the answer...");
    case State::Failed:
        return QStringLiteral("No answer to continue from");
    case State::Answered:
        break;
    }
    return QStringLiteral("Continue the conversation...");
}

QString ResultConversation::transcriptText() const
{
    QString content = QStringLiteral("AI Response:\n") + m_firstAnswer + QLatin1Char('\n');
    // A question whose follow-up failed has no answer in the conversation.
    QList<Turn> conversation;
    for (int i = 0; i < m_turns.size(); ++i) {
        const Turn &turn = m_turns.at(i);
        if (turn.role == Turn::Role::Error)
            continue;
        // A question is dropped when it is the last turn or when an error follows it; for example,
        // User, Error, User, Answer keeps only the second pair.
        if (turn.role == Turn::Role::User && (i + 1 >= m_turns.size() || m_turns.at(i + 1).role == Turn::Role::Error))
            continue;
        conversation << turn;
    }
    // When no turn survives, the transcript is the first answer alone, with no Conversation
    // heading.
    if (conversation.isEmpty())
        return content;
    content += QStringLiteral("\nConversation:\n");
    for (const Turn &turn : conversation)
        content += (turn.role == Turn::Role::User ? QStringLiteral("User") : QStringLiteral("AI")) + QStringLiteral(": ")
            + turn.content + QLatin1Char('\n');
    return content;
}

QString ResultConversation::generatingText()
{
    return QStringLiteral("Generating response...");
}

QString ResultConversation::announcement(const QString &title) const
{
    QString news;
    if (m_state == State::Waiting || m_generating) {
        news = generatingText();
    } else {
        // After a follow-up, the latest news is its answer or error; before any follow-up, it is
        // the first answer or the failure.
        const QString latest = m_turns.isEmpty() ? m_firstAnswer : m_turns.last().content;
        // Our own notice is shown formatted: its words are read, not its marks.
        news = SpokenText::excerpt(RunOutcomeText::isUpdateRequired(latest, m_services.downloadPage)
                                       ? SpokenText::fromMarkdown(latest)
                                       : latest);
    }
    // An empty excerpt leaves just the title, and an empty title leaves just the news.
    if (title.isEmpty())
        return news;
    return news.isEmpty() ? title : title + QStringLiteral(": ") + news;
}

ResultConversation::FocusHome ResultConversation::focusHome() const
{
    // canFollowUp is false while a follow-up runs, so m_generating is what keeps the field as home
    // then.
    return canFollowUp() || m_generating ? FocusHome::FollowUpField : FocusHome::Done;
}

std::optional<ResultConversation::FocusHome> ResultConversation::focusOnArrival(FocusNow now) const
{
    // Once the user has moved the focus, an arrival moves nothing; otherwise the focus goes to the
    // current home.
    if (now == FocusNow::WhereTheUserWent)
        return std::nullopt;
    return focusHome();
}

void ResultConversation::start()
{
    // The empty-id check means a second call, or a call after deliverFirstAnswer opened the
    // thread, opens no second thread.
    if (m_state == State::Answered && m_conversationId.isEmpty())
        openThread(m_firstAnswer);
}

bool ResultConversation::deliverFirstAnswer(const QString &text, bool success)
{
    // Only the first outcome is taken; a later one, or any outcome for a conversation constructed
    // with content, returns false.
    if (m_state != State::Waiting)
        return false;
    m_firstAnswer = text;
    // An empty answer is nothing to continue from, whatever the run said.
    m_state = success && !text.isEmpty() ? State::Answered : State::Failed;
    if (m_state == State::Answered)
        openThread(text);
    Q_EMIT firstAnswerChanged();
    Q_EMIT changed();
    return true;
}

void ResultConversation::openThread(const QString &answer)
{
    if (!m_conversations)
        return;
    // The thread is seeded with the answer, with the third addMessage argument false; the
    // follow-up question below is added with true.
    m_conversationId = m_conversations->createConversation(ConversationType::Popup, answer, m_modelName);
    m_conversations->addMessage(m_conversationId, answer, false);
}

bool ResultConversation::send(const QString &input)
{
    const QString message = ExecutionText::trimmed(input);
    if (message.isEmpty() || !canFollowUp() || !m_conversations || !m_services.run)
        return false;
    // Generating is set before the run starts, so canFollowUp turns false and a second send is
    // refused until followUpFinished.
    setGenerating(true);

    // The context is built from the thread plus the new message; the message itself joins the
    // thread only once an answer comes back.
    const QString prompt = m_conversations->buildContext(m_conversationId, message);
    if (!m_conversations->verifyThreadIsolation())
        Console::line(QStringLiteral("⚠️ ") + resultWindowPrefix + QStringLiteral("Thread isolation verification failed!"));
    // The prompt holds the user's words: private on the console unless debug logging is on.
    Console::line(QStringLiteral("🔍 STEP 1 - ASSEMBLE: Conversation Context for AI:"));
    Console::line(Log::priv(prompt));
    Console::line(QStringLiteral("🔍 Thread ID: ") + m_conversationId);
    Console::line(QStringLiteral("🔍 End of conversation context"));

    // The completion can arrive after this object is deleted with its window; the guard then drops
    // the result.
    QPointer<ResultConversation> self = this;
    m_services.run(prompt, m_modelName, m_conversationId, followUpMaxTokens,
                   [self, message](Result<PromptExecutionResult> result) {
                       if (self)
                           self->followUpFinished(message, result);
                   });
    return true;
}

void ResultConversation::followUpFinished(const QString &userMessage, const Result<PromptExecutionResult> &result)
{
    setGenerating(false);
    Console::line(QStringLiteral("🔍 STEP 3 - APPEND: Adding new turn to conversation history"));
    // The question is appended and announced on its own first, and the outcome follows as a second
    // turn.
    m_turns.append(Turn{Turn::Role::User, userMessage});
    Q_EMIT turnAdded(m_turns.last());
    if (result.isSuccess()) {
        const QString answer = result.value().text;
        // The question and the answer are added to the thread together, so a failed follow-up
        // leaves no unanswered question in the next context.
        if (m_conversations && !m_conversationId.isEmpty()) {
            m_conversations->addMessage(m_conversationId, userMessage, true);
            m_conversations->addMessage(m_conversationId, answer, false);
        }
        m_turns.append(Turn{Turn::Role::Answer, answer});
    } else {
        m_turns.append(Turn{Turn::Role::Error, RunOutcomeText::followUpFailure(
                                                   RunOutcomeText::executionError(result.error()), m_services.downloadPage)});
    }
    Q_EMIT turnAdded(m_turns.last());
    Q_EMIT changed();
}

void ResultConversation::setGenerating(bool generating)
{
    // changed is emitted only on a real transition, so calling this twice with the same value
    // emits nothing.
    if (m_generating == generating)
        return;
    m_generating = generating;
    Q_EMIT changed();
}

void ResultConversation::end()
{
    // Clearing the id makes a second end(), such as the destructor's after a close, do nothing.
    if (!m_conversationId.isEmpty() && m_conversations)
        m_conversations->removeConversation(m_conversationId);
    m_conversationId.clear();
}

} // namespace vantrel
