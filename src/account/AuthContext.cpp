// Placeholder definitions; the accounts work replaces this file.
#include "account/AuthContext.h"

#include "core/Environment.h"

namespace vantrel {

AuthContext::AuthContext() = default;
AuthContext *AuthContext::shared() { return Environment::current().instance<AuthContext>(); }
bool AuthContext::isAuthenticated() const { return false; }
std::optional<QString> AuthContext::currentUserEmail() const { return std::nullopt; }
QString AuthContext::tokenStatus() const { return QStringLiteral("Unknown"); }
AuthContext::AuthProvider AuthContext::authProvider() const { return AuthProvider::None; }
void AuthContext::setAuthenticated(const QString &, AuthProvider) {}
void AuthContext::setSignedOut() {}

} // namespace vantrel
