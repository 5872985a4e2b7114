#include "core/WriteLanes.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>

#include <algorithm>

namespace vantrel {

WriteLanes::WriteLanes(QNetworkAccessManager *reads)
    : QObject(reads), m_reads(reads)
{
}

QNetworkAccessManager *WriteLanes::take()
{
    if (!m_free.empty()) {
        QNetworkAccessManager *lane = m_free.back();
        m_free.pop_back();
        return lane;
    }
    if (m_made >= maxLanes)
        return nullptr;
    auto *lane = new QNetworkAccessManager(this);
    lane->setRedirectPolicy(m_reads->redirectPolicy());
    lane->setProxy(m_reads->proxy());
    ++m_made;
    return lane;
}

void WriteLanes::release(QNetworkAccessManager *lane)
{
    if (!lane || lane->parent() != this || std::find(m_free.begin(), m_free.end(), lane) != m_free.end())
        return;
    m_free.push_back(lane);
    Q_EMIT laneFreed();
}

} // namespace vantrel
