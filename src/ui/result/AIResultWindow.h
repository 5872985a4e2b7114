#pragma once

#include "ui/result/AIResultWindowServices.h"

#include "billing/Result.h"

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

class FocusableTextField;
class LoadingOverlay;
class TranscriptEntry;
struct Notification;
struct PromptExecutionResult;

// The content of the result window: the header with the shortcut's name and model, the
// transcript (the first answer, then the follow-up turns), the follow-up field with its send
// button, "Copy Response" and "Done", and the loading overlay while the popup run loads.
//
// The first answer arrives by "VantrelAIResultUpdated" for this window's request id; a real
// answer opens the conversation thread, through which every follow-up carries the earlier
// turns. A failed run is shown as an error and is never part of the conversation: it opens no
// thread, is never sent as context, and the follow-up field stays off until an answer exists.
class AIResultWindow : public QWidget
{
    Q_OBJECT
public:
    using CloseCallback = std::function<void()>;

    // One turn after the first answer, as the transcript shows it.
    struct Turn {
        enum class Role { User, Answer, Error };
        Role role;
        QString content;
        friend bool operator==(const Turn &, const Turn &) = default;
    };

    AIResultWindow(const AIResultWindowServices &services, const QString &title, const QString &initialContent,
                   const QString &modelName, const std::optional<QString> &requestId, CloseCallback onClose,
                   QWidget *parent = nullptr);
    ~AIResultWindow() override;

    QString title() const { return m_title; }
    QString modelName() const { return m_modelName; }
    std::optional<QString> requestId() const { return m_requestId; }

    // The first answer (the delivered one, else the initial content); empty while waiting.
    QString firstAnswer() const;
    // Whether a real answer is there to continue from.
    bool hasAnswer() const { return !firstAnswer().isEmpty() && !m_firstRunFailed; }
    bool firstRunFailed() const { return m_firstRunFailed; }
    QString conversationId() const { return m_conversationId; }
    QList<Turn> conversationHistory() const { return m_history; }
    bool isGenerating() const { return m_generating; }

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
    // The transcript's blocks in order, the first answer's included.
    QList<TranscriptEntry *> entries() const;

    static constexpr qint64 followUpMaxTokens = 8192;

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
    void resultUpdated(const Notification &notification);
    void openConversation(const QString &answer);
    void handlePromptExecutionResponse(const Result<PromptExecutionResult> &result, const QString &userMessage);
    void rebuildFirstAnswer();
    TranscriptEntry *addEntry(Turn::Role role, const QString &content);
    void setGenerating(bool generating);
    void updateControls();
    void scrollToEnd();
    void focusInput();

    AIResultWindowServices m_services;
    QString m_title;
    QString m_initialContent;
    QString m_modelName;
    std::optional<QString> m_requestId;
    CloseCallback m_onClose;

    QString m_currentContent;
    bool m_firstRunFailed = false;
    QString m_conversationId;
    QList<Turn> m_history;
    bool m_generating = false;
    bool m_appeared = false;
    bool m_followEnd = false;
    QPointer<QTimer> m_followEndTimer;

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
    QWidget *m_inputArea = nullptr;
    LoadingOverlay *m_overlay = nullptr;
    QVariantAnimation *m_scrolling = nullptr;
};

} // namespace vantrel
