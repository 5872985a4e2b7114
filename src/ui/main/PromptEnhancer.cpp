/*
 * Sends the editor's prompt, prefixed with a fixed rewriting instruction, through the prompt
 * execution service and keeps the answer for the user to apply, copy or dismiss. enhancePrompt()
 * starts the coroutine run(). The start, the end and every later change to the offer or the error
 * emit changed(), so views redraw from the getters alone. Only one run goes at a time.
 */
#include "ui/main/PromptEnhancer.h"

#include "core/Console.h"
#include "core/Error.h"
#include "core/Launch.h"
#include "core/platform/Pasteboard.h"
#include "execution/ModelInfo.h"
#include "execution/PromptExecutionService.h"
#include "ui/ClipboardWriter.h"
#include "ui/main/ShortcutEditorState.h"

namespace vantrel {

const QString PromptEnhancer::shortcutId = QStringLiteral("enhance-prompt");

PromptEnhancer::PromptEnhancer(ShortcutEditorState *state, PromptExecutionService *execution, platform::Pasteboard *pasteboard,
                               QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_execution(execution)
    , m_pasteboard(pasteboard)
{
}

QString PromptEnhancer::instruction()
{
    return QStringLiteral("Please improve the following prompt to make it clearer, more actionable, and more effective. \n"
                          "Keep the same intent but enhance the structure, clarity, and specificity. \n"
                          "Return only the improved prompt without any additional commentary:\n\n");
}

void PromptEnhancer::enhancePrompt()
{
    // Nothing starts without an editor state, with an empty prompt, or while a run is still out.
    if (!m_state || m_state->prompt().isEmpty() || m_isEnhancing)
        return;
    m_isEnhancing = true;
    m_errorText.clear();
    Q_EMIT changed();
    const std::optional<ModelInfo> model = m_state->selectedModel();
    // With no model chosen the default model id is used; the editor's token limit is passed on
    // unchanged.
    launch(run(instruction() + m_state->prompt(), model ? model->id : defaultModelId, m_state->maxTokens()), this);
}

QCoro::Task<void> PromptEnhancer::run(QString text, QString model, qint64 maxTokens)
{
    // The object may be destroyed while the request awaits. The guard is checked before any member
    // is touched after the await.
    QPointer<PromptEnhancer> self(this);
    std::optional<QString> answer;
    QString failure;
    try {
        if (!m_execution)
            throw std::runtime_error("The prompt service is not available");
        const PromptExecutionResult result = co_await m_execution->execute(text, model, shortcutId, maxTokens);
        answer = result.text;
    } catch (...) {
        failure = vantrel::errorText(std::current_exception());
    }
    if (!self)
        co_return;
    // On success the trimmed answer is offered. On failure any earlier offer stays as it was, and
    // only the error text is set.
    if (answer) {
        m_enhancedPrompt = answer->trimmed();
        m_showEnhancedPrompt = true;
    } else {
        Console::line(QStringLiteral("Enhancement failed: ") + failure);
        m_errorText = failure;
    }
    m_isEnhancing = false;
    Q_EMIT changed();
}

void PromptEnhancer::replaceWithEnhanced()
{
    if (m_state)
        m_state->setPrompt(m_enhancedPrompt);
    dismiss();
}

bool PromptEnhancer::copyEnhanced()
{
    // The rewrite is dismissed whether or not the copy succeeded.
    const bool copied = m_pasteboard && ClipboardWriter(m_pasteboard).writeText(m_enhancedPrompt);
    dismiss();
    return copied;
}

void PromptEnhancer::dismiss()
{
    m_showEnhancedPrompt = false;
    m_enhancedPrompt.clear();
    Q_EMIT changed();
}

} // namespace vantrel
