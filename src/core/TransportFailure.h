#pragma once

#include "core/Error.h"
#include "core/HttpTransport.h"

namespace vantrel {

// A request that got no HTTP answer, passed to the caller as the transport reported it.
// Its description is the platform-style text (never the URL).
class TransportFailure : public Error
{
public:
    explicit TransportFailure(TransportError error) : m_error(error) {}
    TransportError error() const { return m_error; }
    // The fixed texts users see ("No internet connection", "Request timed out", …).
    QString userText() const { return Transport::userText(m_error); }
    QString errorDescription() const override { return Transport::description(m_error); }

private:
    TransportError m_error;
};

} // namespace vantrel
