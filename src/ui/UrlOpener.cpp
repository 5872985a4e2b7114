#include "ui/UrlOpener.h"

#include "core/HttpTransport.h"
#include "core/Log.h"
#include "platform/QtAccessibilitySwitch.h"

namespace vantrel {

bool UrlOpener::isAllowed(const QUrl &url)
{
    return Transport::isAcceptableUrl(url);
}

bool UrlOpener::open(const QUrl &url)
{
    if (!isAllowed(url)) {
        // The address itself stays out of the log: a query may carry a key.
        qCWarning(Log::ui(), "Refused to open an address with scheme %s", qUtf8Printable(Log::priv(url.scheme())));
        return false;
    }
    return platform::QtAccessibilitySwitch::openUrl(url);
}

} // namespace vantrel
