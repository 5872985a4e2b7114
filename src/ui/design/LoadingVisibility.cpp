/*
 * Follows one request in a LoadingStateManager and reports two flags: whether the store lists the
 * request as active, and whether it is listed and its loading state is marked visible. Every
 * change signal of the store, and every new request id, recomputes both.
 */
#include "ui/design/LoadingVisibility.h"

#include "execution/LoadingStateManager.h"

namespace vantrel {

LoadingVisibility::LoadingVisibility(LoadingStateManager *manager, const QString &requestId, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
    , m_requestId(requestId)
{
    if (manager) {
        connect(manager, &LoadingStateManager::activeRequestsChanged, this, &LoadingVisibility::refresh);
        connect(manager, &LoadingStateManager::loadingStatesChanged, this, &LoadingVisibility::refresh);
    }
    refresh();
}

void LoadingVisibility::setRequestId(const QString &requestId)
{
    m_requestId = requestId;
    refresh();
}

bool LoadingVisibility::isLoading() const
{
    return m_manager && m_manager->activeRequests().contains(m_requestId);
}

void LoadingVisibility::refresh()
{
    const bool loading = isLoading();
    const auto state = m_manager ? m_manager->getLoadingState(m_requestId) : std::nullopt;
    // Visible needs both, so a listed request with no state or a hidden state counts as loading
    // only; each signal fires only when its flag changes.
    const bool visible = loading && state && state->isVisible;
    if (loading != m_loading) {
        m_loading = loading;
        Q_EMIT loadingChanged(loading);
    }
    if (visible != m_visible) {
        m_visible = visible;
        Q_EMIT visibleChanged(visible);
    }
}

} // namespace vantrel
