#pragma once

#include "core/Error.h"
#include "core/HttpTransport.h"
#include "core/Json.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <optional>
#include <typeinfo>

namespace vantrel {

class AuthContext;
class FirebaseAuthManager;
class KeychainManager;
class NetworkMonitor;
class SessionRecovery;

// The generic client's failures.
class APIError : public Error
{
public:
    enum class Kind { HttpError, ServerError, EncodingError, DecodingError, NetworkError, InvalidResponse };

    static APIError httpError(int status);
    static APIError serverError(const QString &message);
    static APIError encodingError(const QString &underlying);
    static APIError decodingError(const QString &underlying);
    static APIError networkError(const QString &underlying);
    static APIError invalidResponse();

    Kind kind() const { return m_kind; }
    int status() const { return m_status; }         // HttpError only
    QString message() const { return m_message; }   // the payload text
    QString errorDescription() const override;

private:
    APIError(Kind kind, int status, QString message) : m_kind(kind), m_status(status), m_message(std::move(message)) {}
    Kind m_kind;
    int m_status = 0;
    QString m_message;
};

// The backend's error body. Its parts are read when they are text (the message also from the
// nested form {"error": {"message": …}}), and left out otherwise.
struct ErrorResponse {
    std::optional<QString> error;
    std::optional<QString> message;
    std::optional<QString> requestId;
    static ErrorResponse fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
};

struct EmptyRequest {
    QJsonObject toJson() const { return {}; }
    static EmptyRequest fromJson(const QJsonObject &) { return {}; }
};

struct EmptyResponse {
    QJsonObject toJson() const { return {}; }
    static EmptyResponse fromJson(const QJsonObject &) { return {}; }
};

// Generic JSON requests against the backend with the user's bearer token.
//
// Records used here provide `static T fromJson(const QJsonObject &)` (throwing
// JsonDecodeError) and, as request bodies, `QJsonObject toJson() const`. Paths are appended
// to the base URL unchanged: dynamic segments go through pathSegment().
class APIClient : public QObject
{
    Q_OBJECT
public:
    APIClient(HttpTransport transport, QUrl baseUrl, QString applicationVersion, NetworkMonitor *network, KeychainManager *keychain,
              QObject *parent = nullptr);

    // The session whose token the requests carry and which recovers after a 401. Given once,
    // after the session manager is made: the session manager signs in through this client, so
    // neither can take the other in its constructor. Without it, requests go out without a token
    // and a 401 is not recovered.
    void attachSession(FirebaseAuthManager *manager, AuthContext *state, SessionRecovery *recovery);

    template<typename Response>
    QCoro::Task<Response> get(const QString &path);
    template<typename Response, typename Body>
    QCoro::Task<Response> post(const QString &path, const Body &body);
    template<typename Response, typename Body>
    QCoro::Task<Response> put(const QString &path, const Body &body);
    template<typename Response>
    QCoro::Task<Response> del(const QString &path);

    // How a call treats a 401 answer. Calls that present credentials (sign-in, sign-up,
    // password reset, account link) must not recover: a refused password is not an expired
    // session, and recovering could adopt the previously stored user and send the password
    // twice. Without recovery a 401 fails as httpError(401).
    struct Options {
        bool recoverOn401 = true;
    };
    template<typename Response, typename Body>
    QCoro::Task<Response> post(const QString &path, const Body &body, Options options);

    enum class Method { Get, Post, Put, Delete };

private:
    template<typename Body>
    static QByteArray encodeBody(const Body &body);
    template<typename Response>
    Response decodeAnswer(Method method, const QString &path, const HttpResponse &answer) const;

    // Sends the request (with the one recovery and re-send after a 401) and returns a success
    // answer; throws APIError or TransportFailure.
    QCoro::Task<HttpResponse> send(Method method, QString path, std::optional<QByteArray> body, Options options);
    QCoro::Task<HttpResponse> sendOnce(Method method, const QString &path, const std::optional<QByteArray> &body);
    QCoro::Task<std::optional<QString>> bearerToken(Method method);
    static bool isEmptyAnswer(const QByteArray &body);
    static bool isAnyJson(const QByteArray &body);
    void printDecodingDiagnostics(Method method, const QString &path, const QByteArray &body, const QString &typeName,
                                  const QString &error) const;
    void printDecoded(Method method, const QString &path) const;
    static QString typeName(const std::type_info &type);

    const HttpTransport m_transport;
    QUrl m_baseUrl;
    const QString m_applicationVersion;
    QPointer<NetworkMonitor> m_network;
    QPointer<KeychainManager> m_keychain;
    QPointer<FirebaseAuthManager> m_manager;
    QPointer<AuthContext> m_state;
    SessionRecovery *m_recovery = nullptr;
};

// ---- templates ----

template<typename Body>
QByteArray APIClient::encodeBody(const Body &body)
{
    try {
        return Json::serialize(body.toJson());
    } catch (const std::exception &e) {
        throw APIError::encodingError(QString::fromUtf8(e.what()));
    }
}

template<typename Response>
Response APIClient::decodeAnswer(Method method, const QString &path, const HttpResponse &answer) const
{
    const QByteArray &body = answer.body;
    // A record that can stand for "no content" takes an empty 204 answer; any other empty
    // answer still fails to decode.
    if constexpr (requires { Response::noContent(); }) {
        if (answer.status == 204 && isEmptyAnswer(body)) {
            printDecoded(method, path);
            return Response::noContent();
        }
    }
    if constexpr (std::is_same_v<Response, EmptyResponse>) {
        // Nothing to read: an empty 2xx answer (204) is success, any JSON text is accepted.
        if (isEmptyAnswer(body) || isAnyJson(body)) {
            printDecoded(method, path);
            return EmptyResponse{};
        }
    }
    try {
        Response value = Response::fromJson(Json::parseObject(body));
        printDecoded(method, path);
        return value;
    } catch (const JsonDecodeError &e) {
        printDecodingDiagnostics(method, path, body, typeName(typeid(Response)), e.message());
        throw APIError::decodingError(e.userText());
    }
}

template<typename Response>
QCoro::Task<Response> APIClient::get(const QString &path)
{
    const QString p = path;
    const HttpResponse answer = co_await send(Method::Get, p, std::nullopt, Options{});
    co_return decodeAnswer<Response>(Method::Get, p, answer);
}

template<typename Response, typename Body>
QCoro::Task<Response> APIClient::post(const QString &path, const Body &body)
{
    return post<Response>(path, body, Options{});
}

template<typename Response, typename Body>
QCoro::Task<Response> APIClient::post(const QString &path, const Body &body, Options options)
{
    const QString p = path;
    const QByteArray bytes = encodeBody(body);
    const HttpResponse answer = co_await send(Method::Post, p, bytes, options);
    co_return decodeAnswer<Response>(Method::Post, p, answer);
}

template<typename Response, typename Body>
QCoro::Task<Response> APIClient::put(const QString &path, const Body &body)
{
    const QString p = path;
    const QByteArray bytes = encodeBody(body);
    const HttpResponse answer = co_await send(Method::Put, p, bytes, Options{});
    co_return decodeAnswer<Response>(Method::Put, p, answer);
}

template<typename Response>
QCoro::Task<Response> APIClient::del(const QString &path)
{
    const QString p = path;
    const HttpResponse answer = co_await send(Method::Delete, p, std::nullopt, Options{});
    co_return decodeAnswer<Response>(Method::Delete, p, answer);
}

} // namespace vantrel
