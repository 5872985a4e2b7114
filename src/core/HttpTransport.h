#pragma once

#include "core/Environment.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QUrl>

#include <QCoroTask>

#include <optional>

namespace vantrel {

// Why a request got no HTTP answer.
enum class TransportError {
    None,
    InvalidUrl,      // not sent: malformed, or plain http to a host that is not loopback
    NotConnected,
    ConnectionLost,  // also a connection the server dropped: the server may have acted on the request
    TimedOut,
    CannotFindHost,
    CannotConnect,
    Cancelled,
    Other,
};

namespace Transport {
// The platform-style description of a transport failure. Never contains the URL.
QString description(TransportError error);
// The four fixed texts users see for transport failures: "No internet connection",
// "Request timed out", "Cannot connect to server", else the description.
QString userText(TransportError error);
// Whether a request that failed this way may still have reached the server and been carried
// out (its answer was lost), as opposed to one that surely never left.
bool mayHaveArrived(TransportError error);
// http(s) with a host, no "." or ".." path segment; plain http only for loopback hosts.
bool isAcceptableUrl(const QUrl &url);
}

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    milliseconds timeout = 60s;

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
// time-out, redirect, error-mapping and reply-lifetime rules hold everywhere. A request other
// than GET and HEAD is put on the wire once: when its answer is lost the outcome is unknown,
// and any further attempt is the caller's, in a form the backend can recognise.
class HttpTransport
{
public:
    static QCoro::Task<HttpResponse> send(HttpRequest request);
};

} // namespace vantrel
