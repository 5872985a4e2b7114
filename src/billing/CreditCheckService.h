#pragma once

#include "billing/BillingV3Client.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace vantrel {

class AuthContext;

// A local estimate of what a prompt costs, a yes/no check of that against the wallet through
// the preflight, and a read of the wallet's total. Keeps no state; its only outputs are its
// results and its console lines. Neither awaitable operation throws.
class CreditCheckService : public QObject
{
    Q_OBJECT
public:
    // With the shared billing client and authentication state.
    CreditCheckService();
    CreditCheckService(BillingV3Client *billingClient, AuthContext *authContext);
    static CreditCheckService *shared();

    // Whole credits, at least 1.0, from the prompt's user-perceived characters; the model
    // takes no part.
    double estimateCreditsForPrompt(const QString &prompt, const QString &model) const;
    // True only when the preflight answers "OK". A required figure that is not finite or
    // does not fit a 64-bit integer is a failed check, and nothing is sent.
    QCoro::Task<bool> checkUserCredits(double requiredCredits, QString model, QString shortcutId);
    // The wallet's total_credits, or nothing when the read fails.
    QCoro::Task<std::optional<qint64>> getWalletBalance();

private:
    QCoro::Task<BillingV3Client::PreflightResponseV3> performPreflightCheck(QString email, QString model,
                                                                            QString shortcutId, qint64 estimatedTokens);
    void logInsufficientCreditsWarning(const QString &reason, std::optional<qint64> walletBalance,
                                       std::optional<qint64> estimatedCost) const;

    QPointer<BillingV3Client> m_billingClient;
    QPointer<AuthContext> m_authContext;
};

} // namespace vantrel
