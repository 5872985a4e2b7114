#pragma once

#include "core/platform/SecretStore.h"

namespace vantrel::platform {

// The desktop keychain through libsecret (the Secret Service on the session bus). There is no
// plain-text fallback: where no keychain answers, calls are Unavailable instead of writing a
// file.
//
// The calls are libsecret's asynchronous ones, started on the GUI thread and completed by
// GLib's default main context, which Qt's event loop runs on Linux: nothing waits, so the
// unlock prompt the Secret Service may show can stay up as long as the user needs while every
// timer and window goes on, and quitting never waits for an answer. (A worker thread calling
// the blocking functions was the other way; it would have to be joined at quit, and a call
// whose prompt is up cannot be ended reliably: libsecret's cancel leaves the prompt waiting.)
// An unanswered call is left pending: its caller's coroutine never resumes.
class LibsecretSecretStore : public SecretStore
{
    Q_OBJECT
public:
    using SecretStore::SecretStore;

    QCoro::Task<Result> write(const QString &service, const QString &key, const QByteArray &data) override;
    QCoro::Task<Result> read(const QString &service, const QString &key) override;
    QCoro::Task<Result> remove(const QString &service, const QString &key) override;
};

} // namespace vantrel::platform
