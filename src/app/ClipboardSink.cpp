#include "app/ClipboardSink.h"

#include "app/AppDelegate.h"
#include "app/RunOutcomeText.h"
#include "core/Console.h"
#include "execution/ExecutionText.h"
#include "execution/PromptExecutionError.h"
#include "platform/Pasteboard.h"

namespace vantrel {

ClipboardSink::ClipboardSink(platform::Pasteboard *pasteboard, AppDelegate *animation, QObject *parent)
    : RunSink(parent)
    , m_pasteboard(pasteboard)
{
    if (animation) {
        connect(this, &ClipboardSink::processingStarted, animation, &AppDelegate::startProcessingAnimation);
        connect(this, &ClipboardSink::processingFinished, animation, &AppDelegate::stopProcessingAnimation);
    }
}

void ClipboardSink::runStarting(const SinkRun &)
{
    Q_EMIT processingStarted();
}

RunSink::Ending ClipboardSink::runFinished(const SinkRun &, const Result<PromptExecutionResult> &result)
{
    Q_EMIT processingFinished();
    if (!result.isSuccess()) {
        Console::line(QStringLiteral("AppDelegate: Copy action error: ")
                      + RunOutcomeText::executionError(result.error()).errorDescription());
        return Ending::Unseen;
    }
    const QString text = result.value().text;
    Console::line(QStringLiteral("AppDelegate: Copy action - response length: %1").arg(ExecutionText::characterCount(text)));
    if (m_pasteboard)
        m_pasteboard->setText(text);
    Console::line(QStringLiteral("AppDelegate: Response copied to clipboard"));
    Console::line(QStringLiteral("AppDelegate: Content copied to clipboard"));
    return Ending::Unseen;
}

} // namespace vantrel
