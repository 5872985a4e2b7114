#pragma once

#include <QUrl>

namespace vantrel {

// Opens web pages in the user's browser. Only https addresses open (and plain http to this
// machine, for the stand-in backend); anything else — file:, javascript:, custom schemes, http
// to another host — is refused, since addresses can come from the backend.
class UrlOpener
{
public:
    static bool isAllowed(const QUrl &url);
    // True when the desktop took the address.
    static bool open(const QUrl &url);
};

} // namespace vantrel
