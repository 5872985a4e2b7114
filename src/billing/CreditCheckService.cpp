/*
 * Answers whether the signed-in user has enough credits for a request, by estimating a cost from
 * the prompt and asking the billing preflight endpoint. checkCredits does the work: it refuses
 * early without an email or a usable number, sends the preflight through performPreflightCheck,
 * and maps the answer to a verdict. Every path except an OK status also logs an
 * insufficient-credits block stamped with the injected clock's time. getWalletBalance reads the
 * wallet total separately and turns any failure into an empty result.
 */
#include "billing/CreditCheckService.h"
#include "core/Graphemes.h"

#include "account/AuthContext.h"
#include "core/Console.h"
#include "core/Environment.h"
#include "core/IsoDate.h"
#include "core/Json.h"

#include <QTextBoundaryFinder>

#include <cmath>

namespace vantrel {

namespace {
const QString creditPrefix = QStringLiteral("💳 CreditCheckService: ");

// A double as the platform prints it by default: the shortest digits that read back the same,
// in fixed notation with at least one decimal ("100000.0", "0.0001") from 1e-4 up to 2^53, and
// in exponent form beyond ("1e+16", "1e-05"). Qt's 'g' would switch to exponents far earlier.
QString defaultDecimal(double value)
{
    // Non-finite values print as nan, inf or -inf and skip the range test below.
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("nan") : (value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf"));
    const double magnitude = std::fabs(value);
    // Zero stays in fixed form; for example 0.00005 gives exponent text while 0.0001 stays fixed.
    if (magnitude != 0.0 && (magnitude < 1e-4 || magnitude >= 9007199254740992.0))
        return QString::number(value, 'e', QLocale::FloatingPointShortest);
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    // Puts back a sign the fixed text lacks, so -0.0 ends up as "-0.0" after the step below.
    if (std::signbit(value) && !text.startsWith(QLatin1Char('-')))
        text.prepend(QLatin1Char('-'));
    // Whole numbers gain a decimal: 100000 prints as "100000" and becomes "100000.0".
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

}

CreditCheckService::CreditCheckService(BillingV3Client *billingClient, AuthContext *authContext,
                                       std::function<QDateTime()> clock)
    : m_billingClient(billingClient)
    , m_authContext(authContext)
    , m_clock(std::move(clock))
{
}


// The second argument does not affect the result. The grapheme count is divided by 3.5 and
// truncated, raised to at least 1, then multiplied by 1.4 and truncated. So 35 graphemes give 10
// and then 14, 10 give 2 and then 2, and an empty prompt gives 1.
double CreditCheckService::estimateCreditsForPrompt(const QString &prompt, const QString &) const
{
    const auto perToken = qint64(double(graphemeCount(prompt)) / 3.5);
    return double(qint64(double(std::max<qint64>(perToken, 1)) * 1.4));
}

// True only for an Enough verdict; a failed check and too few credits both read as false.
QCoro::Task<bool> CreditCheckService::checkUserCredits(double requiredCredits, QString model, QString shortcutId)
{
    const CreditCheck check = co_await checkCredits(requiredCredits, std::move(model), std::move(shortcutId));
    co_return check.verdict == CreditCheck::Verdict::Enough;
}

QCoro::Task<CreditCheckService::CreditCheck> CreditCheckService::checkCredits(double requiredCredits, QString model,
                                                                             QString shortcutId)
{
    using Verdict = CreditCheck::Verdict;
    Console::line(creditPrefix + QStringLiteral("Checking credits for model: ") + model + QStringLiteral(", required: ")
                  + defaultDecimal(requiredCredits));
    const auto email = m_authContext ? m_authContext->currentUserEmail() : std::nullopt;
    if (!email) {
        Console::line(creditPrefix + QStringLiteral("No authenticated user email"));
        logInsufficientCreditsWarning(QStringLiteral("No authenticated user"), std::nullopt, std::nullopt);
        co_return CreditCheck{Verdict::Failed, QStringLiteral("Authentication required")};
    }
    // Truncated toward zero, so 12.9 required credits ask for 12 tokens. When Json::toInt64 yields
    // nothing, the check fails before any request is sent.
    const auto expectedTokens = Json::toInt64(std::trunc(requiredCredits));
    if (!expectedTokens) {
        const QString why = QStringLiteral("Required credits are not a usable number");
        Console::line(creditPrefix + QStringLiteral("Error during credit check: ") + why);
        logInsufficientCreditsWarning(QStringLiteral("Credit check failed: ") + why, std::nullopt, std::nullopt);
        co_return CreditCheck{Verdict::Failed, why};
    }

    std::optional<BillingV3Client::PreflightResponseV3> answer;
    QString failure;
    // Any exception from the preflight, an AppError from the client included, is turned into text
    // by errorText and leaves answer empty.
    try {
        answer = co_await performPreflightCheck(*email, model, shortcutId, *expectedTokens);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!answer) {
        Console::line(creditPrefix + QStringLiteral("Error during credit check: ") + failure);
        logInsufficientCreditsWarning(QStringLiteral("Credit check failed: ") + failure, std::nullopt, std::nullopt);
        co_return CreditCheck{Verdict::Failed, failure};
    }
    // Only OK counts as enough. INSUFFICIENT_CREDITS, SuggestSwitchModel and ERROR all give
    // NotEnough, with the backend's total and estimate logged.
    if (answer->status == BillingV3Client::PreflightStatusV3::ok) {
        Console::line(creditPrefix + QStringLiteral("Sufficient credits available"));
        co_return CreditCheck{Verdict::Enough, {}};
    }
    const QString raw = wire::word(answer->status);
    Console::line(creditPrefix + QStringLiteral("Insufficient credits - status: ") + raw);
    logInsufficientCreditsWarning(QStringLiteral("Preflight check failed with status: ") + raw, answer->total_credits,
                                  answer->estimated_cost);
    co_return CreditCheck{Verdict::NotEnough, {}};
}

// Empty when there is no billing client or the wallet request fails; the failure is logged, not
// rethrown.
QCoro::Task<std::optional<qint64>> CreditCheckService::getWalletBalance()
{
    if (!m_billingClient)
        co_return std::nullopt;
    try {
        // This is the same /v3/wallet GET as BillingV3Client::getWalletStatus, so it needs a
        // signed-in user and shares the 401 recovery.
        const auto wallet = co_await m_billingClient->makeAuthenticatedGetRequest<BillingV3Client::WalletStatusV3>(
            QStringLiteral("/v3/wallet"));
        co_return wallet.total_credits;
    } catch (...) {
        Console::line(creditPrefix + QStringLiteral("Failed to get wallet balance: ") + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<BillingV3Client::PreflightResponseV3> CreditCheckService::performPreflightCheck(QString, QString model,
                                                                                            QString shortcutId,
                                                                                            qint64 estimatedTokens)
{
    // The e-mail the preflight sends is the one the billing client reads itself.
    QPointer<BillingV3Client> client = m_billingClient;
    // The client is held by a QPointer and checked inside the starter, so a client destroyed
    // before the starter runs fails with an invalid-state error instead of being called.
    return awaitCompletion<BillingV3Client::PreflightResponseV3>(
        [client, model, shortcutId, estimatedTokens](Completion<BillingV3Client::PreflightResponseV3> completion) {
            if (!client) {
                completion(Result<BillingV3Client::PreflightResponseV3>::failure(
                    AppError::invalidState(QStringLiteral("Billing client unavailable"))));
                return;
            }
            client->preflightCheck(model, estimatedTokens, shortcutId, std::move(completion));
        });
}

void CreditCheckService::logInsufficientCreditsWarning(const QString &reason, std::optional<qint64> walletBalance,
                                                       std::optional<qint64> estimatedCost) const
{
    // Absent figures print as "unknown", as does a missing user email.
    const auto figure = [](std::optional<qint64> v) { return v ? QString::number(*v) : QStringLiteral("unknown"); };
    const auto email = m_authContext ? m_authContext->currentUserEmail() : std::nullopt;
    Console::block({QStringLiteral("💳 INSUFFICIENT_CREDITS_WARNING:"), QStringLiteral("- Reason: ") + reason,
                    QStringLiteral("- Wallet Balance: ") + figure(walletBalance),
                    QStringLiteral("- Estimated Cost: ") + figure(estimatedCost),
                    QStringLiteral("- Timestamp: ") + IsoDate::format(m_clock()),
                    QStringLiteral("- User: ") + email.value_or(QStringLiteral("unknown"))});
}

} // namespace vantrel
