#pragma once

#include "ui/result/AIResultWindowServices.h"
#include "ui/result/ResultConversation.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class QVariantAnimation;

namespace vantrel {

class Announcement;
class FocusableTextField;
class LoadingOverlay;
class TokenLabel;
class TranscriptEntry;

// The content of the result window: the header with the shortcut's name and model, the
// transcript (the first answer, then the follow-up turns), the follow-up field with its send
// button, "Copy Response" and "Done", and the loading overlay while the popup run loads.
//
// What it shows and what may be sent is the conversation's (ResultConversation): the window
// renders it and forwards the user's input. The popup run's answer is handed in by its owner,
// for this window's request id. One window serves run after run: begin() starts the next.
class AIResultWindow : public QWidget
{
    Q_OBJECT
public:
    using CloseCallback = std::function<void()>;
    using Turn = ResultConversation::Turn;

    AIResultWindow(const AIResultWindowServices &services, const QString &title, const QString &initialContent,
                   const QString &modelName, const std::optional<QString> &requestId, CloseCallback onClose,
                   QWidget *parent = nullptr);
    ~AIResultWindow() override;

    // Starts over for another run: a new conversation, the header, and the loading overlay
    // for its request id.
    void begin(const QString &title, const QString &initialContent, const QString &modelName,
               const std::optional<QString> &requestId);
    // The window closed: its conversation's thread goes.
    void end();

    QString title() const { return m_title; }
    QString modelName() const { return m_conversation->modelName(); }
    std::optional<QString> requestId() const { return m_requestId; }
    ResultConversation *conversation() const { return m_conversation; }

    // The popup run's outcome for this window's request id.
    void showFirstAnswer(const QString &text, bool success);

    // The first answer (the delivered one, else the initial content); empty while waiting.
    QString firstAnswer() const { return m_conversation->firstAnswer(); }
    // Whether a real answer is there to continue from.
    bool hasAnswer() const { return m_conversation->state() == ResultConversation::State::Answered; }
    bool firstRunFailed() const { return m_conversation->state() == ResultConversation::State::Failed; }
    QString conversationId() const { return m_conversation->conversationId(); }
    QList<Turn> conversationHistory() const { return m_conversation->turns(); }
    bool isGenerating() const { return m_conversation->isGenerating(); }

    // "AI Response:", the first answer, and the conversation's turns (errors left out).
    QString getAllContent() const;

    // The send action: the trimmed input as a follow-up, when one may go out.
    void send();
    // Puts getAllContent() on the clipboard.
    void copyResponse();

    FocusableTextField *inputField() const { return m_input; }
    QAbstractButton *sendButton() const { return m_send; }
    QAbstractButton *copyButton() const { return m_copy; }
    QAbstractButton *doneButton() const { return m_done; }
    QAbstractButton *closeButton() const { return m_close; }
    LoadingOverlay *loadingOverlay() const { return m_overlay; }
    // What a screen reader was last told of the window: its title and the start of the latest
    // answer (or failure), since the window opens without the focus that would tell it.
    Announcement *announcement() const { return m_announcement; }
    // The transcript's blocks in order, the first answer's included.
    QList<TranscriptEntry *> entries() const;

    static constexpr qint64 followUpMaxTokens = ResultConversation::followUpMaxTokens;

Q_SIGNALS:
    // The first answer (or the first run's failure) is in the transcript.
    void firstAnswerShown();
    // A follow-up's turns were added.
    void conversationChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildInputArea();
    void clearTranscript();
    void rebuildFirstAnswer();
    void addEntry(const Turn &turn);
    void showGenerating();
    void updateControls();
    void scrollToEnd();
    // The window's own place for the focus as the conversation stands (the field, else "Done").
    void placeFocus();
    QWidget *homeControl() const;
    // News arrived: the focus goes to the window's place only if the user has not moved it.
    void focusAfterArrival();
    ResultConversation::FocusNow focusNow() const;
    // Turns a control on or off; one that holds the focus hands it to the window's place first,
    // so the focus never slides on to whatever comes next in the window.
    void setAvailable(QWidget *control, bool available);
    void announce();

    AIResultWindowServices m_services;
    QString m_title;
    std::optional<QString> m_requestId;
    CloseCallback m_onClose;
    ResultConversation *m_conversation = nullptr;
    bool m_appeared = false;
    bool m_followEnd = false;
    bool m_announcing = false;
    QPointer<QTimer> m_followEndTimer;
    // Where the window last put the focus; the user moved it once it is elsewhere.
    QPointer<QWidget> m_focusPlaced;

    QScrollArea *m_scroll = nullptr;
    QWidget *m_transcript = nullptr;
    QVBoxLayout *m_transcriptLayout = nullptr;
    TranscriptEntry *m_firstEntry = nullptr;
    TranscriptEntry *m_generatingEntry = nullptr;
    FocusableTextField *m_input = nullptr;
    QAbstractButton *m_send = nullptr;
    QAbstractButton *m_copy = nullptr;
    QAbstractButton *m_done = nullptr;
    QAbstractButton *m_close = nullptr;
    QWidget *m_header = nullptr;
    TokenLabel *m_titleLabel = nullptr;
    TokenLabel *m_modelLabel = nullptr;
    QWidget *m_inputArea = nullptr;
    LoadingOverlay *m_overlay = nullptr;
    Announcement *m_announcement = nullptr;
    QVariantAnimation *m_scrolling = nullptr;
};

} // namespace vantrel
