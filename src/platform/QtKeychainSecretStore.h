#pragma once

#include "platform/SecretStore.h"

namespace vantrel::platform {

// The desktop keychain through QtKeychain (the Secret Service on Linux). The plain-text
// fallback stays off: where no keychain answers, calls fail instead of writing a file.
//
// QtKeychain's jobs are asynchronous; each call here waits for its job in a local event loop
// (user input excluded), so callers keep the keychain's synchronous contract.
class QtKeychainSecretStore : public SecretStore
{
    Q_OBJECT
public:
    using SecretStore::SecretStore;

    Status write(const QString &service, const QString &key, const QByteArray &data, QString *error = nullptr) override;
    ReadResult read(const QString &service, const QString &key) override;
    Status remove(const QString &service, const QString &key) override;
};

} // namespace vantrel::platform
