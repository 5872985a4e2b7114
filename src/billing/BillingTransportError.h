#pragma once

#include "core/Error.h"
#include "core/HttpTransport.h"

namespace vantrel {

// A request that got no HTTP answer, handed on as it is by the clients that do not turn
// transport failures into their own texts. Its description never holds the address.
class BillingTransportError : public Error
{
public:
    explicit BillingTransportError(TransportError code) : m_code(code) {}
    TransportError code() const { return m_code; }
    QString errorDescription() const override { return Transport::description(m_code); }

private:
    TransportError m_code;
};

} // namespace vantrel
