#pragma once

#include "core/AppError.h"
#include "core/HttpTransport.h"
#include "core/Json.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <QCoroTask>

namespace vantrel {

// A self-contained JSON client with retries: every failure arrives as an AppError. It adds
// no bearer token of its own; callers pass any further headers. The backend clients do not use
// it: they go through HttpTransport.
class NetworkClient
{
public:
    using Headers = QMap<QByteArray, QByteArray>;

    struct Settings {
        QString applicationVersion;
        milliseconds retryDelay = std::chrono::seconds{2};   // between one attempt and the next
    };
    NetworkClient(HttpTransport transport, QString baseURL, Settings settings);

    QString baseURL() const { return m_baseURL; }

    template<typename Response>
    QCoro::Task<Response> get(const QString &path, Headers headers = {}, int retryCount = 0)
    {
        co_return decode<Response>(co_await performRequest("GET", path, std::nullopt, headers, retryCount));
    }
    template<typename Response, typename Body>
    QCoro::Task<Response> post(const QString &path, const Body &body, Headers headers = {}, int retryCount = 0)
    {
        co_return decode<Response>(co_await performRequest("POST", path, Json::serialize(body.toJson()), headers, retryCount));
    }
    template<typename Response, typename Body>
    QCoro::Task<Response> put(const QString &path, const Body &body, Headers headers = {}, int retryCount = 0)
    {
        co_return decode<Response>(co_await performRequest("PUT", path, Json::serialize(body.toJson()), headers, retryCount));
    }
    template<typename Response>
    QCoro::Task<Response> del(const QString &path, Headers headers = {}, int retryCount = 0)
    {
        co_return decode<Response>(co_await performRequest("DELETE", path, std::nullopt, headers, retryCount));
    }

    // The outcome of a status: nullopt for 2xx, else the error it maps to.
    static std::optional<AppError> handleHTTPStatus(int status);

private:
    struct Answer {
        int status = 0;
        QByteArray body;
    };

    QCoro::Task<Answer> performRequest(QByteArray method, QString path, std::optional<QByteArray> body, Headers headers,
                                       int retryCount);

    template<typename Response>
    static Response decode(const Answer &answer)
    {
        try {
            // A 204 carries nothing: read it as an empty object.
            if (answer.status == 204 && answer.body.trimmed().isEmpty())
                return Response::fromJson(QJsonObject());
            return Response::fromJson(Json::parseObject(answer.body));
        } catch (const JsonDecodeError &) {
            throw AppError::invalidResponse();
        }
    }

    HttpTransport m_transport;
    Settings m_settings;
    QString m_baseURL;
};

} // namespace vantrel
