/*
 * Converts shortcuts between the backend's record and the app's local Shortcut, and reads and
 * writes the record's JSON form. Dates travel as text in one strict form: toISOString writes it,
 * and BackendDate accepts only that form, so a record survives toJson followed by fromJson. The
 * key combination is kept only as label text. parseKeyComboString derives the numeric key code and
 * modifier mask the local type needs. Conversion to the local form fills the fields the backend
 * lacks with fixed values. hasSameContentAs compares only the fields a user edits.
 */
#include "shortcuts/ShortcutV2.h"

#include "core/IsoDate.h"
#include "core/Json.h"
#include "shortcuts/KeyHelpers.h"
#include "shortcuts/ModifierSymbol.h"

#include <QRegularExpression>

namespace vantrel {

ShortcutV2 ShortcutV2::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("ShortcutV2"));
    ShortcutV2 s;
    // Every key is required except shareWithCommunity. The first missing or malformed key aborts
    // the decode, so no partial record is returned.
    s.id = r.string(QStringLiteral("id"));
    s.userEmail = r.string(QStringLiteral("userEmail"));
    s.name = r.string(QStringLiteral("name"));
    s.keyCombo = r.string(QStringLiteral("keyCombo"));
    s.promptTemplate = r.string(QStringLiteral("promptTemplate"));
    s.model = r.string(QStringLiteral("model"));
    s.outputAction = OutputActions::read(r, QStringLiteral("outputAction"));
    s.isActive = r.boolean(QStringLiteral("isActive"));
    // optBool keeps an absent flag apart from false; toJson writes the key back only when it is
    // set.
    s.shareWithCommunity = r.optBool(QStringLiteral("shareWithCommunity"));
    s.createdAt = BackendDate::read(r, QStringLiteral("createdAt"));
    s.updatedAt = BackendDate::read(r, QStringLiteral("updatedAt"));
    s.version = r.int64(QStringLiteral("version"));
    return s;
}

QJsonObject ShortcutV2::toJson() const
{
    QJsonObject o{
        {QStringLiteral("id"), id},
        {QStringLiteral("userEmail"), userEmail},
        {QStringLiteral("name"), name},
        {QStringLiteral("keyCombo"), keyCombo},
        {QStringLiteral("promptTemplate"), promptTemplate},
        {QStringLiteral("model"), model},
        {QStringLiteral("outputAction"), wire::word(outputAction)},
        {QStringLiteral("isActive"), isActive},
        {QStringLiteral("createdAt"), toISOString(createdAt)},
        {QStringLiteral("updatedAt"), toISOString(updatedAt)},
        {QStringLiteral("version"), version},
    };
    if (shareWithCommunity)
        o.insert(QStringLiteral("shareWithCommunity"), *shareWithCommunity);
    return o;
}

bool ShortcutV2::operator==(const ShortcutV2 &other) const
{
    // Dates compare by milliseconds since the epoch, so the same instant held in different time
    // specs counts as equal.
    return id == other.id && userEmail == other.userEmail && name == other.name && keyCombo == other.keyCombo
        && promptTemplate == other.promptTemplate && model == other.model && outputAction == other.outputAction
        && isActive == other.isActive && shareWithCommunity == other.shareWithCommunity
        && createdAt.toMSecsSinceEpoch() == other.createdAt.toMSecsSinceEpoch()
        && updatedAt.toMSecsSinceEpoch() == other.updatedAt.toMSecsSinceEpoch() && version == other.version;
}

Shortcut ShortcutV2::toLegacyShortcut() const
{
    const auto [code, mask] = parseKeyComboString(keyCombo);
    Shortcut s;
    s.id = id;
    // The backend record has no user id, scope, bundles, temperature, token limit or format. These
    // get fixed values here, whatever the local shortcut held before.
    s.userId = std::nullopt;
    s.name = name;
    s.keyCode = code;
    s.modifiers = mask;
    s.scope = QStringLiteral("global");
    s.scopedBundles = QStringList();
    s.promptTemplate = promptTemplate;
    s.llmModel = model;
    s.temperature = 0.7;
    s.maxTokens = 8192;
    s.action = outputAction;
    s.outputFormat = QStringLiteral("text");
    s.createdAt = toISOString(createdAt);
    s.updatedAt = toISOString(updatedAt);
    // The full label text is kept, so a multi-step sequence survives even though keyCode and
    // modifiers hold only its first step.
    s.keySequence = keyCombo;
    // An absent share flag becomes false on the local side.
    s.shareWithCommunity = shareWithCommunity.value_or(false);
    return s;
}

std::pair<qint64, qint64> ShortcutV2::parseKeyComboString(const QString &text)
{
    // The combination the hot key registers is the first step's: never a union of the steps,
    // which would be a combination the user never chose.
    const QList<KeyStep> steps = KeyHelpers::parseSequenceLabels(text);
    if (!steps.isEmpty())
        return {steps.first().keyCode, steps.first().modifiers};

    // No key named: code 0, with whatever modifiers the text holds.
    qint64 mask = 0;
    // This is the fallback when no key step is found. Each modifier whose symbol appears anywhere
    // in the text sets its bit. Example: text holding only the command and shift symbols gives {0,
    // commandMask | shiftMask}; empty text gives {0, 0}.
    const std::pair<ModifierSymbol, qint64> bits[] = {
        {ModifierSymbol::command, KeyHelpers::commandMask},
        {ModifierSymbol::option, KeyHelpers::optionMask},
        {ModifierSymbol::control, KeyHelpers::controlMask},
        {ModifierSymbol::shift, KeyHelpers::shiftMask},
    };
    for (const auto &[symbol, bit] : bits)
        if (text.contains(wire::word(symbol)))
            mask |= bit;
    return {0, mask};
}

ShortcutV2 toShortcutV2(const Shortcut &shortcut, const QString &userEmail, const QDateTime &now)
{
    ShortcutV2 r;
    r.id = shortcut.id;
    r.userEmail = userEmail;
    r.name = shortcut.name;
    // A missing key sequence becomes empty text, which parses back to code 0 with no modifiers.
    r.keyCombo = shortcut.keySequence.value_or(QString());
    r.promptTemplate = shortcut.promptTemplate;
    r.model = shortcut.llmModel;
    r.outputAction = shortcut.action;
    // The new record is marked active at version 1, whatever the local shortcut's state.
    r.isActive = true;
    r.shareWithCommunity = shortcut.shareWithCommunity;
    r.createdAt = now;
    r.updatedAt = now;
    r.version = 1;
    return r;
}

QList<ShortcutV2> toShortcutV2s(const QList<Shortcut> &shortcuts, const QString &userEmail, const QDateTime &now)
{
    QList<ShortcutV2> out;
    out.reserve(shortcuts.size());
    for (const Shortcut &s : shortcuts)
        out.append(toShortcutV2(s, userEmail, now));
    return out;
}

QList<Shortcut> toLegacyShortcuts(const QList<ShortcutV2> &records)
{
    QList<Shortcut> out;
    out.reserve(records.size());
    for (const ShortcutV2 &r : records)
        out.append(r.toLegacyShortcut());
    return out;
}

QString toISOString(const QDateTime &date)
{
    return IsoDate::formatWithMilliseconds(date);
}

namespace BackendDate {

std::optional<QDateTime> parse(const QString &text)
{
    // ASCII digits only, exactly three fraction digits and the letter Z: the one form the
    // backend writes. The parse itself never goes through a locale or calendar.
    static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z$"));
    // Text without fraction digits, with six fraction digits, or with an offset instead of "Z"
    // returns nullopt before IsoDate sees it.
    if (!form.match(text).hasMatch())
        return std::nullopt;
    return IsoDate::parse(text);
}

QDateTime read(const JsonReader &reader, const QString &key)
{
    // reader.string rejects a missing or non-string value before the date form is checked.
    const auto parsed = parse(reader.string(key));
    // reader.fail reports the key and the expected form as a decode error, so the dereference
    // below is reached only with a parsed date.
    if (!parsed)
        reader.fail(key, QStringLiteral("a date in the form yyyy-MM-ddTHH:mm:ss.SSSZ"));
    return *parsed;
}

std::optional<QDateTime> readOptional(const JsonReader &reader, const QString &key)
{
    // Only absence gives nullopt. A present key with a null, non-string or malformed value still
    // fails through read.
    if (!reader.has(key))
        return std::nullopt;
    return read(reader, key);
}

} // namespace BackendDate

bool ShortcutV2::hasSameContentAs(const Shortcut &local) const
{
    // Ids, owner, activity, sharing, dates and version are left out of the comparison. A local
    // shortcut without a key sequence matches a record whose keyCombo is empty.
    return name == local.name && keyCombo == local.keySequence.value_or(QString()) && promptTemplate == local.promptTemplate
        && model == local.llmModel && outputAction == local.action;
}

} // namespace vantrel
