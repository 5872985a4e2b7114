#pragma once

#include "core/Error.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace vantrel {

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

// The backend's error body.
struct ErrorResponse {
    QString error;
    QString message;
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
    APIClient();
    static APIClient *shared();

    template<typename Response>
    QCoro::Task<Response> get(const QString &path);
    template<typename Response, typename Body>
    QCoro::Task<Response> post(const QString &path, const Body &body);
    template<typename Response, typename Body>
    QCoro::Task<Response> put(const QString &path, const Body &body);
    template<typename Response>
    QCoro::Task<Response> del(const QString &path);

    // (Implementation section: completed by the accounts work.)
};

} // namespace vantrel
