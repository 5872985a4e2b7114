#pragma once

#include <QString>

namespace vantrel {

// Why a request got no HTTP answer.
enum class TransportError {
    None,
    InvalidUrl,      // not sent: malformed
    InsecureUrl,     // not sent: plain http to a host that is not loopback
    NotConnected,
    ConnectionLost,  // also a connection the server dropped: the server may have acted on the request
    TimedOut,
    CannotFindHost,
    CannotConnect,
    TlsFailed,       // no secure connection (handshake or certificate): the request was never sent
    AnswerTooLarge,  // the answer outgrew HttpRequest::maxAnswerBytes and was cut off
    DamagedAnswer,   // the answer began (a status arrived) but its body broke off or was corrupt
    Redirected,      // answered with a redirect, which is never followed (a HEAD probe sees its status instead)
    Cancelled,
    Other,
};

// The one place that puts a transport outcome into words, and says what it meant.
namespace Transport {
// The platform-style description of a transport failure. Never contains the URL.
QString description(TransportError error);
// What happened, as a clause to go inside a sentence of the caller's ("Settlement failed: the
// server answered with a redirect, so …"): lower case, no full stop, no advice.
QString clause(TransportError error);
// The four fixed texts users see for transport failures: "No internet connection",
// "Request timed out", "Cannot connect to server", else the description.
QString userText(TransportError error);
// Whether the description says what failed in a way that advice about the connection does not
// fit (an address refused, no secure connection, a redirect, an answer too large or damaged):
// a caller shows it rather than its own words for a connection problem.
bool saysWhatFailed(TransportError error);
// Whether a request that failed this way may still have reached the server and been carried
// out (its answer was lost), as opposed to one that surely never left.
bool mayHaveArrived(TransportError error);
}

} // namespace vantrel
