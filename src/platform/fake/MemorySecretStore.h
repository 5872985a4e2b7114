#pragma once

#include "platform/SecretStore.h"

#include <QHash>

namespace vantrel::platform {

// The keychain for tests: items in memory, with switches for a locked store and failing writes.
class MemorySecretStore : public SecretStore
{
    Q_OBJECT
public:
    using SecretStore::SecretStore;

    Status write(const QString &service, const QString &key, const QByteArray &data, QString *error = nullptr) override;
    ReadResult read(const QString &service, const QString &key) override;
    Status remove(const QString &service, const QString &key) override;

    // While locked every call fails, as a locked keychain refuses access.
    void setLocked(bool locked) { m_locked = locked; }
    void setFailWrites(bool fail) { m_failWrites = fail; }
    // Direct access that bypasses the switches (tests plant or inspect raw items).
    void setRaw(const QString &service, const QString &key, const QByteArray &data);
    QByteArray raw(const QString &service, const QString &key) const;
    bool contains(const QString &service, const QString &key) const;
    int itemCount() const { return int(m_items.size()); }

private:
    static QString id(const QString &service, const QString &key) { return service + QChar(0) + key; }
    QHash<QString, QByteArray> m_items;
    bool m_locked = false;
    bool m_failWrites = false;
};

} // namespace vantrel::platform
