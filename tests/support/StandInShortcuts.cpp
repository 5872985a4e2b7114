/*
 * In-memory shortcut service for tests, holding each user's shortcut records in insertion order
 * plus per-user migration state. add builds every stored record, so create, migrate and
 * seedDefaults all get a fresh UUID id, version 1 and equal createdAt and updatedAt. The routes
 * then read or patch records through find. Each route first resolves the caller with userFor and
 * answers 401 without a user. Create and migration bodies share validation through missingField.
 * migrate also remembers which client ids it has already taken, so repeats count as conflicts.
 */
#include "StandInShortcuts.h"

#include <QJsonArray>
#include <QUuid>

namespace vantrel::testing {

namespace {

struct DefaultShortcut {
    const char *name;
    const char *keyCombo;
    const char *prompt;
    const char *action;
};

// These are the three defaults seedDefaults creates; a user who already has a shortcut with one of
// these names keeps it, and that default is skipped.
const DefaultShortcut defaultShortcuts[] = {
    {"Fix Grammar", "⌘+⇧+G", "Fix the grammar and spelling of the following text:", "clipboard"},
    {"Summarize", "⌘+⇧+S", "Summarize the following text:", "popup"},
    {"Explain", "⌘+⇧+E", "Explain the following text in simple words:", "popup"},
};

StandInReply unauthorized()
{
    return StandInReply::error(401, QStringLiteral("unauthorized"), QStringLiteral("Invalid or expired token"));
}

StandInReply badRequest(const QString &message)
{
    return StandInReply::error(400, QStringLiteral("bad_request"), message);
}

bool isAction(const QJsonValue &v)
{
    // Only the exact lower-case strings "popup" and "clipboard" pass.
    return v.isString() && (v.toString() == QLatin1String("popup") || v.toString() == QLatin1String("clipboard"));
}

// The fields a create or migration body must carry; empty when all are there.
QString missingField(const QJsonObject &body)
{
    // Keys are checked in this order and the first failure is returned: a body lacking both model
    // and outputAction reports "model".
    for (const char *key : {"name", "keyCombo", "promptTemplate", "model"})
        if (!body.value(QLatin1String(key)).isString())
            return QString::fromLatin1(key);
    if (!isAction(body.value(QLatin1String("outputAction"))))
        return QStringLiteral("outputAction");
    // isActive may be absent but must be a bool if present; shareWithCommunity may also be null.
    if (body.contains(QLatin1String("isActive")) && !body.value(QLatin1String("isActive")).isBool())
        return QStringLiteral("isActive");
    const QJsonValue share = body.value(QLatin1String("shareWithCommunity"));
    if (!share.isUndefined() && !share.isNull() && !share.isBool())
        return QStringLiteral("shareWithCommunity");
    return {};
}

} // namespace

QString StandInShortcuts::dateText(const QDateTime &date)
{
    // Converted to UTC first, so stored dates end in Z and carry milliseconds whatever the input's
    // time zone.
    return date.toUTC().toString(Qt::ISODateWithMs);
}

QString StandInShortcuts::emailOf(const QString &userId) const
{
    // Falls back to the user id itself when no email is known for that user.
    return m_emails.value(userId, userId);
}

QJsonObject StandInShortcuts::add(const QString &userId, const QString &name, const QString &keyCombo,
                                  const QString &promptTemplate, const QString &model, const QString &outputAction)
{
    // One timestamp is read for both fields, so a new record has createdAt equal to updatedAt.
    const QString now = dateText(QDateTime::currentDateTimeUtc());
    QJsonObject record{
        {"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
        {"userEmail", emailOf(userId)},
        {"name", name},
        {"keyCombo", keyCombo},
        {"promptTemplate", promptTemplate},
        {"model", model},
        {"outputAction", outputAction},
        {"isActive", true},
        {"shareWithCommunity", false},
        {"createdAt", now},
        {"updatedAt", now},
        {"version", 1},
    };
    // Appended at the end with no duplicate checks; the create route relies on this to patch the
    // new record through last().
    m_shortcuts[userId].append(record);
    return record;
}

QJsonObject *StandInShortcuts::find(const QString &userId, const QString &id)
{
    // operator[] creates an empty list for an unknown user. The returned pointer points into that
    // list and is only good until the list is next changed.
    auto &list = m_shortcuts[userId];
    for (auto &record : list)
        if (record.value(QLatin1String("id")).toString() == id)
            return &record;
    return nullptr;
}

void StandInShortcuts::setId(const QString &userId, const QString &id, const QString &newId)
{
    // An unknown id is ignored.
    if (QJsonObject *record = find(userId, id))
        record->insert(QStringLiteral("id"), newId);
}

int StandInShortcuts::seedDefaults(const QString &userId, int *skipped)
{
    int created = 0, skip = 0;
    for (const auto &d : defaultShortcuts) {
        const QString name = QString::fromUtf8(d.name);
        bool exists = false;
        // The name match is exact and case-sensitive: a user already holding "Summarize" gets 2
        // created and 1 skipped.
        for (const auto &record : m_shortcuts.value(userId))
            exists = exists || record.value(QLatin1String("name")).toString() == name;
        if (exists) {
            ++skip;
            continue;
        }
        add(userId, name, QString::fromUtf8(d.keyCombo), QString::fromUtf8(d.prompt), QStringLiteral("gemini-2.5-flash"),
            QString::fromLatin1(d.action));
        ++created;
    }
    // skipped is optional; pass null when only the created count matters.
    if (skipped)
        *skipped = skip;
    return created;
}

void StandInShortcuts::install(StandInBackend &backend)
{
    // The pointer is captured by every route, so the backend must outlive them, as must this
    // module.
    StandInBackend *b = &backend;

    backend.route("GET", QStringLiteral("/v2/shortcuts"), [this, b](const RecordedRequest &request, const QStringList &) {
        const QString user = b->userFor(request);
        if (user.isEmpty())
            return unauthorized();
        QJsonArray list;
        for (const auto &record : m_shortcuts.value(user))
            list.append(record);
        return StandInReply::json(QJsonObject{{"success", true}, {"shortcuts", list}});
    });

    backend.route("POST", QStringLiteral("/v2/shortcuts"), [this, b](const RecordedRequest &request, const QStringList &) {
        const QString user = b->userFor(request);
        if (user.isEmpty())
            return unauthorized();
        const QJsonObject body = request.json();
        // Every validation failure reads "Invalid field: " followed by the first bad key.
        if (const QString missing = missingField(body); !missing.isEmpty())
            return badRequest(QStringLiteral("Invalid field: ") + missing);
        add(user, body.value("name").toString(), body.value("keyCombo").toString(),
                                 body.value("promptTemplate").toString(), body.value("model").toString(),
                                 body.value("outputAction").toString());
        // add does not take the flags, so they are applied afterwards to the just-appended record:
        // isActive defaults to true, and an absent or null shareWithCommunity to false.
        QJsonObject &stored = m_shortcuts[user].last();
        stored.insert("isActive", body.value("isActive").toBool(true));
        stored.insert("shareWithCommunity", body.value("shareWithCommunity").toBool(false));
        return StandInReply::json(QJsonObject{{"success", true}, {"shortcut", stored}}, 201);
    });

    // Before "/v2/shortcuts/:id", which would take the same path.
    backend.route("GET", QStringLiteral("/v2/shortcuts/migration-status"), [this, b](const RecordedRequest &request, const QStringList &) {
        const QString user = b->userFor(request);
        if (user.isEmpty())
            return unauthorized();
        const Migration m = m_migrations.value(user);
        QJsonObject status{{"migrationDone", m.done}};
        if (m.at)
            status.insert("migratedAt", dateText(*m.at));
        // migratedCount appears only once a migration has run.
        if (m.done)
            status.insert("migratedCount", m.count);
        return StandInReply::json(QJsonObject{{"success", true}, {"status", status}});
    });

    backend.route("POST", QStringLiteral("/v2/shortcuts/migrate"), [this, b](const RecordedRequest &request, const QStringList &) {
        const QString user = b->userFor(request);
        if (user.isEmpty())
            return unauthorized();
        const QJsonValue list = request.json().value("shortcuts");
        if (!list.isArray())
            return badRequest(QStringLiteral("shortcuts must be an array"));
        qint64 migrated = 0, conflicts = 0, errors = 0;
        for (const QJsonValue &v : list.toArray()) {
            const QJsonObject item = v.toObject();
            // A malformed item counts as an error and the rest of the batch still runs; besides
            // the create fields, items need a string id and a string localUpdatedAt.
            if (!v.isObject() || !item.value("id").isString() || !item.value("localUpdatedAt").isString()
                || !missingField(item).isEmpty()) {
                ++errors;
                continue;
            }
            const QString id = item.value("id").toString();
            const QString combo = item.value("keyCombo").toString();
            // A conflict is either a client id this user already migrated or a keyCombo equal to
            // any stored shortcut's, including ones added earlier in the same batch: two items
            // with the same combo give one migrated and one conflict.
            bool conflict = m_migratedIds.value(user).contains(id);
            for (const auto &record : m_shortcuts.value(user))
                conflict = conflict || (!combo.isEmpty() && record.value("keyCombo").toString() == combo);
            if (conflict) {
                ++conflicts;
                continue;
            }
            m_migratedIds[user].insert(id);
            // The stored copy gets a new UUID rather than the client id, and takes the default
            // isActive and shareWithCommunity.
            add(user, item.value("name").toString(), combo, item.value("promptTemplate").toString(),
                item.value("model").toString(), item.value("outputAction").toString());
            ++migrated;
        }
        Migration &m = m_migrations[user];
        // Marked done and restamped on every call, even when nothing migrated; the count
        // accumulates across calls.
        m.done = true;
        m.at = QDateTime::currentDateTimeUtc();
        m.count += migrated;
        return StandInReply::json(QJsonObject{
            {"success", true},
            {"result", QJsonObject{{"migrated", migrated}, {"conflicts", conflicts}, {"errors", errors}}}});
    });

    backend.route("POST", QStringLiteral("/v2/shortcuts/seed-defaults"), [this, b](const RecordedRequest &request, const QStringList &) {
        const QString user = b->userFor(request);
        if (user.isEmpty())
            return unauthorized();
        int skipped = 0;
        const int created = seedDefaults(user, &skipped);
        // errors is always 0 here.
        return StandInReply::json(QJsonObject{
            {"success", true},
            {"message", QStringLiteral("Default shortcuts seeded")},
            {"result", QJsonObject{{"created", created}, {"skipped", skipped}, {"errors", 0}}}});
    });

    backend.route("GET", QStringLiteral("/v2/shortcuts/:id"), [this, b](const RecordedRequest &request, const QStringList &params) {
        const QString user = b->userFor(request);
        if (user.isEmpty())
            return unauthorized();
        // params.value(0) gives an empty id when no parameter was captured, which then finds
        // nothing.
        const QJsonObject *record = find(user, params.value(0));
        if (!record)
            return StandInReply::error(404, QStringLiteral("not_found"), QStringLiteral("Shortcut not found"));
        return StandInReply::json(QJsonObject{{"success", true}, {"shortcut", *record}});
    });

    backend.route("PUT", QStringLiteral("/v2/shortcuts/:id"), [this, b](const RecordedRequest &request, const QStringList &params) {
        const QString user = b->userFor(request);
        if (user.isEmpty())
            return unauthorized();
        QJsonObject *record = find(user, params.value(0));
        if (!record)
            return StandInReply::error(404, QStringLiteral("not_found"), QStringLiteral("Shortcut not found"));
        const QJsonObject body = request.json();
        // Absent keys are left as they are; a present non-string value answers 400.
        for (const char *key : {"name", "keyCombo", "promptTemplate", "model"}) {
            const QJsonValue v = body.value(QLatin1String(key));
            if (v.isUndefined())
                continue;
            if (!v.isString())
                return badRequest(QStringLiteral("Invalid field: ") + QLatin1String(key));
            record->insert(QLatin1String(key), v);
        }
        if (body.contains("outputAction")) {
            if (!isAction(body.value("outputAction")))
                return badRequest(QStringLiteral("Invalid field: outputAction"));
            record->insert("outputAction", body.value("outputAction"));
        }
        // Non-bool values for the flags are ignored rather than rejected.
        for (const char *key : {"isActive", "shareWithCommunity"})
            if (body.value(QLatin1String(key)).isBool())
                record->insert(QLatin1String(key), body.value(QLatin1String(key)));
        // Every successful PUT bumps updatedAt and version, even with an empty body: version 1
        // becomes 2.
        record->insert("updatedAt", dateText(QDateTime::currentDateTimeUtc()));
        record->insert("version", record->value("version").toInteger() + 1);
        return StandInReply::json(QJsonObject{{"success", true}, {"shortcut", *record}});
    });

    backend.route("DELETE", QStringLiteral("/v2/shortcuts/:id"), [this, b](const RecordedRequest &request, const QStringList &params) {
        const QString user = b->userFor(request);
        if (user.isEmpty())
            return unauthorized();
        auto &list = m_shortcuts[user];
        const QString id = params.value(0);
        // removeIf returns how many records matched; zero answers 404.
        const auto removed = list.removeIf([&](const QJsonObject &r) { return r.value("id").toString() == id; });
        if (removed == 0)
            return StandInReply::error(404, QStringLiteral("not_found"), QStringLiteral("Shortcut not found"));
        return StandInReply::json(QJsonObject{{"success", true}, {"message", QStringLiteral("Shortcut deleted")}});
    });
}

} // namespace vantrel::testing
