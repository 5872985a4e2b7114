#pragma once

#include "core/Result.h"

#include "core/AuthorizedRequest.h"
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace vantrel {

// Reads the signed-in user's usage analytics and hands out the two run counters exactly as
// the backend counts them (the backend alone decides what "today" is). One attempt per call:
// no token refresh, no retry; a 401 is an ordinary HTTP error.
class FirebaseAuthManager;

class AnalyticsClient : public QObject
{
    Q_OBJECT
public:
    struct ExecutionStats {
        qint64 shortcutsExecutedToday = 0;
        qint64 totalShortcutsExecuted = 0;

        static ExecutionStats fromJson(const QJsonObject &object);
        QJsonObject toJson() const;
        bool operator==(const ExecutionStats &) const = default;
    };
    using ExecutionStatsResponse = ExecutionStats;

    // The body of a successful answer. Every key is required, so a malformed answer fails
    // whole even when the two counters are there.
    struct UsageAnalyticsResponse {
        struct ShortcutUsage {
            QString sid;
            QString name;
            qint64 totalUsage = 0;
            static ShortcutUsage fromJson(const QJsonObject &object);
            QJsonObject toJson() const;
            bool operator==(const ShortcutUsage &) const = default;
        };
        struct DailyConsumption {
            QString date; // the backend's text, never parsed
            qint64 credits = 0;
            qint64 tokensIn = 0;
            qint64 tokensOut = 0;
            static DailyConsumption fromJson(const QJsonObject &object);
            QJsonObject toJson() const;
            bool operator==(const DailyConsumption &) const = default;
        };

        qint64 totalCreditsUsed = 0;
        qint64 totalTokensIn = 0;
        qint64 totalTokensOut = 0;
        QList<ShortcutUsage> shortcuts;
        QList<DailyConsumption> dailyConsumption;
        qint64 shortcutsExecutedToday = 0;
        qint64 totalShortcutsExecuted = 0;

        static UsageAnalyticsResponse fromJson(const QJsonObject &object);
        QJsonObject toJson() const;
        bool operator==(const UsageAnalyticsResponse &) const = default;
    };

    // On the given backend base URL.
    AnalyticsClient(HttpTransport transport, QString baseURL, QString applicationVersion, FirebaseAuthManager *session);

    // Called on the main thread; returns at once. Without a signed-in user the completion
    // runs before the call returns ("No authenticated user"); otherwise later, on the main
    // thread, with the counters or an AppError::backendError.
    void getExecutionStats(Completion<ExecutionStats> completion);
    // The same call awaited: returns the counters or throws the completion's error.
    QCoro::Task<ExecutionStats> getExecutionStats();

private:
    void makeAuthenticatedRequest(const QString &endpoint, const QByteArray &method,
                                  Completion<UsageAnalyticsResponse> completion);
    static QCoro::Task<void> run(AuthorizedRequest requests, QString version, QString endpoint, QByteArray method,
                                 QPointer<AnalyticsClient> client, Completion<UsageAnalyticsResponse> completion);

    const HttpTransport m_transport;
    const QString m_baseURL;
    const QString m_applicationVersion;
    QPointer<FirebaseAuthManager> m_session;
};

} // namespace vantrel
