/*
 * Builds requests that carry a bearer token against one base address, and turns transport failures
 * into user-facing AppErrors. url() joins the base and the endpoint as text and checks the result
 * with the transport's address rules. make() builds on url(), so no request is ever made for an
 * address the transport would refuse. urlProblem() and addressError() explain a refused address,
 * and transportError() words a request that got no answer.
 */
#include "core/AuthorizedRequest.h"

namespace vantrel {

// The time-out is read from m_transport after it has been moved in: members are initialised in
// declaration order, and m_transport comes before m_timeout.
AuthorizedRequest::AuthorizedRequest(QString base, HttpTransport transport)
    : m_base(std::move(base)), m_transport(std::move(transport)), m_timeout(m_transport.requestTimeout())
{
}

// The encoded form keeps the percent-escapes, so joining it as text with the endpoint decodes
// nothing.
AuthorizedRequest::AuthorizedRequest(const QUrl &base, HttpTransport transport)
    : AuthorizedRequest(QString::fromUtf8(base.toEncoded()), std::move(transport))
{
}

AuthorizedRequest::AuthorizedRequest(const QUrl &base, HttpTransport transport, milliseconds timeout)
    : m_base(QString::fromUtf8(base.toEncoded())), m_transport(std::move(transport)), m_timeout(timeout)
{
}

std::optional<QUrl> AuthorizedRequest::url(const QString &endpoint) const
{
    const QUrl url(m_base + endpoint, QUrl::StrictMode);
    if (!Transport::isAcceptableUrl(url))
        return std::nullopt;
    return url;
}

TransportError AuthorizedRequest::urlProblem(const QString &endpoint) const
{
    return Transport::urlProblem(QUrl(m_base + endpoint, QUrl::StrictMode));
}

AppError AuthorizedRequest::addressError(TransportError problem)
{
    // None carries no transport words for the address, so the generic invalid-URL error is used
    // instead.
    if (problem == TransportError::None)
        return AppError::invalidURL();
    return transportError(problem);
}

std::optional<HttpRequest> AuthorizedRequest::make(const QByteArray &method, const QString &endpoint, const QString &token) const
{
    const auto address = url(endpoint);
    if (!address)
        return std::nullopt;
    HttpRequest request;
    request.method = method;
    request.url = *address;
    request.timeout = m_timeout;
    // An empty token sends no Authorization header at all, never a bare "Bearer ".
    if (!token.isEmpty())
        request.setHeader("Authorization", "Bearer " + token.toUtf8());
    return request;
}

AppError AuthorizedRequest::transportError(TransportError error)
{
    // Every result goes through this, so each one says no HTTP answer came and keeps the error,
    // which tells the caller whether the request may still have run.
    const auto failure = [error](const QString &text) {
        return AppError::network(text).withNoAnswer(error);
    };
    // A failure whose transport description already names what went wrong keeps that description;
    // only the others get the texts below.
    if (Transport::saysWhatFailed(error))
        return failure(Transport::description(error));
    switch (error) {
    case TransportError::NotConnected:
    case TransportError::ConnectionLost:
        return failure(QStringLiteral("No internet connection. Please check your network and try again."));
    case TransportError::TimedOut:
        return failure(QStringLiteral("Request timed out. Please try again."));
    case TransportError::CannotConnect:
    case TransportError::CannotFindHost:
        return failure(QStringLiteral("Cannot connect to server. Please try again later."));
    default:
        break;
    }
    // Any error that is neither listed above nor described by the transport ends with this general
    // sentence.
    return failure(QStringLiteral("Network error. Please check your connection and try again."));
}

} // namespace vantrel
