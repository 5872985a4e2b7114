/*
 * Converts a Shortcut to and from the JSON object kept in the settings, and whole lists to and
 * from bytes. fromJson and toJson use the same key names, so a key renamed in only one of them
 * makes stored lists fail to decode. ShortcutList::decode builds on fromJson, one element at a
 * time.
 */
#include "shortcuts/Shortcut.h"

#include "core/Json.h"

#include <QJsonArray>

namespace vantrel {

Shortcut Shortcut::fromJson(const QJsonObject &object)
{
    // Each read is named after its key. optString and optStringList read the three optional
    // fields, and every other read is one of the fourteen required ones.
    const JsonReader r(object, QStringLiteral("Shortcut"));
    Shortcut s;
    s.id = r.string(QStringLiteral("id"));
    s.userId = r.optString(QStringLiteral("userId"));
    s.name = r.string(QStringLiteral("name"));
    s.keyCode = r.int64(QStringLiteral("keyCode"));
    s.modifiers = r.int64(QStringLiteral("modifiers"));
    s.scope = r.string(QStringLiteral("scope"));
    s.scopedBundles = r.optStringList(QStringLiteral("scopedBundles"));
    s.promptTemplate = r.string(QStringLiteral("promptTemplate"));
    s.llmModel = r.string(QStringLiteral("llmModel"));
    s.temperature = r.number(QStringLiteral("temperature"));
    s.maxTokens = r.int64(QStringLiteral("maxTokens"));
    s.action = OutputActions::read(r, QStringLiteral("action"));
    s.outputFormat = r.string(QStringLiteral("outputFormat"));
    s.createdAt = r.string(QStringLiteral("createdAt"));
    s.updatedAt = r.string(QStringLiteral("updatedAt"));
    s.keySequence = r.optString(QStringLiteral("keySequence"));
    s.shareWithCommunity = r.boolean(QStringLiteral("shareWithCommunity"));
    return s;
}

QJsonObject Shortcut::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    // The three optional fields are inserted only when set, so toJson never writes null and an
    // unset field stays absent when optString reads it back.
    if (userId)
        o.insert(QStringLiteral("userId"), *userId);
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("keyCode"), keyCode);
    o.insert(QStringLiteral("modifiers"), modifiers);
    o.insert(QStringLiteral("scope"), scope);
    if (scopedBundles)
        o.insert(QStringLiteral("scopedBundles"), QJsonArray::fromStringList(*scopedBundles));
    o.insert(QStringLiteral("promptTemplate"), promptTemplate);
    o.insert(QStringLiteral("llmModel"), llmModel);
    // Temperature goes through Json::finite under its key name, since a JSON number cannot hold
    // NaN or an infinity.
    o.insert(QStringLiteral("temperature"), Json::finite(temperature, QStringLiteral("temperature")));
    o.insert(QStringLiteral("maxTokens"), maxTokens);
    o.insert(QStringLiteral("action"), wire::word(action));
    o.insert(QStringLiteral("outputFormat"), outputFormat);
    o.insert(QStringLiteral("createdAt"), createdAt);
    o.insert(QStringLiteral("updatedAt"), updatedAt);
    if (keySequence)
        o.insert(QStringLiteral("keySequence"), *keySequence);
    o.insert(QStringLiteral("shareWithCommunity"), shareWithCommunity);
    return o;
}

namespace ShortcutList {

QByteArray encode(const QList<Shortcut> &shortcuts)
{
    QJsonArray array;
    for (const Shortcut &s : shortcuts)
        array.append(s.toJson());
    return Json::serialize(array);
}

QList<Shortcut> decode(const QByteArray &data)
{
    const QJsonArray array = Json::parseArray(data);
    QList<Shortcut> out;
    out.reserve(array.size());
    for (const QJsonValue &v : array) {
        // A single non-object element, such as 3 in [{...}, 3], throws for the whole array, and
        // the shortcuts already decoded before it are dropped with it.
        if (!v.isObject())
            throw JsonDecodeError(QStringLiteral("Expected a list of shortcuts."));
        out.append(Shortcut::fromJson(v.toObject()));
    }
    return out;
}

} // namespace ShortcutList

} // namespace vantrel
