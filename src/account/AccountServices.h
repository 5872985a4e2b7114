#pragma once

#include <memory>

namespace vantrel {

class APIClient;
class AuthContext;
class CoreServices;
class FirebaseAuthManager;
class IDTokenVerifier;
class KeychainManager;
class SessionSupervisor;
class UserManagementClient;
class UserMigrationManager;
class UserProfileStore;

// The account layer of the composition: the backend client, the keychain, the session and its
// supervisor, made over the core layer. It owns what it makes; its constructor starts nothing.
class AccountServices
{
public:
    explicit AccountServices(CoreServices &core);
    ~AccountServices();
    AccountServices(const AccountServices &) = delete;
    AccountServices &operator=(const AccountServices &) = delete;

    // The supervisor's periodic checks, and the stored session restored shortly after.
    void start();

    CoreServices &core() const { return m_core; }
    APIClient *apiClient() const { return m_apiClient.get(); }
    KeychainManager *keychain() const { return m_keychain.get(); }
    UserProfileStore *profileStore() const { return m_profileStore.get(); }
    UserMigrationManager *migration() const { return m_migration.get(); }
    FirebaseAuthManager *auth() const { return m_auth.get(); }
    AuthContext *authContext() const { return m_authContext.get(); }
    SessionSupervisor *session() const { return m_session.get(); }
    UserManagementClient *userManagement() const { return m_userManagement.get(); }
    IDTokenVerifier *tokenVerifier() const { return m_tokenVerifier.get(); }

private:
    CoreServices &m_core;
    std::unique_ptr<KeychainManager> m_keychain;
    std::unique_ptr<UserProfileStore> m_profileStore;
    std::unique_ptr<APIClient> m_apiClient;
    std::unique_ptr<UserMigrationManager> m_migration;
    std::unique_ptr<FirebaseAuthManager> m_auth;
    std::unique_ptr<AuthContext> m_authContext;
    std::unique_ptr<SessionSupervisor> m_session;
    std::unique_ptr<UserManagementClient> m_userManagement;
    std::unique_ptr<IDTokenVerifier> m_tokenVerifier;
};

} // namespace vantrel
