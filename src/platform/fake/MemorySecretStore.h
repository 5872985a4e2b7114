#pragma once

#include "core/platform/SecretStore.h"

#include <QHash>

namespace vantrel::platform {

// The keychain for tests: items in memory, answered at once, with switches for a locked store
// (every call Locked, as when the user dismissed the unlock prompt), no keychain at all, and
// failing writes.
class MemorySecretStore : public SecretStore
{
    Q_OBJECT
public:
    using SecretStore::SecretStore;

    QCoro::Task<Result> write(const QString &service, const QString &key, const QByteArray &data) override;
    QCoro::Task<Result> read(const QString &service, const QString &key) override;
    QCoro::Task<Result> remove(const QString &service, const QString &key) override;

    void setLocked(bool locked) { m_locked = locked; }
    void setUnavailable(bool unavailable) { m_unavailable = unavailable; }
    void setFailWrites(bool fail) { m_failWrites = fail; }
    // Direct access that bypasses the switches (tests plant or inspect raw items).
    void setRaw(const QString &service, const QString &key, const QByteArray &data);
    QByteArray raw(const QString &service, const QString &key) const;
    bool contains(const QString &service, const QString &key) const;
    int itemCount() const { return int(m_items.size()); }
    // Calls made through the interface; reads alone.
    int calls() const { return m_calls; }
    int reads() const { return m_reads; }

private:
    static QString id(const QString &service, const QString &key) { return service + QChar(0) + key; }
    // The answer every call gets while a switch is on.
    std::optional<Result> refusal() const;

    QHash<QString, QByteArray> m_items;
    bool m_locked = false;
    bool m_unavailable = false;
    bool m_failWrites = false;
    int m_calls = 0;
    int m_reads = 0;
};

} // namespace vantrel::platform
