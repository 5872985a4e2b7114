#pragma once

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
    Redirected,      // a write answered with a redirect, which is never followed: not taken there
    Cancelled,
    Other,
};

} // namespace vantrel
