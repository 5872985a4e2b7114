#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

namespace vantrel {

class PromptExecutionService;
class ShortcutEditorState;

namespace platform {
class Pasteboard;
}

// Has the AI rewrite the editor's prompt: one ordinary, metered run of the execution pipeline
// under the id "enhance-prompt" with the editor's model and token limit. The rewrite is offered
// until the user takes it, copies it or dismisses it; a failed run leaves its error text.
class PromptEnhancer : public QObject
{
    Q_OBJECT
public:
    PromptEnhancer(ShortcutEditorState *state, PromptExecutionService *execution, platform::Pasteboard *pasteboard,
                   QObject *parent = nullptr);

    bool isEnhancing() const { return m_isEnhancing; }
    QString enhancedPrompt() const { return m_enhancedPrompt; }
    // The rewrite box shows while this is true and a rewrite is there.
    bool isOffered() const { return m_showEnhancedPrompt && !m_enhancedPrompt.isEmpty(); }
    // The last run's failure, as the user reads it; empty after a success or a new start.
    QString errorText() const { return m_errorText; }

    void enhancePrompt();
    void replaceWithEnhanced();
    // Puts the rewrite on the clipboard; true when it took.
    bool copyEnhanced();
    void dismiss();

    static const QString shortcutId;
    // The instruction that goes before the prompt, ending in a blank line.
    static QString instruction();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> run(QString text, QString model, qint64 maxTokens);

    QPointer<ShortcutEditorState> m_state;
    QPointer<PromptExecutionService> m_execution;
    QPointer<platform::Pasteboard> m_pasteboard;
    bool m_isEnhancing = false;
    QString m_enhancedPrompt;
    bool m_showEnhancedPrompt = false;
    QString m_errorText;
};

} // namespace vantrel
