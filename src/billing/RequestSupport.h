#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace vantrel {

// Helpers the usage and billing clients share.
namespace RequestSupport {
// The base URL and the endpoint joined as text, when that forms an address we may send to.
std::optional<QUrl> requestUrl(const QString &baseURL, const QString &endpoint);
// Runs the call on a later turn of the context's event loop, never inline.
void post(QObject *context, std::function<void()> call);
}

} // namespace vantrel
