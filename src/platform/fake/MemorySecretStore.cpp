/*
 * Implements the in-memory keychain. Each of write, read and remove first counts the call, then
 * returns the shared refusal if a switch is on, and otherwise acts on one hash keyed by service
 * and key. The raw accessors use that hash directly, with no counting and no refusal.
 */
#include "platform/fake/MemorySecretStore.h"

namespace vantrel::platform {

std::optional<SecretStore::Result> MemorySecretStore::refusal() const
{
    // Unavailable is checked before Locked, so with both switches on, every call reports
    // Unavailable.
    if (m_unavailable)
        return Result{Status::Unavailable, {}, QStringLiteral("no keychain")};
    if (m_locked)
        return Result{Status::Locked, {}, QStringLiteral("the keychain is locked")};
    return std::nullopt;
}

QCoro::Task<SecretStore::Result> MemorySecretStore::write(const QString &service, const QString &key, const QByteArray &data)
{
    ++m_calls;
    if (auto refused = refusal())
        co_return *refused;
    // This is checked only after the refusal, so a locked store still answers Locked rather than
    // Failure.
    if (m_failWrites)
        co_return Result{Status::Failure, {}, QStringLiteral("The keychain refused the item")};
    m_items.insert(id(service, key), data);
    co_return Result{Status::Success, {}, {}};
}

QCoro::Task<SecretStore::Result> MemorySecretStore::read(const QString &service, const QString &key)
{
    ++m_calls;
    ++m_reads;
    if (auto refused = refusal())
        co_return *refused;
    const auto it = m_items.constFind(id(service, key));
    if (it == m_items.constEnd())
        co_return Result{Status::NotFound, {}, {}};
    co_return Result{Status::Success, *it, {}};
}

QCoro::Task<SecretStore::Result> MemorySecretStore::remove(const QString &service, const QString &key)
{
    ++m_calls;
    if (auto refused = refusal())
        co_return *refused;
    // QHash::remove returns how many entries it removed, and zero becomes NotFound.
    co_return Result{m_items.remove(id(service, key)) ? Status::Success : Status::NotFound, {}, {}};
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
