#include "account/KeychainManager.h"

#include "core/Console.h"
#include "core/Environment.h"
#include "core/Json.h"
#include "core/Log.h"
#include "core/SettingsWrite.h"
#include "core/platform/SecretStore.h"

#include <QPointer>
#include <QSettings>

namespace vantrel {

using Status = platform::SecretStore::Status;

namespace {
void logKeychainError(const QString &what, const QString &detail)
{
    qCCritical(Log::storage()).noquote() << "KeychainManager:" << what << "-" << detail;
}

// A mark only, no secret: the settings file outlives the run, as the item does.
const QString kRemovalPendingKey = QStringLiteral("KeychainManager/sessionRemovalPending");

bool removalPending(const QSettings *settings)
{
    return settings && settings->value(kRemovalPendingKey, false).toBool();
}

// Written through at once: the application may quit (or be ended) while the removal waits for
// an unlock prompt. False when the settings file could not be written.
bool setRemovalPending(QSettings *settings, bool pending)
{
    if (!settings || removalPending(settings) == pending)
        return true;
    if (pending)
        settings->setValue(kRemovalPendingKey, true);
    else
        settings->remove(kRemovalPendingKey);
    return SettingsWrite::commit(*settings);
}
}

KeychainManager::KeychainManager(platform::SecretStore *store, QSettings *settings, QObject *parent)
    : QObject(parent), m_store(PlatformLayers::required(store, "secret store")), m_settings(settings)
{
}

bool KeychainManager::sessionRemovalPending() const
{
    return removalPending(m_settings);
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

void KeychainManager::setRemovalMarkNotSaved(bool notSaved)
{
    if (notSaved == m_removalMarkNotSaved)
        return;
    m_removalMarkNotSaved = notSaved;
    Q_EMIT readProblemChanged();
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
    QPointer<platform::SecretStore> secrets = m_store;
    QPointer<QSettings> settings = m_settings;
    const quint64 ticket = ++m_writesAsked;
    // The item there now is an older session's (another account's, maybe): until this store
    // gets through, it is marked for removal as a sign-out marks it, so a store the keychain
    // refuses (its unlock prompt dismissed, the application ended first) can never let the next
    // start restore it. A mark the settings file did not take is told with the store's failure.
    if (!setRemovalPending(settings, true))
        setRemovalMarkNotSaved(true);
    // What a read or removal found is about that older session: this sign-in replaces it.
    if (m_readProblem == ReadProblem::Unreadable || m_readProblem == ReadProblem::NotRemoved)
        setReadProblem(ReadProblem::None);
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
        // As for a read: the dismissed prompt is not shown again until the user asks.
        if (stored.status == Status::Locked)
            m_holdReads = true;
        setSessionNotKept(true);
        co_return false;
    }
    // The item a pending removal was after is replaced; a removal asked for since still follows.
    if (ticket == m_writesAsked) {
        setRemovalPending(settings, false);
        setRemovalMarkNotSaved(false);
    }
    keychainAnswered();
    setSessionNotKept(false);
    co_return true;
}

QCoro::Task<std::optional<FirebaseUser>> KeychainManager::loadSession()
{
    QPointer<KeychainManager> self(this);
    QPointer<platform::SecretStore> secrets = m_store;
    QPointer<QSettings> settings = m_settings;
    const quint64 ticket = m_writesAsked;
    co_await m_queue.turn();
    const TaskQueue::Turn turn(&m_queue);
    if (!self || !secrets || m_holdReads)
        co_return std::nullopt;
    if (removalPending(settings)) {
        // The user signed out: the item still there is theirs no more, and it goes before
        // anything reads it.
        co_await removeSession(secrets, settings, ticket);
        co_return std::nullopt;
    }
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
        // A store or removal asked for while this read waited replaces the item it was after:
        // that one's outcome is what the user reads.
        if (ticket == m_writesAsked)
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
    QPointer<platform::SecretStore> secrets = m_store;
    QPointer<QSettings> settings = m_settings;
    const quint64 ticket = ++m_writesAsked;
    // Marked before the keychain is asked: the removal may wait for an unlock prompt that the
    // user dismisses, or the application may end first. A mark the settings file did not take
    // lasts for this run only: told with the removal's failure, which would not stick. (It stays
    // told until the removal gets through: a mark already held in memory is not written again.)
    if (!setRemovalPending(settings, true))
        setRemovalMarkNotSaved(true);
    co_await m_queue.turn();
    const TaskQueue::Turn turn(&m_queue);
    if (!self || !secrets)
        co_return;
    co_await removeSession(secrets, settings, ticket);
}

QCoro::Task<void> KeychainManager::removeSession(platform::SecretStore *secrets, QSettings *settings, quint64 ticket)
{
    QPointer<KeychainManager> self(this);
    QPointer<QSettings> mark(settings);
    const auto removed = co_await secrets->remove(service, sessionKey);
    if (!self)
        co_return;
    switch (removed.status) {
    case Status::Success:
    case Status::NotFound:
        // A store or removal asked for since then runs after this one and settles the mark.
        if (ticket == m_writesAsked)
            setRemovalPending(mark, false);
        setRemovalMarkNotSaved(false);
        keychainAnswered();
        break;
    case Status::Locked:
        // As for a read: the dismissed prompt is not shown again until the user asks.
        m_holdReads = true;
        [[fallthrough]];
    case Status::Failure:
    case Status::Unavailable:
        logKeychainError(QStringLiteral("Failed to remove session"), removed.detail);
        setReadProblem(ReadProblem::NotRemoved);
        break;
    }
}

} // namespace vantrel
