/*
 * Builds and reads the JSON bodies of shortcut requests: creating one shortcut, changing some
 * fields of one, and migrating a batch of local shortcuts. Each type's toJson and fromJson share
 * key names. The from() builders at the end turn a backend record into a create or an update
 * request. The output action is written with wire::word and read back through OutputActions.
 */
#include "shortcuts/ShortcutRequests.h"

#include "core/Json.h"

#include <QJsonArray>

namespace vantrel {

// Every key is written, shareWithCommunity included, unlike the migration body where it may be
// absent.
QJsonObject CreateShortcutRequest::toJson() const
{
    return QJsonObject{
        {QStringLiteral("name"), name},
        {QStringLiteral("keyCombo"), keyCombo},
        {QStringLiteral("promptTemplate"), promptTemplate},
        {QStringLiteral("model"), model},
        {QStringLiteral("outputAction"), wire::word(outputAction)},
        {QStringLiteral("isActive"), isActive},
        {QStringLiteral("shareWithCommunity"), shareWithCommunity},
    };
}

// The braced list fills the members in declaration order, so these reads must stay in the struct's
// order. They run left to right, so a throwing read stops at the first bad key in this order.
CreateShortcutRequest CreateShortcutRequest::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("CreateShortcutRequest"));
    return {r.string(QStringLiteral("name")),
            r.string(QStringLiteral("keyCombo")),
            r.string(QStringLiteral("promptTemplate")),
            r.string(QStringLiteral("model")),
            OutputActions::read(r, QStringLiteral("outputAction")),
            r.boolean(QStringLiteral("isActive")),
            r.boolean(QStringLiteral("shareWithCommunity"))};
}

// Only fields that are set go out, so a request with none set is the empty object and a field left
// unset is not sent at all.
QJsonObject UpdateShortcutRequest::toJson() const
{
    QJsonObject o;
    if (name)
        o.insert(QStringLiteral("name"), *name);
    if (keyCombo)
        o.insert(QStringLiteral("keyCombo"), *keyCombo);
    if (promptTemplate)
        o.insert(QStringLiteral("promptTemplate"), *promptTemplate);
    if (model)
        o.insert(QStringLiteral("model"), *model);
    if (outputAction)
        o.insert(QStringLiteral("outputAction"), wire::word(*outputAction));
    if (isActive)
        o.insert(QStringLiteral("isActive"), *isActive);
    if (shareWithCommunity)
        o.insert(QStringLiteral("shareWithCommunity"), *shareWithCommunity);
    return o;
}

UpdateShortcutRequest UpdateShortcutRequest::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("UpdateShortcutRequest"));
    UpdateShortcutRequest u;
    u.name = r.optString(QStringLiteral("name"));
    u.keyCombo = r.optString(QStringLiteral("keyCombo"));
    u.promptTemplate = r.optString(QStringLiteral("promptTemplate"));
    u.model = r.optString(QStringLiteral("model"));
    u.outputAction = OutputActions::readOptional(r, QStringLiteral("outputAction"));
    u.isActive = r.optBool(QStringLiteral("isActive"));
    u.shareWithCommunity = r.optBool(QStringLiteral("shareWithCommunity"));
    return u;
}

QJsonObject MigrationShortcut::toJson() const
{
    QJsonObject o{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("keyCombo"), keyCombo},
        {QStringLiteral("promptTemplate"), promptTemplate},
        {QStringLiteral("model"), model},
        {QStringLiteral("outputAction"), wire::word(outputAction)},
        {QStringLiteral("isActive"), isActive},
        {QStringLiteral("localUpdatedAt"), localUpdatedAt},
    };
    // shareWithCommunity is the only key a migration entry may leave out; localUpdatedAt is always
    // sent.
    if (shareWithCommunity)
        o.insert(QStringLiteral("shareWithCommunity"), *shareWithCommunity);
    return o;
}

MigrationShortcut MigrationShortcut::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("MigrationShortcut"));
    MigrationShortcut m;
    m.id = r.string(QStringLiteral("id"));
    m.name = r.string(QStringLiteral("name"));
    m.keyCombo = r.string(QStringLiteral("keyCombo"));
    m.promptTemplate = r.string(QStringLiteral("promptTemplate"));
    m.model = r.string(QStringLiteral("model"));
    m.outputAction = OutputActions::read(r, QStringLiteral("outputAction"));
    m.isActive = r.boolean(QStringLiteral("isActive"));
    m.shareWithCommunity = r.optBool(QStringLiteral("shareWithCommunity"));
    m.localUpdatedAt = r.string(QStringLiteral("localUpdatedAt"));
    return m;
}

QJsonObject MigrationRequest::toJson() const
{
    QJsonArray array;
    for (const MigrationShortcut &s : shortcuts)
        array.append(s.toJson());
    return QJsonObject{{QStringLiteral("shortcuts"), array}};
}

MigrationRequest MigrationRequest::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("MigrationRequest"));
    return {r.list<MigrationShortcut>(QStringLiteral("shortcuts"), &MigrationShortcut::fromJson)};
}

CreateShortcutRequest CreateShortcutRequest::from(const ShortcutV2 &r)
{
    // A record without shareWithCommunity becomes false here, so the request always carries the
    // key.
    return {r.name, r.keyCombo, r.promptTemplate, r.model, r.outputAction, r.isActive, r.shareWithCommunity.value_or(false)};
}

UpdateShortcutRequest UpdateShortcutRequest::from(const ShortcutV2 &r)
{
    // Every field is set, so an update built from a record sends all seven keys, not only the ones
    // that changed.
    return {r.name, r.keyCombo, r.promptTemplate, r.model, r.outputAction, r.isActive, r.shareWithCommunity.value_or(false)};
}

} // namespace vantrel
