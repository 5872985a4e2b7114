#include "account/KeychainManager.h"

#include "core/Console.h"
#include "core/Environment.h"
#include "core/Json.h"
#include "core/Log.h"
#include "platform/SecretStore.h"

namespace vantrel {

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

void KeychainManager::storeSession(const FirebaseUser &user)
{
    QByteArray data;
    try {
        data = Json::serialize(user.toJson());
    } catch (const std::exception &e) {
        Console::line(QStringLiteral("KeychainManager: Failed to encode session - ") + QString::fromUtf8(e.what()));
        return;
    }
    // Replace by service and key alone: a delete that also matched the old data would never
    // find it and leave the previous session's tokens behind.
    store()->remove(service, sessionKey);
    QString error;
    const auto status = store()->write(service, sessionKey, data, &error);
    if (status != platform::SecretStore::Status::Success) {
        Console::line(QStringLiteral("KeychainManager: Failed to store session - %1").arg(-1));
        qCCritical(Log::storage()).noquote() << "KeychainManager: Failed to store session -" << error;
    }
}

std::optional<FirebaseUser> KeychainManager::loadSession()
{
    const auto result = store()->read(service, sessionKey);
    if (result.status != platform::SecretStore::Status::Success)
        return std::nullopt;
    try {
        return FirebaseUser::fromJson(Json::parseObject(result.data));
    } catch (const JsonDecodeError &e) {
        Console::line(QStringLiteral("KeychainManager: Failed to decode session - ") + e.message());
        return std::nullopt;
    }
}

void KeychainManager::clearSession()
{
    store()->remove(service, sessionKey);
}

bool KeychainManager::hasSession()
{
    return loadSession().has_value();
}

} // namespace vantrel
