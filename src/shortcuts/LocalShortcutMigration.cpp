/*
 * Handles shortcuts kept under "local_shortcuts" in the settings. It decides whether they still
 * need uploading, sends them under ids derived from content, and trims or deletes the stored list
 * from the backend's answer. isNeeded asks the backend for its migration status. upload sends
 * everything and drops the list only when nothing failed or conflicted. keepOnlyUnmigrated covers
 * the partial case after a reload.
 */
#include "shortcuts/LocalShortcutMigration.h"

#include "core/Json.h"
#include "shortcuts/ShortcutsClientV2.h"

#include <QHash>
#include <QSettings>

namespace vantrel {

namespace {

const QString localShortcutsKey = QStringLiteral("local_shortcuts");

// 64-bit FNV-1a over the UTF-16 code units: equal texts give equal values in every run.
qint64 stableHash(const QString &text)
{
    quint64 hash = 14695981039346656037ULL;
    for (QChar c : text) {
        const char16_t unit = c.unicode();
        // Each UTF-16 unit is fed as two bytes, low byte first. The result therefore depends only
        // on the text, not on platform or run.
        for (int shift : {0, 8}) {
            hash ^= quint64((unit >> shift) & 0xFF);
            hash *= 1099511628211ULL;
        }
    }
    return qint64(hash);
}

} // namespace

LocalShortcutMigration::LocalShortcutMigration(ShortcutsClientV2 *client, QSettings *settings, Clock clock, QObject *parent)
    : QObject(parent), m_client(client), m_settings(settings), m_clock(std::move(clock))
{
}

QCoro::Task<bool> LocalShortcutMigration::isNeeded()
{
    // Both pointers are checked after the await, because either object may be destroyed while the
    // request is out.
    QPointer<LocalShortcutMigration> self(this);
    QPointer<ShortcutsClientV2> client = m_client;
    std::optional<BackendMigrationStatus> status;
    try {
        if (client)
            status = co_await client->checkMigrationStatus();
    } catch (...) {
        // Not reported: the local data decides alone.
    }
    if (!self)
        co_return false;
    if (status && status->migrationDone)
        co_return false;
    co_return !load().isEmpty();
}

QCoro::Task<LocalShortcutMigration::Upload> LocalShortcutMigration::upload()
{
    QPointer<LocalShortcutMigration> self(this);
    QPointer<ShortcutsClientV2> client = m_client;
    Upload upload;
    upload.sent = load();
    // The request is built before the client check, so a missing client throws after the local
    // list has already been read.
    const MigrationRequest request = LocalShortcutMigration::request(upload.sent, m_clock());
    if (!client)
        throw std::runtime_error("the shortcuts client is gone");
    upload.result = co_await client->migrateLocalShortcuts(request);
    // Partial success keeps the whole list; keepOnlyUnmigrated trims it later.
    if (self && upload.everythingTaken())
        forget();
    co_return upload;
}

QList<Shortcut> LocalShortcutMigration::load() const
{
    const QVariant stored = m_settings->value(localShortcutsKey);
    // A missing value, or one that is not a byte array, reads as no shortcuts. So does a byte
    // array that fails to decode.
    if (stored.typeId() != QMetaType::QByteArray)
        return {};
    try {
        return ShortcutList::decode(stored.toByteArray());
    } catch (const JsonDecodeError &) {
        return {};
    }
}

MigrationRequest LocalShortcutMigration::request(const QList<Shortcut> &local, const QDateTime &now)
{
    MigrationRequest request;
    QHash<QString, int> seen;
    const QString changed = toISOString(now);
    for (const Shortcut &s : local) {
        QString id = migrationId(s);
        // Two local shortcuts with the same name and keys still go out under distinct ids.
        const int occurrence = ++seen[id];
        if (occurrence > 1)
            id += QStringLiteral("-%1").arg(occurrence);
        request.shortcuts.append({id, s.name, s.keySequence.value_or(QString()), s.promptTemplate, s.llmModel,
                                  s.action, true, std::nullopt, changed});
    }
    return request;
}

void LocalShortcutMigration::forget()
{
    m_settings->remove(localShortcutsKey);
}

void LocalShortcutMigration::keepOnlyUnmigrated(const QList<Shortcut> &sent, const QList<ShortcutV2> &backend)
{
    QList<Shortcut> remaining;
    for (const Shortcut &s : sent) {
        const bool taken = std::any_of(backend.cbegin(), backend.cend(), [&](const ShortcutV2 &r) { return r.hasSameContentAs(s); });
        if (!taken)
            remaining.append(s);
    }
    // An unchanged count means nothing was taken, so the stored value is left unwritten.
    if (remaining.isEmpty())
        forget();
    else if (remaining.size() != sent.size())
        m_settings->setValue(localShortcutsKey, ShortcutList::encode(remaining));
}

QString LocalShortcutMigration::migrationId(const Shortcut &shortcut)
{
    return QString::number(stableHash(shortcut.name + QLatin1Char('-') + shortcut.keySequence.value_or(QString())));
}

} // namespace vantrel
