#pragma once

#include "billing/BillingV3Client.h"

#include <QCoroTask>

namespace vantrel {

class APIClient;

// The wallet as the settings read it: through the generic backend client (status 200 only,
// its version headers, its session recovery and its APIError failures), not the billing
// pipeline. Both decode the same record.
namespace WalletAPI {
QCoro::Task<BillingV3Client::WalletStatusV3> fetchWalletStatus(APIClient *api);
}

} // namespace vantrel
