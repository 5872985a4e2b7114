#include "core/HttpTransport.h"

#include "core/Log.h"
#include "core/SignalWait.h"
#include "core/WriteLanes.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <coroutine>
#include <cstring>

namespace vantrel {

namespace Transport {

bool isAcceptableUrl(const QUrl &url)
{
    return urlProblem(url) == TransportError::None;
}

TransportError urlProblem(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return TransportError::InvalidUrl;
    // QUrl decodes "%2E" back to "." and the network stack then resolves dot segments, so an
    // id of "." or ".." would move a request to another endpoint: such a URL is never sent.
    const QStringList segments = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        const QString decoded = QUrl::fromPercentEncoding(segment.toLatin1());
        if (decoded == QLatin1String(".") || decoded == QLatin1String(".."))
            return TransportError::InvalidUrl;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return TransportError::None;
    if (scheme != QLatin1String("http"))
        return TransportError::InvalidUrl;
    const QString host = url.host();
    if (host == QLatin1String("localhost"))
        return TransportError::None;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback() ? TransportError::None : TransportError::InsecureUrl;
}

} // namespace Transport

namespace {

// How long a write without a time-out of its own waits for a free lane.
constexpr std::chrono::milliseconds defaultLaneWait = std::chrono::minutes(2);

TransportError classify(QNetworkReply::NetworkError error, bool timedOut)
{
    if (timedOut)
        return TransportError::TimedOut;
    switch (error) {
    case QNetworkReply::NoError:
        return TransportError::Other; // a reply without status and without error: not HTTP
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return TransportError::CannotConnect;
    case QNetworkReply::HostNotFoundError:
        return TransportError::CannotFindHost;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return TransportError::TimedOut;
    case QNetworkReply::OperationCanceledError:
        return TransportError::Cancelled;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ContentReSendError: // the connection closed after the request went out
        return TransportError::ConnectionLost;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return TransportError::NotConnected;
    case QNetworkReply::SslHandshakeFailedError:
        return TransportError::TlsFailed;
    default:
        return TransportError::Other;
    }
}

// Whether a reply that has a status was read whole. Qt also sets an error for every 4xx and 5xx
// status, and those answers are complete (as far as their status goes). Beside any other status,
// an error means the body broke off or would not decompress ("unknown content").
bool isWholeAnswer(int status, QNetworkReply::NetworkError error)
{
    if (error == QNetworkReply::NoError)
        return true;
    if (status < 400)
        return false;
    switch (error) {
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentReSendError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return true;
    default:
        return false;
    }
}

// The body of a request that changes state on the server. Qt sends a request again by itself
// when its connection closes before any answer byte, POSTs included, and the backend may
// already have acted on the first copy. Qt rewinds the body before every such re-send; this
// body refuses to rewind, so the reply ends with ContentReSendError instead and the request
// reaches the wire once.
class OneShotBody : public QIODevice
{
public:
    explicit OneShotBody(QByteArray data, QObject *parent)
        : QIODevice(parent), m_data(std::move(data))
    {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_data.size(); }
    bool reset() override { return false; }
    bool seek(qint64 position) override { return position == pos() && QIODevice::seek(position); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = std::min(maxSize, qint64(m_data.size()) - m_read);
        if (count <= 0)
            return 0;
        std::memcpy(data, m_data.constData() + m_read, size_t(count));
        m_read += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_read = 0;
};

// Resumes its coroutine when the reply finishes or when it is destroyed unfinished (its
// access manager went away with the environment). A reply that vanishes must still end the
// wait: otherwise the coroutine and everything awaiting it are never resumed nor freed.
struct ReplyWait {
    QNetworkReply *reply;
    QMetaObject::Connection finished;
    QMetaObject::Connection destroyed;
};

// Holds a plain pointer to the wait, a named local of the coroutine: g++ 12 can destroy a
// temporary awaiter of a co_await twice, which must not touch anything it owns.
struct ReplyEnd {
    ReplyWait *wait;

    bool await_ready() const noexcept { return wait->reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> awaiting)
    {
        ReplyWait *w = wait;
        const auto resume = [w, awaiting] {
            QObject::disconnect(w->finished);
            QObject::disconnect(w->destroyed);
            awaiting.resume();
        };
        w->finished = QObject::connect(w->reply, &QNetworkReply::finished, resume);
        w->destroyed = QObject::connect(w->reply, &QObject::destroyed, resume);
    }
    void await_resume() const noexcept {}
};

} // namespace

HttpRequest &HttpRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            h = {name, value};
            return *this;
        }
    }
    headers.append({name, value});
    return *this;
}

QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

HttpTransport::HttpTransport(QNetworkAccessManager *network, WriteLanes *writeLanes, milliseconds requestTimeout)
    : m_network(network), m_writeLanes(writeLanes), m_requestTimeout(requestTimeout)
{
}

QCoro::Task<HttpResponse> HttpTransport::send(HttpRequest request) const
{
    // The coroutine holds copies: the transport value may be gone before the answer arrives.
    return sendOn(m_network, m_writeLanes, std::move(request));
}

QCoro::Task<HttpResponse> HttpTransport::sendOn(QPointer<QNetworkAccessManager> network, QPointer<WriteLanes> writeLanes,
                                                HttpRequest request)
{
    HttpResponse response;
    if (const TransportError problem = Transport::urlProblem(request.url); problem != TransportError::None) {
        response.error = problem;
        co_return response;
    }

    QNetworkRequest nreq(request.url);
    for (const auto &h : request.headers)
        nreq.setRawHeader(h.first, h.second);
    nreq.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // See the class comment: an idle connection is closed by us before any server would.
    nreq.setAttribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute,
                      HttpTransport::idleConnectionLifetimeSeconds);

    // A chain resumed while its environment is torn down (by the end of a reply it awaited)
    // may try another request: there is no network to send it on, and never another one.
    const bool isRead = (request.method == "GET" && request.body.isEmpty()) || request.method == "HEAD";
    if (!network || (!isRead && !writeLanes)) {
        qCWarning(Log::network(), "A request was not sent: the environment is gone");
        response.error = TransportError::Cancelled;
        co_return response;
    }
    QNetworkAccessManager *nam = network.data();
    // A write goes on a lane of its own (see the class comment), held until its reply is done.
    const QPointer<WriteLanes> lanes = isRead ? nullptr : writeLanes;
    WriteLanes::Held held(lanes);
    if (!isRead) {
        held.lane = lanes->take();
        // While every lane is busy the write waits, at most its own time-out: a bound that holds
        // even if the writes ahead never end (each of them has a time-out of its own as well).
        // Past it the write was never sent and is reported as timed out.
        const QDeadlineTimer deadline(request.timeout.count() > 0 ? request.timeout : defaultLaneWait);
        while (!held.lane) {
            const auto left = std::chrono::milliseconds(deadline.remainingTime());
            bool freed = false;
            if (left.count() > 0)
                freed = co_await waitForSignal(lanes.data(), &WriteLanes::laneFreed, left);
            if (!lanes) {   // the environment went away meanwhile
                response.error = TransportError::Cancelled;
                co_return response;
            }
            if (!freed && deadline.hasExpired()) {
                response.error = TransportError::TimedOut;
                co_return response;
            }
            held.lane = lanes->take();
        }
    }
    QNetworkReply *reply = nullptr;
    if (request.method == "HEAD") {
        reply = nam->head(nreq);
    } else if (isRead) {
        reply = nam->get(nreq);
    } else {
        // Everything else may change state: sent once, a lost answer is a failure whose outcome
        // is unknown. An empty body still goes as a body (Content-Length: 0), or Qt would resend.
        auto *body = new OneShotBody(request.body, nullptr);
        reply = held.lane->sendCustomRequest(nreq, request.method, body);
        body->setParent(reply);
    }

    // Our own timer, so a time-out is told apart from any other abort.
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, reply, [&timedOut, reply] {
        timedOut = true;
        reply->abort();
    });
    if (request.timeout.count() > 0)
        timer.start(request.timeout);

    // The body is taken as it arrives (decompressed), so an answer that outgrows the limit is
    // stopped there instead of being held whole; a length announced beyond it stops it at once.
    QByteArray body;
    bool tooLarge = false;
    const qint64 limit = request.maxAnswerBytes;
    const auto overLimit = [&tooLarge, reply] {
        tooLarge = true;
        reply->abort();
    };
    // The timer, a local, is the context: nothing of this frame is touched once it is gone.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &timer, [reply, limit, overLimit] {
        bool known = false;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && announced > limit)
            overLimit();
    });
    QObject::connect(reply, &QIODevice::readyRead, &timer, [reply, limit, overLimit, &body, &tooLarge] {
        if (tooLarge)
            return;
        // Only what is there: read(n) sets aside n bytes before it reads.
        body += reply->read(std::min(reply->bytesAvailable(), limit + 1 - body.size()));
        if (body.size() > limit)
            overLimit();
    });

    QPointer<QNetworkReply> guard(reply);
    ReplyWait wait{reply, {}, {}};
    co_await ReplyEnd{&wait};
    timer.stop();
    // Freed after the reply, its child.
    if (!guard) {
        response.error = TransportError::Cancelled;
        co_return response;
    }
    QObject::disconnect(reply, nullptr, &timer, nullptr);

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The statuses that send a request to another address (300 and 304 do not).
    const int code = status.isValid() ? status.toInt() : 0;
    const bool redirect = code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
    if (tooLarge) {
        response.error = TransportError::AnswerTooLarge;
    } else if (redirect && !timedOut && request.method != "HEAD") {
        // Redirects are never followed: a write must not reach another address unseen, and a
        // read's answer is not there (its body, a page about the move, is not what was asked
        // for). Either way the caller is told why in the same words. A HEAD is a probe whose
        // status is the answer. (Qt ends a 307 or 308 to a request with a body with an error of
        // its own, not a damaged answer.)
        response.error = TransportError::Redirected;
    } else if (status.isValid() && !timedOut && isWholeAnswer(status.toInt(), reply->error())) {
        response.status = status.toInt();
        body += reply->readAll();
        if (body.size() > limit) {
            response.status.reset();
            response.error = TransportError::AnswerTooLarge;
        } else {
            response.body = std::move(body);
            for (const auto &pair : reply->rawHeaderPairs())
                response.headers.insert(pair.first.toLower(), pair.second);
        }
    } else if (status.isValid() && !timedOut) {
        // The status came, the whole body did not: the server acted, its answer cannot be read.
        response.error = TransportError::DamagedAnswer;
    } else {
        response.error = classify(reply->error(), timedOut);
    }
    reply->deleteLater();
    co_return response;
}

} // namespace vantrel
