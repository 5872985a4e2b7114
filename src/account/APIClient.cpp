// Placeholder definitions; the accounts work replaces this file.
#include "account/APIClient.h"

#include "core/Environment.h"

namespace vantrel {

APIClient::APIClient() = default;
APIClient *APIClient::shared() { return Environment::current().instance<APIClient>(); }

} // namespace vantrel
