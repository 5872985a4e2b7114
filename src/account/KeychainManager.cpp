#include "account/KeychainManager.h"

#include "core/Console.h"
#include "core/Environment.h"
#include "core/Json.h"
#include "core/Log.h"
#include "platform/SecretStore.h"

#include <QPointer>

namespace vantrel {

using Status = platform::SecretStore::Status;

namespace {
void logKeychainError(const QString &what, const QString &detail)
{
    qCCritical(Log::storage()).noquote() << "KeychainManager:" << what << "-" << detail;
}
}

KeychainManager::KeychainManager()
{
    PlatformLayers::required(Environment::current().platform.secretStore, "secret store");
}

KeychainManager *KeychainManager::shared()
{
    return Environment::current().instance<KeychainManager>();
}

platform::SecretStore *KeychainManager::store() const
{
    return Environment::current().platform.secretStore;
}

void KeychainManager::setReadProblem(ReadProblem problem)
{
    if (problem == m_readProblem)
        return;
    m_readProblem = problem;
    Q_EMIT readProblemChanged();
}

void KeychainManager::setSessionNotKept(bool notKept)
{
    if (notKept == m_sessionNotKept)
        return;
    m_sessionNotKept = notKept;
    Q_EMIT sessionNotKeptChanged();
}

void KeychainManager::keychainAnswered()
{
    m_holdReads = false;
    setReadProblem(ReadProblem::None);
}

QCoro::Task<bool> KeychainManager::storeSession(const FirebaseUser &user)
{
    QPointer<KeychainManager> self(this);
    QByteArray data;
    try {
        data = Json::serialize(user.toJson());
    } catch (const std::exception &e) {
        Console::line(QStringLiteral("KeychainManager: Failed to encode session - ") + QString::fromUtf8(e.what()));
        co_return false;
    }
    // Taken now: the environment is never consulted after a suspension.
    QPointer<platform::SecretStore> secrets = store();
    co_await m_queue.turn();
    const TaskQueue::Turn turn(&m_queue);
    if (!self || !secrets)
        co_return false;
    // Replace by service and key alone: a delete that also matched the old data would never
    // find it and leave the previous session's tokens behind.
    const auto removed = co_await secrets->remove(service, sessionKey);
    if (!self || !secrets)
        co_return false;
    auto stored = removed;
    if (removed.status == Status::Success || removed.status == Status::NotFound)
        stored = co_await secrets->write(service, sessionKey, data);
    if (!self)
        co_return false;
    if (stored.status != Status::Success) {
        Console::line(QStringLiteral("KeychainManager: Failed to store session - %1").arg(-1));
        logKeychainError(QStringLiteral("Failed to store session"), stored.detail);
        setSessionNotKept(true);
        co_return false;
    }
    keychainAnswered();
    setSessionNotKept(false);
    co_return true;
}

QCoro::Task<std::optional<FirebaseUser>> KeychainManager::loadSession()
{
    QPointer<KeychainManager> self(this);
    QPointer<platform::SecretStore> secrets = store();
    co_await m_queue.turn();
    const TaskQueue::Turn turn(&m_queue);
    if (!self || !secrets || m_holdReads)
        co_return std::nullopt;
    const auto result = co_await secrets->read(service, sessionKey);
    if (!self)
        co_return std::nullopt;
    switch (result.status) {
    case Status::Success:
    case Status::NotFound:
        keychainAnswered();
        break;
    case Status::Locked:
        // The user said no to the unlock prompt: not again until they ask.
        m_holdReads = true;
        [[fallthrough]];
    case Status::Failure:
        logKeychainError(QStringLiteral("Failed to read session"), result.detail);
        setReadProblem(ReadProblem::Unreadable);
        break;
    case Status::Unavailable:
        logKeychainError(QStringLiteral("Failed to read session"), result.detail);
        setReadProblem(ReadProblem::NoKeychain);
        break;
    }
    if (result.status != Status::Success)
        co_return std::nullopt;
    try {
        co_return FirebaseUser::fromJson(Json::parseObject(result.data));
    } catch (const JsonDecodeError &e) {
        Console::line(QStringLiteral("KeychainManager: Failed to decode session - ") + e.message());
        co_return std::nullopt;
    }
}

QCoro::Task<void> KeychainManager::clearSession()
{
    QPointer<KeychainManager> self(this);
    QPointer<platform::SecretStore> secrets = store();
    co_await m_queue.turn();
    const TaskQueue::Turn turn(&m_queue);
    if (!self || !secrets)
        co_return;
    const auto removed = co_await secrets->remove(service, sessionKey);
    if (!self)
        co_return;
    if (removed.status == Status::Success || removed.status == Status::NotFound)
        keychainAnswered();
    else
        logKeychainError(QStringLiteral("Failed to remove session"), removed.detail);
}

QCoro::Task<bool> KeychainManager::hasSession()
{
    const auto stored = co_await loadSession();
    co_return stored.has_value();
}

} // namespace vantrel
