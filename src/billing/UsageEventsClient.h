#pragma once

#include "billing/RequestSupport.h"
#include "core/Result.h"

#include "core/AuthorizedRequest.h"
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace vantrel {

class FirebaseAuthManager;

// Reads the account's usage log page by page and can post one debit event. One attempt per
// call: no token refresh, no retry; a 401 is an ordinary HTTP error. A missing session or
// token is an AppError::authenticationFailed, a request that got no answer an AppError::network
// in the words every client uses for it (AuthorizedRequest::transportError), every other failure
// an AppError::backendError. A posted event the server refuses ("success": false) is a failure.
class UsageEventsClient : public QObject, private RequestSupport::TypedRequests<UsageEventsClient>
{
    Q_OBJECT
public:
    struct UsageEvent {
        QString id;
        QString event_type;
        std::optional<QString> shortcut_id;
        std::optional<QString> model;
        std::optional<qint64> tokens_used;
        std::optional<double> cost;
        QString status;
        QString created_at; // the backend's text, never parsed

        static UsageEvent fromJson(const QJsonObject &object);
        QJsonObject toJson() const;
        bool operator==(const UsageEvent &) const = default;
    };

    struct UsageEventsResponse {
        QList<UsageEvent> events;
        qint64 total = 0;
        bool has_more = false;

        static UsageEventsResponse fromJson(const QJsonObject &object);
        QJsonObject toJson() const;
        bool operator==(const UsageEventsResponse &) const = default;
    };

    struct UsageEventRequest {
        QString sid;
        QString model_id;
        QString request_id;
        qint64 tokens_in = 0;
        qint64 tokens_out = 0;
        double debited_credits = 0;
        QString status = QStringLiteral("debited");

        static UsageEventRequest fromJson(const QJsonObject &object);
        // Throws JsonEncodeError for a cost JSON cannot carry.
        QJsonObject toJson() const;
        bool operator==(const UsageEventRequest &) const = default;
    };

    struct UsageEventResponse {
        bool success = false;
        QString eventId;
        QString message;

        static UsageEventResponse fromJson(const QJsonObject &object);
        QJsonObject toJson() const;
        bool operator==(const UsageEventResponse &) const = default;
    };

    // On the given backend base URL.
    UsageEventsClient(HttpTransport transport, QString baseURL, FirebaseAuthManager *session);

    // Called on the main thread; return at once. Without a signed-in user the completion runs
    // before the call returns; otherwise later, on the main thread.
    void logUsageEvent(const QString &shortcutId, const QString &model, const QString &requestId, qint64 tokensIn,
                       qint64 tokensOut, double cost, Completion<UsageEventResponse> completion);
    void getUsageEvents(qint64 limit, qint64 offset, Completion<UsageEventsResponse> completion);

private:
    friend class RequestSupport::TypedRequests<UsageEventsClient>;
    using BodyEncoder = RequestSupport::BodyEncoder;
    using Decoder = RequestSupport::Decoder;
    using Failure = RequestSupport::Failure;

    void start(const QString &endpoint, const QByteArray &method, std::optional<BodyEncoder> body, Decoder decode,
               Failure fail);
    static QCoro::Task<void> run(AuthorizedRequest requests, QString endpoint, QByteArray method, std::optional<BodyEncoder> body,
                                 QPointer<UsageEventsClient> client, Decoder decode, Failure fail);

    const HttpTransport m_transport;
    const QString m_baseURL;
    QPointer<FirebaseAuthManager> m_session;
};

} // namespace vantrel
