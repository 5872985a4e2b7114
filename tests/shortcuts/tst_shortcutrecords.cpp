/*
 * Tests the JSON forms of shortcuts: the locally stored Shortcut, the backend's ShortcutV2, the
 * request bodies, and the response wrappers around them. It checks round trips, which malformed
 * values each decoder refuses by throwing JsonDecodeError, how key combo text becomes a key code
 * and a modifier mask, the conversions in both directions between Shortcut and ShortcutV2, and the
 * exact ISO date text that is written and accepted. Two helpers build one valid Shortcut and one
 * valid backend record. Most tests change one key in a copy and then assert that decoding succeeds
 * or throws.
 */
#include "core/Console.h"
#include "core/Json.h"
#include "shortcuts/Shortcut.h"
#include "shortcuts/ShortcutRequests.h"
#include "shortcuts/ShortcutResponses.h"
#include "shortcuts/ShortcutV2.h"
#include "TestEnvironment.h"

#include <QJsonDocument>
#include <QTest>

using namespace vantrel;

namespace {

// Invalid JSON would give a null document and so an empty object. Every literal passed here is
// expected to be valid.
QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The values are fixed so the size and content of toJson are known. The key sequence "⌘+⇧+K" goes
// with keyCode 40 and modifiers 768, the same pair the key combo parser gives for that text.
Shortcut sample()
{
    Shortcut s;
    s.id = QStringLiteral("4F1C8A2E-1111-2222-3333-444455556666");
    s.name = QStringLiteral("Fix grammar");
    s.keyCode = 40;
    s.modifiers = 768;
    s.promptTemplate = QStringLiteral("Fix this:");
    s.llmModel = QStringLiteral("gemini-2.5-flash");
    s.action = OutputAction::Clipboard;
    s.outputFormat = QStringLiteral("clipboard");
    s.createdAt = QStringLiteral("2025-03-01T10:00:00.000Z");
    s.updatedAt = QStringLiteral("2025-03-01T10:00:00.000Z");
    s.keySequence = QStringLiteral("⌘+⇧+K");
    return s;
}

// "extra" is not a record field, so a successful decode shows that unknown keys are ignored. The
// 123 ms in createdAt lets tests check that milliseconds survive.
QJsonObject backendRecord()
{
    return obj(R"({"id":"b-1","userEmail":"ann@example.com","name":"Summarize","keyCombo":"⌘+⇧+K",
        "promptTemplate":"Sum up:","model":"gpt-4o","outputAction":"clipboard","isActive":true,
        "shareWithCommunity":true,"createdAt":"2025-03-01T10:00:00.123Z","updatedAt":"2025-03-02T11:30:00.000Z",
        "version":3,"extra":"ignored"})");
}

// Returns true only when JsonDecodeError is thrown. Returning normally gives false, and any other
// exception escapes and fails the test.
template<typename F>
bool fails(F decode)
{
    try {
        decode();
    } catch (const JsonDecodeError &) {
        return true;
    }
    return false;
}

} // namespace

class ShortcutRecordsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void shortcutJsonRoundTrip();
    void shortcutJsonRejects_data();
    void shortcutJsonRejects();
    void shortcutEquality();
    void outputActionIsReadOrRefused_data();
    void outputActionIsReadOrRefused();
    void backendRecordDecodes();
    void backendRecordRejects_data();
    void backendRecordRejects();
    void backendDatesIgnoreTheLocale();
    void keyComboReading_data();
    void keyComboReading();
    void backendToShortcut();
    void shortcutToBackend();
    void isoStrings();
    void requestBodies();
    void answers_data();
    void answers();
    void answerContents();
};

void ShortcutRecordsTest::shortcutJsonRoundTrip()
{
    Shortcut s = sample();
    // With keySequence reset, the absent optionals (keySequence, userId, scopedBundles) are left
    // out of the JSON rather than written as null, which leaves 14 keys.
    s.keySequence.reset();
    QJsonObject json = s.toJson();
    QVERIFY(!json.contains("keySequence"));
    QVERIFY(!json.contains("userId"));
    QVERIFY(!json.contains("scopedBundles"));
    QCOMPARE(json.size(), 14);
    QCOMPARE(Shortcut::fromJson(json), s);

    // An empty bundle list differs from no list: it is written as [] and read back as present but
    // empty.
    s.scopedBundles = QStringList();
    json = s.toJson();
    QCOMPARE(json.value("scopedBundles"), QJsonValue(QJsonArray()));
    const Shortcut back = Shortcut::fromJson(json);
    QVERIFY(back.scopedBundles.has_value());
    QVERIFY(back.scopedBundles->isEmpty());

    // Explicit nulls on optional keys decode as absent.
    json.insert("keySequence", QJsonValue::Null);
    json.insert("userId", QJsonValue::Null);
    QVERIFY(!Shortcut::fromJson(json).keySequence.has_value());
    QVERIFY(!Shortcut::fromJson(json).userId.has_value());

    const QList<Shortcut> list{sample(), s};
    QCOMPARE(ShortcutList::decode(ShortcutList::encode(list)), list);
}

void ShortcutRecordsTest::shortcutJsonRejects_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value"); // undefined: the key is removed
    // shareWithCommunity is required in the stored form. Numbers are not rounded or converted from
    // text, and 1e30 cannot fit a 64-bit integer, so every row must be refused.
    QTest::newRow("no shareWithCommunity") << "shareWithCommunity" << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("keyCode with a fraction") << "keyCode" << QJsonValue(12.5);
    QTest::newRow("keyCode as text") << "keyCode" << QJsonValue("12");
    QTest::newRow("null name") << "name" << QJsonValue(QJsonValue::Null);
    QTest::newRow("temperature as text") << "temperature" << QJsonValue("0.7");
    QTest::newRow("maxTokens beyond 64 bits") << "maxTokens" << QJsonValue(1e30);
}

void ShortcutRecordsTest::shortcutJsonRejects()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QJsonObject json = sample().toJson();
    if (value.isUndefined())
        json.remove(key);
    else
        json.insert(key, value);
    // The single object with the bad value must throw by itself before the list case below is
    // checked.
    QVERIFY(fails([&] { Shortcut::fromJson(json); }));
    // One bad element fails the whole stored list.
    const QByteArray list = Json::serialize(QJsonArray{sample().toJson(), json});
    QVERIFY(fails([&] { ShortcutList::decode(list); }));
}

void ShortcutRecordsTest::shortcutEquality()
{
    // Equality compares every field: the timestamp down to the millisecond, whether an optional is
    // present, and the action.
    Shortcut a = sample(), b = sample();
    QCOMPARE(a, b);
    b.updatedAt = QStringLiteral("2025-03-01T10:00:00.001Z");
    QVERIFY(!(a == b));
    b = a;
    b.keySequence.reset();
    QVERIFY(!(a == b));
    b = a;
    b.action = OutputAction::Popup;
    QVERIFY(!(a == b));
}

void ShortcutRecordsTest::outputActionIsReadOrRefused_data()
{
    QTest::addColumn<QJsonValue>("value"); // undefined: the key is left out
    QTest::addColumn<int>("action");       // refused: no record
    // Any negative value marks a row whose value every strict decoder must refuse.
    const int refused = -1;
    QTest::newRow("popup") << QJsonValue("popup") << int(OutputAction::Popup);
    QTest::newRow("clipboard") << QJsonValue("clipboard") << int(OutputAction::Clipboard);
    // Matching is exact: case, padding, an empty string, a number, null and a missing key are all
    // refused, and none is turned into a default.
    QTest::newRow("capital C") << QJsonValue("Clipboard") << refused;
    QTest::newRow("empty text") << QJsonValue("") << refused;
    QTest::newRow("padded") << QJsonValue(" popup") << refused;
    QTest::newRow("another word") << QJsonValue("notification") << refused;
    QTest::newRow("a number") << QJsonValue(1) << refused;
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << refused;
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << refused;
}

// The stored shortcut, the backend's record and the bodies that carry an action read the same
// raw values, write them back unchanged and refuse everything else: never a popup in its place.
void ShortcutRecordsTest::outputActionIsReadOrRefused()
{
    QFETCH(QJsonValue, value);
    QFETCH(int, action);
    // Takes the object by value and returns a copy in which the key is replaced by the row's
    // value, or removed when that value is undefined.
    const auto with = [&](QJsonObject json, const QString &key) {
        if (value.isUndefined())
            json.remove(key);
        else
            json.insert(key, value);
        return json;
    };
    // A known-good record is decoded once so that the create and update bodies start from valid
    // content.
    const ShortcutV2 known = ShortcutV2::fromJson(backendRecord());
    const QJsonObject stored = with(sample().toJson(), "action");
    const QJsonObject record = with(backendRecord(), "outputAction");
    const QJsonObject create = with(CreateShortcutRequest::from(known).toJson(), "outputAction");
    const QJsonObject update = with(UpdateShortcutRequest::from(known).toJson(), "outputAction");
    // MigrationShortcut is built by position. Its sixth field is the action and its eighth, share,
    // is left empty.
    const QJsonObject migrated = with(MigrationShortcut{"-1", "N", "", "P", "m", OutputAction::Popup, true, std::nullopt,
                                                        "2025-01-01T00:00:00.000Z"}
                                          .toJson(),
                                      "outputAction");
    // The capture records console lines so the test can count refusal logs.
    ConsoleCapture console;

    if (action < 0) {
        QVERIFY(fails([&] { Shortcut::fromJson(stored); }));
        QVERIFY(fails([&] { ShortcutList::decode(Json::serialize(QJsonArray{sample().toJson(), stored})); }));
        QVERIFY(fails([&] { ShortcutV2::fromJson(record); }));
        QVERIFY(fails([&] { CreateShortcutRequest::fromJson(create); }));
        QVERIFY(fails([&] { MigrationShortcut::fromJson(migrated); }));
        // Five decoders each refused once, so each refusal logs exactly one line. The update check
        // comes after the count and is not part of it.
        QCOMPARE(console.count("OutputAction: refused a record"), 5);
        // A partial update may leave the action out; one it holds is an action or nothing.
        if (value.isUndefined() || value.isNull())
            QVERIFY(!UpdateShortcutRequest::fromJson(update).outputAction.has_value());
        else
            QVERIFY(fails([&] { UpdateShortcutRequest::fromJson(update); }));
        return;
    }

    const auto expected = OutputAction(action);
    const Shortcut shortcut = Shortcut::fromJson(stored);
    QCOMPARE(shortcut.action, expected);
    // Writing back gives the same raw JSON value that was read.
    QCOMPARE(shortcut.toJson().value("action"), value);
    const ShortcutV2 backend = ShortcutV2::fromJson(record);
    QCOMPARE(backend.outputAction, expected);
    QCOMPARE(backend.toJson().value("outputAction"), value);
    // The action carries through unchanged when the backend record is converted to the stored
    // form.
    QCOMPARE(backend.toLegacyShortcut().action, expected);
    QCOMPARE(CreateShortcutRequest::fromJson(create).outputAction, expected);
    QCOMPARE(UpdateShortcutRequest::fromJson(update).outputAction, std::optional(expected));
    QCOMPARE(MigrationShortcut::fromJson(migrated).outputAction, expected);
    // A valid action logs no refusal from any decoder.
    QCOMPARE(console.count("OutputAction: refused"), 0);
}

void ShortcutRecordsTest::backendRecordDecodes()
{
    const ShortcutV2 r = ShortcutV2::fromJson(backendRecord());
    QCOMPARE(r.id, "b-1");
    QCOMPARE(r.outputAction, OutputAction::Clipboard);
    QCOMPARE(r.shareWithCommunity, std::optional<bool>(true));
    // The 123 ms from the createdAt text are kept in the parsed time.
    QCOMPARE(r.createdAt, QDateTime(QDate(2025, 3, 1), QTime(10, 0, 0, 123), Qt::UTC));
    QCOMPARE(r.version, 3);
    QCOMPARE(ShortcutV2::fromJson(r.toJson()), r);

    // Unlike the stored Shortcut, the backend record may leave shareWithCommunity out. It then
    // decodes as absent and is left out again on write.
    QJsonObject json = backendRecord();
    json.remove("shareWithCommunity");
    QVERIFY(!ShortcutV2::fromJson(json).shareWithCommunity.has_value());
    QVERIFY(!ShortcutV2::fromJson(json).toJson().contains("shareWithCommunity"));
}

void ShortcutRecordsTest::backendRecordRejects_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    // Dates must have exactly three fraction digits, a Z suffix, a real calendar date and ASCII
    // digits. 1e19 is above the largest qint64 value, which is about 9.22e18.
    QTest::newRow("capital Popup") << "outputAction" << QJsonValue("Popup");
    QTest::newRow("empty action") << "outputAction" << QJsonValue("");
    QTest::newRow("date without fraction") << "createdAt" << QJsonValue("2025-03-01T10:00:00Z");
    QTest::newRow("date with offset") << "updatedAt" << QJsonValue("2025-03-01T10:00:00.000+00:00");
    QTest::newRow("date with two fraction digits") << "createdAt" << QJsonValue("2025-03-01T10:00:00.12Z");
    QTest::newRow("date without time") << "createdAt" << QJsonValue("2025-03-01");
    QTest::newRow("impossible date") << "createdAt" << QJsonValue("2025-02-30T10:00:00.000Z");
    QTest::newRow("non-ASCII digits") << "createdAt" << QJsonValue(QString::fromUtf8("٢٠٢٥-03-01T10:00:00.000Z"));
    QTest::newRow("null keyCombo") << "keyCombo" << QJsonValue(QJsonValue::Null);
    QTest::newRow("version with a fraction") << "version" << QJsonValue(3.5);
    QTest::newRow("version beyond 64 bits") << "version" << QJsonValue(1e19);
    QTest::newRow("share as text") << "shareWithCommunity" << QJsonValue("true");
}

// A single record decodes strictly, while the list decoder drops a bad entry and keeps the rest.
void ShortcutRecordsTest::backendRecordRejects()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QJsonObject record = backendRecord();
    record.insert(key, value);
    QVERIFY(fails([&] { ShortcutV2::fromJson(record); }));
    // One bad record costs the list that record only.
    const QJsonObject answer{{"success", true}, {"shortcuts", QJsonArray{backendRecord(), record}}};
    const ShortcutsResponse list = ShortcutsResponse::fromJson(answer);
    QCOMPARE(list.shortcuts.size(), 1);
    QCOMPARE(list.shortcuts.first(), ShortcutV2::fromJson(backendRecord()));
}

void ShortcutRecordsTest::backendDatesIgnoreTheLocale()
{
    // The default locale is restored before any QCOMPARE runs, because a failing check returns
    // early and would otherwise leave the Arabic or Thai locale in place for later tests.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const auto date = BackendDate::parse(QStringLiteral("2025-03-01T10:00:00.123Z"));
    // Written under the Arabic locale, the output must still use ASCII digits and the .000Z form.
    const QString written = toISOString(QDateTime(QDate(2025, 3, 1), QTime(10, 0), Qt::UTC));
    QLocale::setDefault(QLocale(QLocale::Thai, QLocale::Thailand));
    const auto thai = BackendDate::parse(QStringLiteral("2025-03-01T10:00:00.123Z"));
    QLocale::setDefault(previous);
    QVERIFY(date.has_value());
    QCOMPARE(*date, QDateTime(QDate(2025, 3, 1), QTime(10, 0, 0, 123), Qt::UTC));
    QCOMPARE(thai, date);
    QCOMPARE(written, "2025-03-01T10:00:00.000Z");
}

using Combo = QPair<qint64, qint64>;

void ShortcutRecordsTest::keyComboReading_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("keyCode");
    QTest::addColumn<qint64>("modifiers");
    QTest::newRow("empty") << "" << qint64(0) << qint64(0);
    // The single-modifier rows give ⌘ 256, ⇧ 512, ⌥ 2048 and Control 4096, so ⌘+⇧ is 768 and all
    // four together are 256+512+2048+4096 = 6912, whatever their order.
    QTest::newRow("⌘+⇧+K") << "⌘+⇧+K" << qint64(40) << qint64(768);
    QTest::newRow("all four modifiers in any order") << "Control+⌥+⇧+⌘+Z" << qint64(6) << qint64(6912);
    // A lower-case letter gives key code 0, but the modifier is still counted.
    QTest::newRow("blanks around a lower-case letter") << "⌘+ a " << qint64(0) << qint64(256);
    // A trailing "+" with no key counts the modifier and leaves the key code at 0.
    QTest::newRow("modifier only") << "⌘+" << qint64(0) << qint64(256);
    QTest::newRow("plain letter") << "J" << qint64(38) << qint64(0);
    // Named keys read back by their whole label, not by their first letter.
    QTest::newRow("⌥+Space") << "⌥+Space" << qint64(49) << qint64(2048);
    QTest::newRow("Return") << "⌘+Return" << qint64(36) << qint64(256);
    QTest::newRow("Tab") << "Control+Tab" << qint64(48) << qint64(4096);
    QTest::newRow("Delete") << "⇧+Delete" << qint64(51) << qint64(512);
    QTest::newRow("Key(N)") << "⌘+Key(96)" << qint64(96) << qint64(256);
    QTest::newRow("comma key") << "⌘+," << qint64(43) << qint64(256);
    // A sequence registers its first step's combination, not the union of all steps.
    QTest::newRow("sequence") << "⌘+⇧+K,⌥+L" << qint64(40) << qint64(768);
    // The first comma is the key itself and the second separates the steps, so the first step is ⌘
    // plus the comma key, 43 and 256.
    QTest::newRow("sequence after the comma key") << "⌘+,, ⌥+L" << qint64(43) << qint64(256);
    // An unrecognised modifier spelling yields 0 for both values. An unknown key label, as in
    // "⌘+F5", still keeps the modifiers it follows.
    QTest::newRow("unknown spelling of control") << "control+A" << qint64(0) << qint64(0);
    QTest::newRow("no such label") << "⌘+F5" << qint64(0) << qint64(256);
    QTest::newRow("control symbol") << "⌃+K" << qint64(0) << qint64(0);
}

void ShortcutRecordsTest::keyComboReading()
{
    QFETCH(QString, text);
    // Returns a pair of key code and modifier mask.
    const auto [code, mask] = ShortcutV2::parseKeyComboString(text);
    QTEST(code, "keyCode");
    QTEST(mask, "modifiers");
}

void ShortcutRecordsTest::backendToShortcut()
{
    // Fields the backend record lacks take fixed values: no userId, a global scope, an empty
    // bundle list, temperature 0.7, 8192 max tokens and output format "text". The key code and
    // modifiers come from parsing the keyCombo.
    const Shortcut s = ShortcutV2::fromJson(backendRecord()).toLegacyShortcut();
    QCOMPARE(s.id, "b-1");
    QVERIFY(!s.userId);
    QCOMPARE(s.keyCode, 40);
    QCOMPARE(s.modifiers, 768);
    QCOMPARE(s.scope, "global");
    QCOMPARE(s.scopedBundles, std::optional<QStringList>(QStringList()));
    QCOMPARE(s.llmModel, "gpt-4o");
    QCOMPARE(s.temperature, 0.7);
    QCOMPARE(s.maxTokens, 8192);
    QCOMPARE(s.action, OutputAction::Clipboard);
    QCOMPARE(s.outputFormat, "text");
    QCOMPARE(s.createdAt, "2025-03-01T10:00:00.123Z");
    QCOMPARE(s.updatedAt, "2025-03-02T11:30:00.000Z");
    QCOMPARE(s.keySequence, std::optional<QString>("⌘+⇧+K"));
    QVERIFY(s.shareWithCommunity);

    // An empty keyCombo becomes a key sequence that is present but empty, with both codes at 0. A
    // missing share flag becomes false.
    QJsonObject json = backendRecord();
    json.insert("keyCombo", "");
    json.remove("shareWithCommunity");
    json.insert("outputAction", "popup");
    const Shortcut empty = ShortcutV2::fromJson(json).toLegacyShortcut();
    QCOMPARE(empty.keyCode, 0);
    QCOMPARE(empty.modifiers, 0);
    QCOMPARE(empty.keySequence, std::optional<QString>(QString()));
    QVERIFY(!empty.shareWithCommunity);
    QCOMPARE(empty.action, OutputAction::Popup);

    // An empty input gives an empty list, and the converted list keeps the input order.
    QCOMPARE(toLegacyShortcuts({}).size(), 0);
    QCOMPARE(toLegacyShortcuts({ShortcutV2::fromJson(backendRecord()), ShortcutV2::fromJson(json)}).at(1), empty);
}

void ShortcutRecordsTest::shortcutToBackend()
{
    // The 250 ms part shows that milliseconds survive into the written date.
    const QDateTime now(QDate(2025, 4, 1), QTime(8, 0, 0, 250), Qt::UTC);

    Shortcut s = sample();
    s.action = OutputAction::Popup;
    s.keySequence.reset();
    // Both dates on the backend record are taken from the passed time, not from the shortcut, and
    // the version starts at 1.
    const ShortcutV2 r = toShortcutV2(s, QString(), now);
    QCOMPARE(r.id, s.id);
    QCOMPARE(r.userEmail, QString()); // nobody signed in
    QCOMPARE(r.keyCombo, QString());
    QCOMPARE(r.outputAction, OutputAction::Popup);
    QVERIFY(r.isActive);
    QCOMPARE(r.shareWithCommunity, std::optional<bool>(false));
    QCOMPARE(r.createdAt, now);
    QCOMPARE(r.updatedAt, now);
    QCOMPARE(r.version, 1);

    // Straight back: identity, texts and character keys survive; the rest takes fixed values.
    const Shortcut original = sample();
    // The outputFormat comes back as "text" even though the sample held "clipboard", and createdAt
    // is the passed time written as "2025-04-01T08:00:00.250Z".
    const Shortcut back = toShortcutV2(original, QString(), now).toLegacyShortcut();
    QCOMPARE(back.id, original.id);
    QCOMPARE(back.name, original.name);
    QCOMPARE(back.keySequence, original.keySequence);
    QCOMPARE(back.keyCode, original.keyCode);
    QCOMPARE(back.modifiers, original.modifiers);
    QCOMPARE(back.action, OutputAction::Clipboard);
    QCOMPARE(back.outputFormat, "text");
    QCOMPARE(back.createdAt, "2025-04-01T08:00:00.250Z");
    // One backend record is produced for each input shortcut.
    QCOMPARE(toShortcutV2s({original, s}, QString(), now).size(), 2);
}

void ShortcutRecordsTest::isoStrings()
{
    // 500 ms after the epoch is written as ".500Z". 1700000000 seconds is 2023-11-14 22:13:20 UTC.
    QCOMPARE(toISOString(QDateTime::fromMSecsSinceEpoch(500, Qt::UTC)), "1970-01-01T00:00:00.500Z");
    QCOMPARE(toISOString(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)), "2023-11-14T22:13:20.000Z");
    // A local time is written in UTC.
    QCOMPARE(toISOString(QDateTime(QDate(2025, 1, 1), QTime(12, 0), Qt::OffsetFromUTC, 3600)), "2025-01-01T11:00:00.000Z");
    // Writing and then parsing keeps the instant to the millisecond.
    QCOMPARE(BackendDate::parse(toISOString(QDateTime::fromMSecsSinceEpoch(1234567, Qt::UTC))),
             std::optional<QDateTime>(QDateTime::fromMSecsSinceEpoch(1234567, Qt::UTC)));
}

void ShortcutRecordsTest::requestBodies()
{
    UpdateShortcutRequest update;
    update.name = QStringLiteral("New");
    // A partial update writes only the fields that were set.
    QCOMPARE(update.toJson(), QJsonObject({{"name", "New"}}));

    CreateShortcutRequest create{QStringLiteral("N"), QString(), QStringLiteral("P"), QStringLiteral("m"),
                                 OutputAction::Clipboard, true, false};
    const QJsonObject c = create.toJson();
    // All seven keys are written. A false share flag is kept, not dropped, and an empty keyCombo
    // is written as "".
    QCOMPARE(c.size(), 7);
    QCOMPARE(c.value("shareWithCommunity"), QJsonValue(false));
    QCOMPARE(c.value("keyCombo"), QJsonValue(""));
    QCOMPARE(c.value("outputAction"), QJsonValue("clipboard"));

    MigrationShortcut m{QStringLiteral("-42"), QStringLiteral("N"), QString(), QStringLiteral("P"), QStringLiteral("m"),
                        OutputAction::Popup, true, std::nullopt, QStringLiteral("2025-01-01T00:00:00.000Z")};
    // The migration entry has eight keys, because an empty share optional is left out.
    QCOMPARE(m.toJson().size(), 8);
    QVERIFY(!m.toJson().contains("shareWithCommunity"));

    // An empty request still carries an empty shortcuts array.
    QCOMPARE(MigrationRequest{}.toJson(), QJsonObject({{"shortcuts", QJsonArray()}}));
    QCOMPARE(MigrationRequest::fromJson(MigrationRequest{{m}}.toJson()).shortcuts.at(0).id, "-42");
}

void ShortcutRecordsTest::answers_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("decodes");
    // Expected results per answer type: a delete needs both success and message; a list decodes
    // even with success false, but its shortcuts must be an array; a status date may be null but
    // not a number; counts must fit their type; a migration result needs conflicts; a seeding
    // result needs its own keys; a single answer needs a shortcut.
    QTest::newRow("delete without message") << "delete" << QByteArray(R"({"success":true})") << false;
    QTest::newRow("delete") << "delete" << QByteArray(R"({"success":true,"message":"ok"})") << true;
    QTest::newRow("delete without success") << "delete" << QByteArray(R"({"message":"ok"})") << false;
    QTest::newRow("list with success false") << "list" << QByteArray(R"({"success":false,"shortcuts":[]})") << true;
    // An entry that is no record is left out of the list; the list itself must be there.
    QTest::newRow("list of non-objects") << "list" << QByteArray(R"({"success":true,"shortcuts":[1]})") << true;
    QTest::newRow("list that is no list") << "list" << QByteArray(R"({"success":true,"shortcuts":{}})") << false;
    QTest::newRow("status alone") << "status" << QByteArray(R"({"success":true,"status":{"migrationDone":false}})") << true;
    QTest::newRow("status with null date") << "status" << QByteArray(R"({"success":true,"status":{"migrationDone":true,"migratedAt":null}})") << true;
    QTest::newRow("status with numeric date") << "status" << QByteArray(R"({"success":true,"status":{"migrationDone":true,"migratedAt":5}})") << false;
    QTest::newRow("status with count beyond range") << "status" << QByteArray(R"({"success":true,"status":{"migrationDone":true,"migratedCount":1e300}})") << false;
    QTest::newRow("migration without conflicts") << "migrate" << QByteArray(R"({"success":true,"result":{"migrated":1,"errors":0}})") << false;
    QTest::newRow("migration") << "migrate" << QByteArray(R"({"success":true,"result":{"migrated":1,"conflicts":0,"errors":0}})") << true;
    QTest::newRow("migration count not finite-sized") << "migrate" << QByteArray(R"({"success":true,"result":{"migrated":1e400,"conflicts":0,"errors":0}})") << false;
    QTest::newRow("seeding with migration keys") << "seed" << QByteArray(R"({"success":true,"message":"m","result":{"migrated":1,"conflicts":0,"errors":0}})") << false;
    QTest::newRow("seeding") << "seed" << QByteArray(R"({"success":true,"message":"m","result":{"created":3,"skipped":0,"errors":0}})") << true;
    QTest::newRow("single without shortcut") << "single" << QByteArray(R"({"success":true})") << false;
}

void ShortcutRecordsTest::answers()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, body);
    QFETCH(bool, decodes);
    // Parsing and decoding both run inside fails, so only a JsonDecodeError from either step
    // counts as a refusal.
    const bool failed = fails([&] {
        const QJsonObject o = Json::parseObject(body);
        if (type == "delete")
            DeleteResponse::fromJson(o);
        else if (type == "list")
            ShortcutsResponse::fromJson(o);
        else if (type == "status")
            MigrationStatusResponse::fromJson(o);
        else if (type == "migrate")
            MigrationResponse::fromJson(o);
        else if (type == "seed")
            SeedingResponse::fromJson(o);
        else
            ShortcutResponse::fromJson(o);
    });
    QCOMPARE(!failed, decodes);
}

void ShortcutRecordsTest::answerContents()
{
    const auto status = MigrationStatusResponse::fromJson(
        obj(R"({"success":true,"status":{"migrationDone":true,"migratedAt":"2025-01-02T03:04:05.006Z","migratedCount":4}})"));
    QVERIFY(status.status.migrationDone);
    QCOMPARE(status.status.migratedAt, std::optional<QDateTime>(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5, 6), Qt::UTC)));
    QCOMPARE(status.status.migratedCount, std::optional<qint64>(4));
    // success false does not stop the seeding answer from decoding. Its result reads created,
    // skipped and errors, in that order, as {3,1,0}.
    const auto seeding = SeedingResponse::fromJson(obj(R"({"success":false,"message":"m","result":{"created":3,"skipped":1,"errors":0}})"));
    QCOMPARE(seeding.result, (SeedingResult{3, 1, 0}));
}

QTEST_GUILESS_MAIN(ShortcutRecordsTest)
#include "tst_shortcutrecords.moc"
