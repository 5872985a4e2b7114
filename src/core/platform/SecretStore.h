#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <QCoroTask>

namespace vantrel::platform {

// A per-user secure item store (the desktop keychain): one item per service and key, readable
// only by this user while the keychain is unlocked. Every call is awaited: reaching the
// keychain may ask the user to unlock it, which takes as long as they need, and the caller's
// thread keeps running meanwhile.
class SecretStore : public QObject
{
    Q_OBJECT
public:
    enum class Status {
        Success,
        NotFound,
        Locked,      // the keychain stayed locked: its unlock prompt was cancelled or dismissed
        Unavailable, // no keychain answers on this desktop
        Failure,     // any other error
    };

    struct Result {
        Status status = Status::NotFound;
        QByteArray data;  // a read's item
        QString detail;   // for the log; never holds the secret
    };

    using QObject::QObject;

    // Replaces the item of service and key with data.
    virtual QCoro::Task<Result> write(const QString &service, const QString &key, const QByteArray &data) = 0;
    virtual QCoro::Task<Result> read(const QString &service, const QString &key) = 0;
    // Deletes the item of service and key; a missing item is NotFound, not Failure.
    virtual QCoro::Task<Result> remove(const QString &service, const QString &key) = 0;
};

} // namespace vantrel::platform
