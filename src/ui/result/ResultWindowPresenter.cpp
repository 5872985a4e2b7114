#include "ui/result/ResultWindowPresenter.h"

#include "ui/result/AIResultWindowController.h"

#include "app/AppDelegate.h"
#include "app/ShortcutDispatcher.h"

#include <QApplication>

namespace vantrel {

ResultWindowPresenter::ResultWindowPresenter(ShortcutDispatcher *dispatcher, AppDelegate *delegate,
                                             const AIResultWindowServices &services, QObject *parent)
    : QObject(parent)
    , m_delegate(delegate)
    , m_services(services)
{
    connect(dispatcher, &ShortcutDispatcher::resultWindowRequested, this, &ResultWindowPresenter::open);
    connect(dispatcher, &ShortcutDispatcher::clipboardRunStarted, delegate, &AppDelegate::startProcessingAnimation);
    connect(dispatcher, &ShortcutDispatcher::clipboardRunFinished, delegate, &AppDelegate::stopProcessingAnimation);
    connect(dispatcher, &ShortcutDispatcher::beepRequested, this, [] { QApplication::beep(); });
}

AIResultWindowController *ResultWindowPresenter::current() const
{
    return m_delegate ? qobject_cast<AIResultWindowController *>(m_delegate->resultWindow()) : nullptr;
}

void ResultWindowPresenter::open(const QString &title, const QString &modelName, const QString &requestId)
{
    if (!m_delegate)
        return;
    // One result window at a time: the earlier one closes (and says so) first.
    if (AIResultWindowController *earlier = current())
        earlier->close();
    auto *controller = new AIResultWindowController(m_services, title, QString(), modelName, requestId);
    m_delegate->adoptResultWindow(controller);
    controller->show();
    Q_EMIT resultWindowOpened(controller);
}

} // namespace vantrel
