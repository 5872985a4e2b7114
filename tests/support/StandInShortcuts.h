#pragma once

#include "StandInBackend.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

namespace vantrel::testing {

// The shortcut routes: list, create, read, update, delete, migration status, migration and
// the seeding of the default shortcuts. Records are kept per user, in creation order, with
// dates in the backend's form "yyyy-MM-ddTHH:mm:ss.SSSZ".
class StandInShortcuts : public StandInModule
{
public:
    void install(StandInBackend &backend) override;

    struct Migration {
        bool done = false;
        std::optional<QDateTime> at;
        qint64 count = 0;
    };

    // The e-mail the records of a user carry; the user id when none was set.
    QString emailOf(const QString &userId) const;
    void setEmail(const QString &userId, const QString &email) { m_emails.insert(userId, email); }

    QList<QJsonObject> shortcutsOf(const QString &userId) const { return m_shortcuts.value(userId); }
    // Adds a record as the create route would and returns it.
    QJsonObject add(const QString &userId, const QString &name, const QString &keyCombo,
                    const QString &promptTemplate = QStringLiteral("Fix this:"),
                    const QString &model = QStringLiteral("gemini-2.5-flash"),
                    const QString &outputAction = QStringLiteral("popup"));
    void clear(const QString &userId) { m_shortcuts.remove(userId); }
    // Gives a record another id, one the application may refuse to send ("", "..").
    void setId(const QString &userId, const QString &id, const QString &newId);
    // Creates the defaults the user lacks (by name); returns how many were created.
    int seedDefaults(const QString &userId, int *skipped = nullptr);

    Migration migrationOf(const QString &userId) const { return m_migrations.value(userId); }
    void setMigration(const QString &userId, const Migration &migration) { m_migrations.insert(userId, migration); }

    static QString dateText(const QDateTime &date);

private:
    QJsonObject *find(const QString &userId, const QString &id);

    QHash<QString, QList<QJsonObject>> m_shortcuts;
    QHash<QString, Migration> m_migrations;
    QHash<QString, QSet<QString>> m_migratedIds;
    QHash<QString, QString> m_emails;
};

} // namespace vantrel::testing
