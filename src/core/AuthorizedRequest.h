#pragma once

#include "core/AppError.h"
#include "core/Environment.h"
#include "core/HttpTransport.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace vantrel {

// How every client builds a request that carries the user's bearer token, so the address
// rules, the header and the time-out are the same everywhere. What an answer means (a 401,
// the texts of a failure) stays with each client.
//
class AuthorizedRequest
{
public:
    // Requests to base, sent on the transport with its request time-out, or with the one given.
    AuthorizedRequest(QString base, HttpTransport transport);
    AuthorizedRequest(const QUrl &base, HttpTransport transport);
    AuthorizedRequest(const QUrl &base, HttpTransport transport, milliseconds timeout);

    const HttpTransport &transport() const { return m_transport; }

    // The base and the endpoint joined as text; nothing when that is not an address a request
    // may go to (malformed; plain http to a host that is not loopback; a "." or ".." segment).
    // The endpoint's dynamic segments went through pathSegment(), its query (if any) through
    // literalQuery().
    std::optional<QUrl> url(const QString &endpoint) const;
    // Why url() gives nothing: InvalidUrl or InsecureUrl; None when the address may be asked.
    TransportError urlProblem(const QString &endpoint) const;

    // A request to the endpoint with the bearer token (no Authorization header when the token
    // is empty) and the time-out; nothing when the address is unusable.
    std::optional<HttpRequest> make(const QByteArray &method, const QString &endpoint, const QString &token) const;

    // The texts users see when a request got no HTTP answer; the error says it got none, and
    // whether the request may have been carried out all the same.
    static AppError transportError(TransportError error);
    // The error of an address a request may not go to (see urlProblem()), for the clients whose
    // failures are AppErrors: the same words as the transport's for that address.
    static AppError addressError(TransportError problem);

private:
    QString m_base;
    HttpTransport m_transport;
    milliseconds m_timeout;
};

} // namespace vantrel
