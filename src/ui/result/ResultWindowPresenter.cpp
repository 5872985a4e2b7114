/*
 * Turns popup sink requests into the single result window and routes each run's answer to it. open
 * records the newest request id and schedules openNow for the next event loop turn; a request that
 * arrives while one is pending replaces it rather than adding a second timer. openNow creates the
 * controller once, or restarts it for the new run, then shows it and hands over any answer that
 * arrived before the window was built. deliver drops answers from every run except the latest and
 * parks one while an opening is pending. Otherwise it passes the answer on only while the open
 * window carries the same request id.
 */
#include "ui/result/ResultWindowPresenter.h"

#include "ui/result/AIResultWindow.h"
#include "ui/result/AIResultWindowController.h"

#include "app/AppDelegate.h"

#include <QTimer>

namespace vantrel {

ResultWindowPresenter::ResultWindowPresenter(PopupSink *popups, AppDelegate *delegate,
                                             const AIResultWindowServices &services, QObject *parent)
    : QObject(parent)
    , m_delegate(delegate)
    , m_services(services)
{
    connect(popups, &PopupSink::resultWindowRequested, this, &ResultWindowPresenter::open);
    connect(popups, &PopupSink::popupAnswered, this, &ResultWindowPresenter::deliver);
}

ResultWindowPresenter::~ResultWindowPresenter()
{
    // Its close is reported while the delegate still listens.
    delete m_controller;
}

AIResultWindowController *ResultWindowPresenter::current() const
{
    return m_controller && m_controller->isOpen() ? m_controller : nullptr;
}

void ResultWindowPresenter::open(const QString &title, const QString &modelName, const QString &requestId)
{
    m_requestId = requestId;
    // An answer parked for the replaced run can no longer match, so it is discarded.
    m_early.reset();
    const bool queued = m_opening.has_value();
    m_opening = Run{title, modelName, requestId};
    // When m_opening was already set, a timer is already pending, and it will read this newest
    // Run.
    if (!queued)
        QTimer::singleShot(0, this, &ResultWindowPresenter::openNow);
}

void ResultWindowPresenter::openNow()
{
    if (!m_opening)
        return;
    // Emptying m_opening lets the next open schedule a fresh timer and stops deliver from parking
    // answers.
    const auto [title, modelName, requestId] = *std::exchange(m_opening, std::nullopt);
    if (!m_controller) {
        m_controller = new AIResultWindowController(m_services, title, QString(), modelName, requestId);
        if (m_delegate)
            connect(m_controller, &AIResultWindowController::closed, m_delegate.data(), &AppDelegate::resultWindowClosed);
    } else {
        // One result window at a time: the earlier run's closes (and says so) first.
        m_controller->begin(title, QString(), modelName, requestId);
    }
    if (m_delegate)
        m_delegate->resultWindowOpened();
    m_controller->show();
    Q_EMIT resultWindowOpened(m_controller);
    if (m_early) {
        const PopupAnswer answer = *std::exchange(m_early, std::nullopt);
        m_controller->content()->showFirstAnswer(answer.text, answer.success);
    }
}

void ResultWindowPresenter::deliver(const PopupAnswer &answer)
{
    // An answer whose window was closed or replaced meanwhile reaches no window.
    if (answer.requestId != m_requestId)
        return;
    if (m_opening) {
        m_early = answer;
        return;
    }
    // Even the latest answer is dropped when the window has closed since it opened.
    if (!m_controller || !m_controller->isOpen() || m_controller->content()->requestId() != answer.requestId)
        return;
    m_controller->content()->showFirstAnswer(answer.text, answer.success);
}

} // namespace vantrel
