#pragma once

#include "core/Result.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace vantrel {

class ConversationContextManager;
class PromptExecutionService;
struct PromptExecutionResult;

// The rules of one result window's conversation, apart from its widgets: the first answer (or
// the popup run's failure), the follow-up turns, whether a follow-up may be sent and what the
// follow-up field says meanwhile. The window renders it and forwards what the user does.
//
// A failed run is never part of the conversation: it opens no thread, is never sent as
// context, and no follow-up goes out until a real answer exists. A follow-up's question and
// answer join the thread together, so a failed follow-up leaves no question without its
// answer in the context of the next one.
class ResultConversation : public QObject
{
    Q_OBJECT
public:
    enum class State { Waiting, Answered, Failed };

    // One turn after the first answer, as the transcript shows it.
    struct Turn {
        enum class Role { User, Answer, Error };
        Role role;
        QString content;
        friend bool operator==(const Turn &, const Turn &) = default;
    };

    // Runs a follow-up: the prompt, the model, the thread id (as the shortcut id) and the token
    // limit; the completion is called once, on a later turn.
    using FollowUpRun = std::function<void(const QString &prompt, const QString &model, const QString &threadId,
                                           qint64 maxTokens, Completion<PromptExecutionResult> completion)>;
    // Follow-ups through the execution pipeline.
    static FollowUpRun runOn(PromptExecutionService *execution);

    struct Services {
        FollowUpRun run;
        ConversationContextManager *conversations = nullptr;
        // The update notice links here.
        QUrl downloadPage;
    };

    static constexpr qint64 followUpMaxTokens = 8192;

    ResultConversation(const Services &services, const QString &modelName, const QString &initialContent,
                       QObject *parent = nullptr);
    // Drops the thread.
    ~ResultConversation() override;

    State state() const { return m_state; }
    QString modelName() const { return m_modelName; }
    // The first block's text: the answer, or the failure; empty while waiting.
    QString firstAnswer() const { return m_firstAnswer; }
    QString conversationId() const { return m_conversationId; }
    QList<Turn> turns() const { return m_turns; }
    bool isGenerating() const { return m_generating; }

    // A follow-up may be typed: an answer with its thread, and none running.
    bool canFollowUp() const;
    // ...and this input would go out.
    bool canSend(const QString &input) const;
    bool canCopy() const { return m_state == State::Answered; }
    // What the empty follow-up field says.
    QString followUpPlaceholder() const;
    // "AI Response:", the first answer, and the conversation's turns (failures left out).
    QString transcriptText() const;
    // What a screen reader is told of the conversation's latest news, after the window's title:
    // that the answer is being written while it is, else the latest outcome (a follow-up's, or
    // the popup run's answer or failure) by its start. The window opens without the keyboard,
    // so this is all a reader hears of an answer until the user goes to the window.
    QString announcement(const QString &title) const;
    // What the transcript and the announcement say while an answer is being written.
    static QString generatingText();

    // Where the window keeps the keyboard for the conversation as it stands: the follow-up field
    // while a follow-up may be typed or is being answered (the field waits, and the next one is
    // typed there), else "Done".
    enum class FocusHome { FollowUpField, Done };
    FocusHome focusHome() const;
    // Where the focus is when news arrives (an answer, a failure, a follow-up's outcome).
    enum class FocusNow {
        // On nothing of the window's, or on what is going away.
        Nowhere,
        // Where the window put it, and the user has not moved it.
        WhereTheWindowPutIt,
        // Where the user took it: a message they read, a button.
        WhereTheUserWent,
    };
    // Where an arrival puts the focus: nowhere new once the user moved it (a reader on an earlier
    // message stays there, and the notification says what arrived), else the window's place
    // for the conversation as it now stands.
    std::optional<FocusHome> focusOnArrival(FocusNow now) const;

    // Opens the thread for an answer known from the start; called when the window appears.
    void start();
    // The popup run's outcome. Only the first one counts; gives whether it was taken.
    bool deliverFirstAnswer(const QString &text, bool success);
    // The send action: the trimmed input goes out as a follow-up when it may; gives whether it did.
    bool send(const QString &input);
    // A follow-up's outcome (called by send()'s run; public for the rules' tests).
    void followUpFinished(const QString &userMessage, const Result<PromptExecutionResult> &result);
    // Drops the thread: the window closed.
    void end();

Q_SIGNALS:
    // The first block changed: an answer or a failure arrived.
    void firstAnswerChanged();
    // A follow-up started or ended (generating, the field's and the buttons' state).
    void changed();
    // A turn was appended to the transcript.
    void turnAdded(const vantrel::ResultConversation::Turn &turn);

private:
    void openThread(const QString &answer);
    void setGenerating(bool generating);

    Services m_services;
    QPointer<ConversationContextManager> m_conversations;
    QString m_modelName;
    State m_state = State::Waiting;
    QString m_firstAnswer;
    QString m_conversationId;
    QList<Turn> m_turns;
    bool m_generating = false;
};

} // namespace vantrel
