#pragma once

#include "account/FirebaseUser.h"

#include <QObject>
#include <QString>

#include <optional>

namespace vantrel {

namespace platform {
class SecretStore;
}

// Keeps one copy of the session record in the user's keychain, so the session survives a
// restart. Every read goes to the keychain; nothing is cached here.
class KeychainManager : public QObject
{
    Q_OBJECT
public:
    KeychainManager();
    static KeychainManager *shared();

    static inline const QString service = QStringLiteral("com.vantrel.app");
    static inline const QString sessionKey = QStringLiteral("firebase_session");

    void storeSession(const FirebaseUser &user);
    std::optional<FirebaseUser> loadSession();
    void clearSession();
    bool hasSession();

private:
    platform::SecretStore *store() const;
};

} // namespace vantrel
