#include "platform/fake/MemorySecretStore.h"

namespace vantrel::platform {

SecretStore::Status MemorySecretStore::write(const QString &service, const QString &key, const QByteArray &data, QString *error)
{
    if (m_locked || m_failWrites) {
        if (error)
            *error = QStringLiteral("The keychain refused the item");
        return Status::Failure;
    }
    m_items.insert(id(service, key), data);
    return Status::Success;
}

SecretStore::ReadResult MemorySecretStore::read(const QString &service, const QString &key)
{
    if (m_locked)
        return {Status::Failure, {}};
    const auto it = m_items.constFind(id(service, key));
    if (it == m_items.constEnd())
        return {Status::NotFound, {}};
    return {Status::Success, *it};
}

SecretStore::Status MemorySecretStore::remove(const QString &service, const QString &key)
{
    if (m_locked)
        return Status::Failure;
    return m_items.remove(id(service, key)) ? Status::Success : Status::NotFound;
}

void MemorySecretStore::setRaw(const QString &service, const QString &key, const QByteArray &data)
{
    m_items.insert(id(service, key), data);
}

QByteArray MemorySecretStore::raw(const QString &service, const QString &key) const
{
    return m_items.value(id(service, key));
}

bool MemorySecretStore::contains(const QString &service, const QString &key) const
{
    return m_items.contains(id(service, key));
}

} // namespace vantrel::platform
