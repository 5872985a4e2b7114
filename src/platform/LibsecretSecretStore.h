#pragma once

#include "platform/SecretStore.h"

#include <chrono>

namespace vantrel::platform {

// The desktop keychain through libsecret (the Secret Service on the session bus). There is no
// plain-text fallback: where no keychain answers, calls fail instead of writing a file.
//
// Each call blocks until the Secret Service has answered, or until the time-out. It waits in a
// main context of its own, never in Qt's: no timer, reply or coroutine of the application runs
// inside a call that looks synchronous to its caller.
class LibsecretSecretStore : public SecretStore
{
    Q_OBJECT
public:
    explicit LibsecretSecretStore(QObject *parent = nullptr);
    // A keychain that never answers (or a prompt nobody answers) must not hang the application.
    explicit LibsecretSecretStore(std::chrono::milliseconds timeout, QObject *parent = nullptr);

    Status write(const QString &service, const QString &key, const QByteArray &data, QString *error = nullptr) override;
    ReadResult read(const QString &service, const QString &key) override;
    Status remove(const QString &service, const QString &key) override;

private:
    std::chrono::milliseconds m_timeout;
};

} // namespace vantrel::platform
