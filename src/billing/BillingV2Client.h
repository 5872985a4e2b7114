#pragma once

#include "billing/BillingV2Records.h"
#include "billing/RequestSupport.h"
#include "core/Result.h"

#include "core/AuthorizedRequest.h"
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace vantrel {

class FirebaseAuthManager;

// The older client of the "/v2/billing" endpoints. Unlike the current client it never
// recovers from a 401, hands every failure on unchanged (only statuses become
// "Server error: <code>") and prints a line at each step.
class BillingV2Client : public QObject, private RequestSupport::TypedRequests<BillingV2Client>
{
    Q_OBJECT
public:
    using PreflightRequest = billingv2::PreflightRequest;
    using PreflightStatus = billingv2::PreflightStatus;
    using PreflightResponse = billingv2::PreflightResponse;
    using SettlementRequest = billingv2::SettlementRequest;
    using SettlementResponse = billingv2::SettlementResponse;
    using WalletStatus = billingv2::WalletStatus;
    using TopupPack = billingv2::TopupPack;
    using SubscriptionOptions = billingv2::SubscriptionOptions;
    using ModelInfo = billingv2::ModelInfo;
    using ModelsResponse = billingv2::ModelsResponse;

    // On the given backend base URL.
    BillingV2Client(HttpTransport transport, QString baseURL, FirebaseAuthManager *session);

    void preflightCheck(const QString &modelId, qint64 expectedMaxTokens, const QString &shortcutId,
                        Completion<PreflightResponse> completion);
    void settleUsage(const QString &sid, const QString &modelId, qint64 tokensIn, qint64 tokensOut,
                     const QString &requestId, const QString &requestToken, Completion<SettlementResponse> completion);
    void getWalletStatus(Completion<WalletStatus> completion);
    QCoro::Task<WalletStatus> getWalletStatus();
    void getModels(Completion<ModelsResponse> completion);
    QCoro::Task<ModelsResponse> getModels();
    // Signs out in the background; returns at once.
    void forceReAuthentication();

private:
    friend class RequestSupport::TypedRequests<BillingV2Client>;
    using BodyEncoder = RequestSupport::BodyEncoder;
    using Decoder = RequestSupport::Decoder;
    using Failure = RequestSupport::Failure;

    void start(const QString &endpoint, const QByteArray &method, std::optional<BodyEncoder> body, Decoder decode,
               Failure fail);
    static QCoro::Task<void> run(AuthorizedRequest requests, QPointer<FirebaseAuthManager> session, QString endpoint, QByteArray method,
                                 std::optional<BodyEncoder> body, Decoder decode, Failure fail);

    const HttpTransport m_transport;
    const QString m_baseURL;
    QPointer<FirebaseAuthManager> m_session;
};

} // namespace vantrel
