#pragma once

#include "shortcuts/Shortcut.h"
#include "shortcuts/ShortcutRequests.h"
#include "shortcuts/ShortcutResponses.h"
#include "shortcuts/ShortcutV2.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>

class QSettings;

namespace vantrel {

class ShortcutsClientV2;

// The shortcuts an older version kept only on this computer ("local_shortcuts" in the
// settings): whether the backend still has to take them over, and their upload.
class LocalShortcutMigration : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    LocalShortcutMigration(ShortcutsClientV2 *client, QSettings *settings, Clock clock, QObject *parent = nullptr);

    // True when the backend has not migrated the account and local shortcuts exist. A failed
    // status request is not reported: the local data decides alone.
    QCoro::Task<bool> isNeeded();

    struct Upload {
        QList<Shortcut> sent;
        MigrationResult result;
        // The backend took every shortcut: nothing is kept locally any more.
        bool everythingTaken() const { return result.errors == 0 && result.conflicts == 0; }
    };
    // Sends every local shortcut (also none); throws what the client throws. When the backend
    // took everything the local list goes.
    QCoro::Task<Upload> upload();
    // After an upload that left conflicts or failures, and a reload: keeps of the sent list
    // only what the backend does not hold now.
    void keepOnlyUnmigrated(const QList<Shortcut> &sent, const QList<ShortcutV2> &backend);

    // The stored list; empty when there is none or it cannot be read.
    QList<Shortcut> load() const;
    // Every local shortcut under its migration id, with now as its local change time.
    static MigrationRequest request(const QList<Shortcut> &local, const QDateTime &now);
    // The id a local shortcut is migrated under (name, "-", key sequence, hashed).
    static QString migrationId(const Shortcut &shortcut);

private:
    void forget();

    QPointer<ShortcutsClientV2> m_client;
    QSettings *m_settings;
    Clock m_clock;
};

} // namespace vantrel
