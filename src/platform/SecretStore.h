#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace vantrel::platform {

// A per-user secure item store (the desktop keychain): one item per service and key, readable
// only by this user while the session is unlocked. Calls are synchronous, and none runs the
// application's event loop while it waits: a caller's state cannot change under it.
class SecretStore : public QObject
{
    Q_OBJECT
public:
    enum class Status { Success, NotFound, Failure };

    struct ReadResult {
        Status status = Status::NotFound;
        QByteArray data;
    };

    using QObject::QObject;

    // Replaces the item of service and key with data.
    virtual Status write(const QString &service, const QString &key, const QByteArray &data, QString *error = nullptr) = 0;
    virtual ReadResult read(const QString &service, const QString &key) = 0;
    // Deletes the item of service and key; a missing item is NotFound, not Failure.
    virtual Status remove(const QString &service, const QString &key) = 0;
};

} // namespace vantrel::platform
