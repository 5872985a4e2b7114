/*
 * Reads the wallet status through the generic backend client, logs the start, the result or the
 * error, and passes any failure on to the caller.
 */
#include "billing/WalletAPI.h"

#include "account/APIClient.h"
#include "core/Console.h"

namespace vantrel::WalletAPI {

QCoro::Task<BillingV3Client::WalletStatusV3> fetchWalletStatus(APIClient *api)
{
    const QString path = QStringLiteral("/v3/wallet");
    Console::line(QStringLiteral("🔍 [WalletAPI] Starting fetchWalletStatus"));
    Console::line(QStringLiteral("🔍 [WalletAPI] Calling APIClient.get with path: ") + path);
    // The exception is kept so it can be logged outside the catch block. It is then rethrown
    // unchanged to the caller.
    std::exception_ptr failure;
    try {
        const auto status = co_await api->get<BillingV3Client::WalletStatusV3>(path);
        Console::line(QStringLiteral("✅ [WalletAPI] Success! Got status: ") + status.describe());
        co_return status;
    } catch (...) {
        failure = std::current_exception();
    }
    Console::line(QStringLiteral("❌ [WalletAPI] Failed with error: ") + errorText(failure));
    std::rethrow_exception(failure);
}

} // namespace vantrel::WalletAPI
