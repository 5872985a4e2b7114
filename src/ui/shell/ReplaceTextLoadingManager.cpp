/*
 * Tracks one active request id and a visible flag, and delays showing behind a single-shot timer
 * that only the latest showLoading() owns.
 */
#include "ui/shell/ReplaceTextLoadingManager.h"


namespace vantrel {

ReplaceTextLoadingManager::ReplaceTextLoadingManager(std::chrono::milliseconds showDelay)
    : m_showDelay(showDelay)
{
}


void ReplaceTextLoadingManager::showLoading(const QString &requestId)
{
    setActiveRequestId(requestId);
    // Deleting the pending timer cancels an earlier request's reveal. Once that timer has deleted
    // itself, the QPointer is null and the delete does nothing.
    delete m_showTimer;
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, timer, requestId] {
        timer->deleteLater();
        // A timer that fires after another request has become active does not show the capsule.
        if (m_activeRequestId == requestId)
            setVisible(true);
    });
    m_showTimer = timer;
    timer->start(m_showDelay);
}

void ReplaceTextLoadingManager::hideLoading()
{
    delete m_showTimer;
    setVisible(false);
    // The capsule is hidden before the id is cleared, so observers never see a visible capsule
    // without a request.
    setActiveRequestId(std::nullopt);
}

void ReplaceTextLoadingManager::setVisible(bool visible)
{
    // Signals are emitted only on real changes, so repeated calls stay silent.
    if (visible == m_visible)
        return;
    m_visible = visible;
    Q_EMIT isVisibleChanged(visible);
}

void ReplaceTextLoadingManager::setActiveRequestId(std::optional<QString> id)
{
    if (id == m_activeRequestId)
        return;
    m_activeRequestId = std::move(id);
    Q_EMIT activeRequestIdChanged();
}

} // namespace vantrel
