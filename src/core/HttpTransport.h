#pragma once

#include "core/Environment.h"
#include "core/TransportError.h"

#include <QByteArray>
#include <QPointer>
#include <QList>
#include <QMap>
#include <QPair>
#include <QUrl>

#include <QCoroTask>

#include <optional>

namespace vantrel {

namespace Transport {
// http(s) with a host, no "." or ".." path segment; plain http only for loopback hosts.
bool isAcceptableUrl(const QUrl &url);
// Why a URL is not sent: None, InvalidUrl or InsecureUrl.
TransportError urlProblem(const QUrl &url);
// The largest answer read, counted after decompression: many times the longest real one (a
// generated text, a page of 50 history records with long prompts runs to a few megabytes), far
// below what would exhaust memory. A longer answer fails with AnswerTooLarge.
inline constexpr qint64 maxAnswerBytes = 64 * 1024 * 1024;
}

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers{};
    QByteArray body{};
    milliseconds timeout = std::chrono::seconds{60};
    qint64 maxAnswerBytes = Transport::maxAnswerBytes;

    // Replaces an earlier header of the same name, compared without regard to case.
    HttpRequest &setHeader(const QByteArray &name, const QByteArray &value);
    QByteArray header(const QByteArray &name) const;
};

struct HttpResponse {
    std::optional<int> status;       // absent: no HTTP answer (see error)
    QByteArray body;
    QMap<QByteArray, QByteArray> headers; // names lower-cased
    TransportError error = TransportError::None;

    bool isHttp() const { return status.has_value(); }
    bool isSuccess() const { return status && *status >= 200 && *status <= 299; }
    QString errorDescription() const { return Transport::description(error); }
};

// The one place that puts a request on the wire. Every backend client builds on it, so the
// time-out, redirect, error-mapping, answer-size and reply-lifetime rules hold everywhere. A
// request other than GET and HEAD is put on the wire once: when its answer is lost the outcome
// is unknown, and any further attempt is the caller's, in a form the backend can recognise.
//
// Such a request must never be written on a connection in the moment its server closes it for
// having been idle too long (its keep-alive time): it is lost unread, and the client cannot tell
// that from a request the server read and acted on before the connection broke, so it could not
// safely send it again. So we close a connection ourselves once it has been idle for a second,
// shorter than any common server's keep-alive time (two seconds and up), and a write goes out
// either on a connection that carried another within the second or on a new one. The exchanges
// of one run follow each other at once and still share their connection; a run after a pause
// opens a new one. (A connection of its own for every write would cost a handshake on each.)
// Qt's expiry covers all connections a manager holds to a host at once, not each of them, so
// writes go out on WriteLanes, managers that carry one request at a time and so hold one
// connection each, for which the expiry is exact. Reads share the one manager for everything
// else: those that meet a closing connection Qt sends again by itself, which is safe for them.
//
// A value: the managers it sends on belong to the composition's environment, and a request sent
// after they are gone (a chain resumed while the environment is torn down) is cancelled, never
// sent elsewhere.
class HttpTransport
{
public:
    static constexpr int idleConnectionLifetimeSeconds = 1;

    HttpTransport() = default;
    HttpTransport(QNetworkAccessManager *network, WriteLanes *writeLanes, milliseconds requestTimeout);

    QCoro::Task<HttpResponse> send(HttpRequest request) const;
    // The time-out of the environment's requests, for clients that build their own.
    milliseconds requestTimeout() const { return m_requestTimeout; }

private:
    static QCoro::Task<HttpResponse> sendOn(QPointer<QNetworkAccessManager> network, QPointer<WriteLanes> writeLanes,
                                            HttpRequest request);

    QPointer<QNetworkAccessManager> m_network;
    QPointer<WriteLanes> m_writeLanes;
    milliseconds m_requestTimeout = std::chrono::seconds{60};
};

} // namespace vantrel
