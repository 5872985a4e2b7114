#include "billing/RequestSupport.h"

#include "core/HttpTransport.h"

#include <QMetaObject>

namespace vantrel::RequestSupport {

std::optional<QUrl> requestUrl(const QString &baseURL, const QString &endpoint)
{
    const QUrl url(baseURL + endpoint, QUrl::StrictMode);
    if (!Transport::isAcceptableUrl(url))
        return std::nullopt;
    return url;
}

void post(QObject *context, std::function<void()> call)
{
    QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
}

} // namespace vantrel::RequestSupport
