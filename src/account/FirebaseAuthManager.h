#pragma once

#include "account/FirebaseUser.h"

#include <QObject>

#include <QCoroTask>

#include <optional>

namespace vantrel {

// The session manager: holds the signed-in user's session, restores and checks it, hands
// out the bearer token every backend call sends, and signs out.
class FirebaseAuthManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY isAuthenticatedChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
public:
    FirebaseAuthManager();
    ~FirebaseAuthManager() override;
    static FirebaseAuthManager *shared();

    bool isAuthenticated() const;
    std::optional<FirebaseUser> currentUser() const;
    bool isLoading() const;
    std::optional<QString> errorMessage() const;
    // Written directly by the settings after an account deletion.
    void setCurrentUser(const std::optional<FirebaseUser> &user);
    void setIsAuthenticated(bool value);

    // The current user's stored ID token; throws FirebaseAuthError(NotAuthenticated).
    QCoro::Task<QString> getIdToken();
    QCoro::Task<QString> getIdTokenForNonCriticalOperation();
    QCoro::Task<void> attemptSessionRecovery();
    // Adopts the stored session after checking it; never throws.
    QCoro::Task<bool> restoreSession();
    QCoro::Task<void> signOut();

    // Sign-up, sign-in, password reset, seeding: see the accounts work.

Q_SIGNALS:
    void isAuthenticatedChanged(bool value);
    void currentUserChanged();
    void isLoadingChanged(bool value);
    void errorMessageChanged();

    // (Implementation section: completed by the accounts work.)
};

} // namespace vantrel
