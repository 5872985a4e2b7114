#pragma once

#include "shortcuts/Shortcut.h"
#include "shortcuts/ShortcutRequests.h"
#include "shortcuts/ShortcutV2.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace vantrel {

// The shortcuts an older version kept only on this computer ("local_shortcuts" in the
// settings) and the request that hands them to the backend.
class LocalShortcutMigration
{
public:
    // The stored list; empty when there is none or it cannot be read.
    static QList<Shortcut> load();
    // Every local shortcut under its migration id, with now as its local change time.
    static MigrationRequest request(const QList<Shortcut> &local, const QDateTime &now);
    // The backend took everything: the local list goes.
    static void forget();
    // Keeps of the sent list only what the backend does not hold now (conflicts, failures).
    static void keepOnlyUnmigrated(const QList<Shortcut> &sent, const QList<ShortcutV2> &backend);
    // The id a local shortcut is migrated under (name, "-", key sequence, hashed).
    static QString migrationId(const Shortcut &shortcut);
};

} // namespace vantrel
