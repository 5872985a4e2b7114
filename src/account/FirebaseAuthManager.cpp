// Placeholder definitions; the accounts work replaces this file.
#include "account/FirebaseAuthManager.h"

#include "account/FirebaseAuthError.h"
#include "core/Environment.h"

namespace vantrel {

FirebaseAuthManager::FirebaseAuthManager() = default;
FirebaseAuthManager::~FirebaseAuthManager() = default;
FirebaseAuthManager *FirebaseAuthManager::shared() { return Environment::current().instance<FirebaseAuthManager>(); }
bool FirebaseAuthManager::isAuthenticated() const { return false; }
std::optional<FirebaseUser> FirebaseAuthManager::currentUser() const { return std::nullopt; }
bool FirebaseAuthManager::isLoading() const { return false; }
std::optional<QString> FirebaseAuthManager::errorMessage() const { return std::nullopt; }
void FirebaseAuthManager::setCurrentUser(const std::optional<FirebaseUser> &) {}
void FirebaseAuthManager::setIsAuthenticated(bool) {}
QCoro::Task<QString> FirebaseAuthManager::getIdToken() { throw FirebaseAuthError::notAuthenticated(); co_return QString(); }
QCoro::Task<QString> FirebaseAuthManager::getIdTokenForNonCriticalOperation() { return getIdToken(); }
QCoro::Task<void> FirebaseAuthManager::attemptSessionRecovery() { co_return; }
QCoro::Task<bool> FirebaseAuthManager::restoreSession() { co_return false; }
QCoro::Task<void> FirebaseAuthManager::signOut() { co_return; }

} // namespace vantrel
