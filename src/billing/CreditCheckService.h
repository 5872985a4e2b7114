#pragma once

#include "billing/BillingV3Client.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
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
    // Asks the billing client, for the user the authentication state names.
    CreditCheckService(BillingV3Client *billingClient, AuthContext *authContext, std::function<QDateTime()> clock);

    // Whole credits, at least 1.0, from the prompt's user-perceived characters; the model
    // takes no part.
    double estimateCreditsForPrompt(const QString &prompt, const QString &model) const;
    // The check's outcome: the preflight's verdict, or why there is none.
    struct CreditCheck {
        enum class Verdict { Enough, NotEnough, Failed };
        Verdict verdict = Verdict::Failed;
        QString failure; // for Failed: the description of what went wrong
    };
    // NotEnough only when the preflight answers with another status than "OK"; a check that got
    // no verdict (no sign-in, an unusable figure, a failed call) is Failed. A required figure
    // that is not finite or does not fit a 64-bit integer sends nothing.
    QCoro::Task<CreditCheck> checkCredits(double requiredCredits, QString model, QString shortcutId);
    // True only when the preflight answers "OK".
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
    std::function<QDateTime()> m_clock;
};

} // namespace vantrel
