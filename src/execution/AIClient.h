#pragma once

#include "core/Error.h"
#include "core/HttpTransport.h"
#include "core/Result.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace vantrel {

// Sends one prompt to the backend's generation endpoint with the signed-in user's token.
// It meters nothing and never restores a session or repeats a request.
class FirebaseAuthManager;
class NetworkMonitor;

class AIClient
{
public:
    struct GenerateRequest {
        QString prompt;
        QString model;
        std::optional<qint64> maxTokens;
        std::optional<double> temperature;

        static GenerateRequest fromJson(const QJsonObject &object); // throws JsonDecodeError
        QJsonObject toJson() const;                                 // throws JsonEncodeError
    };

    struct GenerateResponse {
        QString text;
        std::optional<QString> model;
        std::optional<QString> requestId;

        // "text", else "content"; throws DecodingError when neither is a string.
        static GenerateResponse fromJson(const QJsonObject &object);
    };

    struct UsageInfo {
        std::optional<qint64> prompt;
        std::optional<qint64> completion;
        std::optional<qint64> total;
        std::optional<bool> estimated;
        static UsageInfo fromJson(const QJsonObject &object);
        QJsonObject toJson() const;
    };

    struct AIUsage {
        qint64 promptTokens = 0;
        qint64 completionTokens = 0;
        qint64 totalTokens = 0;
        static AIUsage fromJson(const QJsonObject &object);
        QJsonObject toJson() const;
    };

    struct AIResponse {
        QString content;
        QString model;
        AIUsage usage;
        static AIResponse fromJson(const QJsonObject &object);
        QJsonObject toJson() const;
    };

    // An answer body that does not have the form the client reads.
    class DecodingError : public Error
    {
    public:
        explicit DecodingError(QString description) : m_description(std::move(description)) {}
        QString errorDescription() const override { return m_description; }

    private:
        QString m_description;
    };

    // The session gives the token; the network monitor tells a missing session from no connection.
    AIClient(HttpTransport transport, QUrl baseUrl, QString applicationVersion, FirebaseAuthManager *session, NetworkMonitor *network);

    QUrl baseURL() const { return m_baseUrl; }

    // Completion forms: the completion is called exactly once, on the calling thread, and
    // after the call has returned whenever a request is sent.
    void generate(const QString &prompt, const QString &model, std::optional<qint64> maxTokens,
                  std::optional<double> temperature, Completion<GenerateResponse> completion);
    void generate(const QString &prompt, Completion<GenerateResponse> completion);

    // The awaitable form; throws what the completion form would report.
    QCoro::Task<GenerateResponse> generateAsync(QString prompt, QString model, std::optional<qint64> maxTokens,
                                                std::optional<double> temperature);

private:
    QCoro::Task<GenerateResponse> makeAuthenticatedRequest(QString endpoint, QByteArray method, GenerateRequest body);

    const HttpTransport m_transport;
    QUrl m_baseUrl;
    const QString m_applicationVersion;
    QPointer<FirebaseAuthManager> m_session;
    QPointer<NetworkMonitor> m_network;
};

} // namespace vantrel
