#pragma once

#include "billing/BillingV3Records.h"
#include "core/AppError.h"
#include "core/AuthorizedRequest.h"
#include "core/Json.h"
#include "core/Launch.h"
#include "core/Result.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace vantrel {

class AuthContext;
class FirebaseAuthManager;
class SessionRecovery;

// The client of the credit and billing endpoints. Every request travels one pipeline: it
// needs a signed-in session, sends the bearer token, answers a 401 with one session
// restoration and one re-send, and turns every failure into an AppError whose text the user
// can be shown. A decodable answer is a success whatever it says; callers judge it.
//
// Completion forms call their completion exactly once: before they return when nobody is
// signed in, otherwise later on the main thread. Awaitable forms rethrow the same error.
class BillingV3Client : public QObject
{
    Q_OBJECT
public:
    using PreflightRequestV3 = billingv3::PreflightRequestV3;
    using PreflightResponseV3 = billingv3::PreflightResponseV3;
    using PreflightStatusV3 = billingv3::PreflightStatusV3;
    using SettlementRequestV3 = billingv3::SettlementRequestV3;
    using SettlementResponseV3 = billingv3::SettlementResponseV3;
    using DebitedFrom = billingv3::DebitedFrom;
    using WalletStatusV3 = billingv3::WalletStatusV3;
    using ActivePlan = billingv3::ActivePlan;
    using SubscriptionOptions = billingv3::SubscriptionOptions;
    using BuyMoreOptions = billingv3::BuyMoreOptions;
    using ModelInfo = billingv3::ModelInfo;
    using ModelsResponse = billingv3::ModelsResponse;

    // The session gives the token and the signed-in address; a 401 is answered by the
    // session's recovery, then one re-send.
    BillingV3Client(HttpTransport transport, QString baseURL, FirebaseAuthManager *session, AuthContext *state,
                    SessionRecovery *recovery);

    QString baseURL() const { return m_baseURL; }

    void preflightCheck(const QString &modelId, qint64 expectedMaxTokens, const QString &shortcutId,
                        Completion<PreflightResponseV3> completion);
    void settleUsage(const QString &sid, const QString &modelId, qint64 tokensIn, qint64 tokensOut,
                     const QString &requestId, const QString &requestToken, Completion<SettlementResponseV3> completion);

    void getWalletStatus(Completion<WalletStatusV3> completion);
    QCoro::Task<WalletStatusV3> getWalletStatus();
    void getModels(Completion<ModelsResponse> completion);
    QCoro::Task<ModelsResponse> getModels();

    // Signs out in the background; returns at once.
    void forceReAuthentication();

    // GET of any record through the pipeline; errors are rethrown unchanged.
    template<typename Response>
    QCoro::Task<Response> makeAuthenticatedGetRequest(const QString &endpoint)
    {
        return awaitCompletion<Response>([this, endpoint](Completion<Response> completion) {
            makeAuthenticatedRequest<Response>(endpoint, "GET", std::nullopt, std::move(completion));
        });
    }

private:
    // The answer body of a 2xx exchange, or the error the caller sees.
    struct Exchange {
        QByteArray body;
        std::optional<AppError> error;
    };
    using BodyEncoder = std::function<QByteArray()>;

    template<typename Response>
    void makeAuthenticatedRequest(const QString &endpoint, const QByteArray &method,
                                  std::optional<BodyEncoder> body, Completion<Response> completion)
    {
        if (!hasSessionUser()) {
            completion(Result<Response>::failure(AppError::authenticationFailed(QStringLiteral("Authentication required"))));
            return;
        }
        // Sent at once; the completion still never runs inside the call.
        const AuthorizedRequest requests(m_baseURL, m_transport);
        startNow<Response>(this, std::move(completion), [this, requests, endpoint, method, body = std::move(body)](Completion<Response> done) {
            launch(deliver<Response>(exchange(requests, m_session, endpoint, method, body, m_recovery), std::move(done)), this);
        });
    }

    template<typename Response>
    static QCoro::Task<void> deliver(QCoro::Task<Exchange> pending, Completion<Response> completion)
    {
        Exchange result = co_await std::move(pending);
        if (result.error) {
            completion(Result<Response>::failure(*result.error));
            co_return;
        }
        std::optional<Response> decoded;
        try {
            decoded.emplace(Response::fromJson(Json::parseObject(result.body)));
        } catch (const JsonDecodeError &) {
            // The backend answered with success: whatever it did stands, only its answer is lost.
            completion(Result<Response>::failure(unableToLoad().withUnreadableAnswer()));
            co_return;
        }
        completion(Result<Response>::success(std::move(*decoded)));
    }

    template<typename Record>
    static BodyEncoder encoderFor(Record record)
    {
        return [record = std::move(record)] { return Json::serialize(record.toJson()); };
    }

    bool hasSessionUser() const;
    static AppError unableToLoad();
    // An unusable address fails as a request without an answer would.
    static QCoro::Task<Exchange> exchange(AuthorizedRequest requests, QPointer<FirebaseAuthManager> session, QString endpoint,
                                          QByteArray method, std::optional<BodyEncoder> body, SessionRecovery *recovery);

    const HttpTransport m_transport;
    const QString m_baseURL;
    QPointer<FirebaseAuthManager> m_session;
    QPointer<AuthContext> m_state;
    SessionRecovery *m_recovery;
};

} // namespace vantrel
