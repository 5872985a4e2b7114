/*
 * Shows a run's output in a popup. When a run starts, it asks for an empty result window under the
 * run's request id. When the run ends, it answers that window with either the result text or a
 * failure text built from the error and the download page.
 */
#include "app/PopupSink.h"

#include "app/RunOutcomeText.h"
#include "execution/PromptExecutionError.h"

namespace vantrel {

PopupSink::PopupSink(QUrl downloadPage, QObject *parent)
    : RunSink(parent)
    , m_downloadPage(std::move(downloadPage))
{
}

void PopupSink::runUnderWay(const SinkRun &run)
{
    // The window opens empty and waits for its answer under the loading overlay.
    Q_EMIT resultWindowRequested(run.shortcutName, run.model, run.requestId);
}

RunSink::Ending PopupSink::runFinished(const SinkRun &run, const Result<PromptExecutionResult> &result)
{
    if (!result.isSuccess())
        Q_EMIT popupAnswered(PopupAnswer{
            run.requestId, RunOutcomeText::popupFailure(RunOutcomeText::executionError(result.error()), m_downloadPage), false});
    else
        Q_EMIT popupAnswered(PopupAnswer{run.requestId, result.value().text, true});
    // Both success and failure are reported as Shown.
    return Ending::Shown;
}

} // namespace vantrel
