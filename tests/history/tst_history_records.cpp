/*
 * Exercises the prompt-history value types on their own: decoding and re-encoding records, create
 * requests, list pages and stats, the AnyCodable wrapper used for free-form metadata, the display
 * helpers on a record, and the query parameters, equality and JSON round trip of
 * PromptHistoryFilters. Most tests start from validRecord or minimalRequest and change one field,
 * so a failure points at a single rule. Table-driven slots pair a *_data method that adds rows
 * with a body that reads them through QFETCH or QTEST. formattedCredits changes the process-wide
 * default locale and sets it back to C at its end.
 */
#include "history/AnyCodable.h"
#include "history/CreatePromptHistoryRequest.h"
#include "history/DateRangePreset.h"
#include "history/PromptHistoryFilters.h"
#include "history/PromptHistoryListResponse.h"
#include "history/PromptHistoryRecord.h"
#include "history/PromptHistoryStats.h"

#include "core/Json.h"

#include "TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>

using namespace vantrel;

namespace {
// Lets tests write JSON objects inline as raw string literals.
QJsonObject parse(const char *json)
{
    return Json::parseObject(QByteArray(json));
}

// Holds every field the decoder needs, with valid enum strings, so recordRejects can remove or
// replace one key and any throw comes from that key alone.
QJsonObject validRecord()
{
    return parse(R"({"id":"r1","shortcutId":"s1","inputText":"in","outputText":"out","status":"success",
                     "model":"m","createdAt":"2025-03-01T10:00:00Z","appVersion":"1.0.0","platform":"desktop"})");
}

// Fills only the four text fields and leaves every optional one unset, so toJson writes only what
// a test adds on top.
CreatePromptHistoryRequest minimalRequest()
{
    CreatePromptHistoryRequest r;
    r.shortcutId = "s";
    r.inputText = "i";
    r.outputText = "o";
    r.model = "m";
    return r;
}

// Builds a default value and lets a lambda set a few fields, so filter rows can be written inline
// inside newRow expressions.
template<typename T>
T make(const std::function<void(T &)> &fill)
{
    T value;
    fill(value);
    return value;
}
using F = PromptHistoryFilters;

// A count of zero or less gives an empty string.
QString repeat(const QString &unit, int n)
{
    QString out;
    for (int i = 0; i < n; ++i)
        out += unit;
    return out;
}
}

class HistoryRecordsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void recordDecodes();
    void recordRejects_data();
    void recordRejects();
    void anyCodableKeepsKinds();
    void anyCodableRefusesWhatJsonCannotCarry();
    void createRequestWritesOnlyPresentFields();
    void pageDecoding();
    void previewsCountCharacters_data();
    void previewsCountCharacters();
    void formattedDuration_data();
    void formattedDuration();
    void formattedCredits();
    void filtersQueryParameters_data();
    void filtersQueryParameters();
    void filtersEquality();
    void presets();
    void statistics();
};

// An offset time with milliseconds, null optionals and an unknown key must all decode;
// 10:00:00.123+02:00 becomes 08:00:00.123 UTC.
void HistoryRecordsTest::recordDecodes()
{
    QJsonObject o = validRecord();
    o.insert("createdAt", "2025-03-01T10:00:00.123+02:00");
    o.insert("creditsCharged", 2);
    o.insert("tokensInput", QJsonValue::Null);
    o.insert("metadata", QJsonValue::Null);
    o.insert("unknownKey", "ignored");
    const auto r = PromptHistoryRecord::fromJson(o);
    QCOMPARE(r.id, "r1");
    QCOMPARE(r.status, PromptStatus::Success);
    QCOMPARE(r.platform, Platform::Desktop);
    QCOMPARE(r.createdAt.toUTC(), QDateTime(QDate(2025, 3, 1), QTime(8, 0, 0, 123), QTimeZone::utc()));
    // An integer JSON value still decodes into the double credits field.
    QCOMPARE(r.creditsCharged, std::optional<double>(2.0));
    // Null and missing optionals both read as absent.
    QVERIFY(!r.tokensInput && !r.metadata && !r.shortcutName);
    // Encoding and decoding again must give an equal record.
    QCOMPARE(PromptHistoryRecord::fromJson(r.toJson()), r);
}

// Each row names one key and the value put there; every row must make fromJson throw
// JsonDecodeError.
void HistoryRecordsTest::recordRejects_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value"); // undefined: remove the key
    QTest::newRow("status other") << "status" << QJsonValue("done");
    // Enum strings are matched with exact case.
    QTest::newRow("status case") << "status" << QJsonValue("Success");
    QTest::newRow("platform other") << "platform" << QJsonValue("linux");
    QTest::newRow("no appVersion") << "appVersion" << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("no platform") << "platform" << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("no createdAt") << "createdAt" << QJsonValue(QJsonValue::Undefined);
    // createdAt needs a time part, so a bare date is refused.
    QTest::newRow("date-only createdAt") << "createdAt" << QJsonValue("2025-03-01");
    QTest::newRow("null required") << "model" << QJsonValue(QJsonValue::Null);
    QTest::newRow("fractional tokens") << "tokensInput" << QJsonValue(12.5);
    // Token counts must fit in qint64, whose maximum is about 9.22e18, so 1e19 is refused.
    QTest::newRow("tokens beyond int64") << "tokensOutput" << QJsonValue(1e19);
    QTest::newRow("optional of wrong type") << "shortcutName" << QJsonValue(5);
    // A null is refused at any depth of metadata, not only among its top-level members.
    QTest::newRow("null metadata member") << "metadata" << QJsonValue(QJsonObject{{"a", QJsonValue::Null}});
    QTest::newRow("null nested element") << "metadata" << QJsonValue(QJsonObject{{"a", QJsonArray{1, QJsonValue::Null}}});
}

void HistoryRecordsTest::recordRejects()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QJsonObject o = validRecord();
    // An undefined value in the row means the key is removed rather than set.
    if (value.isUndefined())
        o.remove(key);
    else
        o.insert(key, value);
    QVERIFY_THROWS_EXCEPTION(JsonDecodeError, PromptHistoryRecord::fromJson(o));
}

void HistoryRecordsTest::anyCodableKeepsKinds()
{
    // Integers beyond 2^53 must survive exactly; whole numbers read as integers.
    const QByteArray json = R"({"i":3,"d":3.5,"b":true,"s":"3","big":9007199254740993,"w":2.0,
                                "a":[1,"x",[false]],"o":{"k":1.25,"n":{"z":"y"}}})";
    const QJsonObject in = Json::parseObject(json);
    QMap<QString, AnyCodable> m;
    for (auto it = in.begin(); it != in.end(); ++it)
        m.insert(it.key(), AnyCodable::fromJson(it.value()));
    using K = AnyCodable::Kind;
    QCOMPARE(m["i"].kind(), K::Integer);
    QCOMPARE(m["d"].kind(), K::Double);
    QCOMPARE(m["b"].kind(), K::Boolean);
    QCOMPARE(m["s"].kind(), K::String);
    // 2.0 has no fraction, so it reads as Integer, not Double.
    QCOMPARE(m["w"].kind(), K::Integer);
    QCOMPARE(m["big"].value().toLongLong(), 9007199254740993LL);
    QCOMPARE(m["a"].kind(), K::Array);
    QCOMPARE(AnyCodable::kindOf(m["a"].value().toList().at(2).toList().at(0)), K::Boolean);
    QCOMPARE(m["o"].kind(), K::Object);
    QCOMPARE(AnyCodable::kindOf(m["o"].value().toMap().value("k")), K::Double);

    QJsonObject out;
    for (auto it = m.begin(); it != m.end(); ++it)
        out.insert(it.key(), it.value().toJson());
    const QByteArray written = Json::serialize(out);
    // Checked on the written bytes because 2^53+1 has no exact double, so any pass through a
    // double would change its last digit.
    QVERIFY2(written.contains("\"big\":9007199254740993"), written.constData());
    QVERIFY2(written.contains("\"d\":3.5") && written.contains("\"i\":3,") && written.contains("\"s\":\"3\""), written.constData());
    QCOMPARE(out.value("a"), in.value("a"));
    QCOMPARE(out.value("o"), in.value("o"));
    // Kind takes part in equality: integer 3 and double 3.0 differ.
    QVERIFY(!(AnyCodable(qint64(3)) == AnyCodable(3.0)));
}

// NaN and both infinities have no JSON form, so encoding must throw whether the value is
// top-level, inside a list, nested in request metadata or in creditsCharged.
void HistoryRecordsTest::anyCodableRefusesWhatJsonCannotCarry()
{
    const double values[] = {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (double bad : values) {
        QVERIFY_THROWS_EXCEPTION(JsonEncodeError, AnyCodable(bad).toJson());
        QVERIFY_THROWS_EXCEPTION(JsonEncodeError, AnyCodable(QVariantList{1, bad}).toJson());
        CreatePromptHistoryRequest request = minimalRequest();
        request.metadata = Metadata{{"x", AnyCodable(QVariantMap{{"y", bad}})}};
        QVERIFY_THROWS_EXCEPTION(JsonEncodeError, request.toJson());
        CreatePromptHistoryRequest credits = minimalRequest();
        credits.creditsCharged = bad;
        QVERIFY_THROWS_EXCEPTION(JsonEncodeError, credits.toJson());
    }
    // An invalid QVariant and a date-time have no JSON kind either, and JSON null is refused on
    // decode.
    QVERIFY_THROWS_EXCEPTION(JsonEncodeError, AnyCodable(QVariant()).toJson());
    QVERIFY_THROWS_EXCEPTION(JsonEncodeError, AnyCodable(QDateTime::currentDateTime()).toJson());
    QVERIFY_THROWS_EXCEPTION(JsonDecodeError, AnyCodable::fromJson(QJsonValue::Null));
}

// Unset optionals are left out while set ones are written even when empty; o.keys() comes back
// sorted, so the expected list is alphabetical.
void HistoryRecordsTest::createRequestWritesOnlyPresentFields()
{
    CreatePromptHistoryRequest bare = minimalRequest();
    bare.inputText = "";
    bare.status = PromptStatus::Canceled;
    const QJsonObject o = bare.toJson();
    QCOMPARE(o.keys(), (QStringList{"inputText", "model", "outputText", "shortcutId", "status"}));
    QCOMPARE(o.value("status").toString(), "canceled");
    QCOMPARE(o.value("inputText").toString(), "");

    // Each optional here is set to an empty or zero value and must still appear in the output.
    CreatePromptHistoryRequest full = bare;
    full.shortcutName = "";
    full.tokensInput = 0;
    full.creditsCharged = 0.0;
    full.metadata = Metadata{};
    full.requestId = "r";
    const QJsonObject f = full.toJson();
    QCOMPARE(f.value("shortcutName").toString(), "");
    QVERIFY(f.value("metadata").isObject() && f.value("metadata").toObject().isEmpty());
    // A whole token count must stay an integer in JSON rather than a double.
    QVERIFY(Json::isInteger(f.value("tokensInput")));
    QCOMPARE(CreatePromptHistoryRequest::fromJson(f), full);
}

// hasMore is required while totalCount and lastDoc may be absent; a single bad record makes the
// whole page fail rather than being skipped.
void HistoryRecordsTest::pageDecoding()
{
    const auto page = PromptHistoryListResponse::fromJson(QJsonObject{{"records", QJsonArray{validRecord()}}, {"hasMore", false}});
    QCOMPARE(page.records.size(), 1);
    QVERIFY(!page.totalCount && !page.lastDoc);
    QVERIFY_THROWS_EXCEPTION(JsonDecodeError, PromptHistoryListResponse::fromJson(QJsonObject{{"records", QJsonArray{}}}));
    QJsonObject bad = validRecord();
    bad.insert("status", "nope");
    QVERIFY_THROWS_EXCEPTION(JsonDecodeError,
                             PromptHistoryListResponse::fromJson(QJsonObject{{"records", QJsonArray{validRecord(), bad}}, {"hasMore", true}}));
}

// Previews keep up to 100 characters and add "..." beyond that. Each emoji here is two code points
// and four UTF-16 units, so 100 of them pass unchanged only if the limit counts whole
// user-perceived characters.
void HistoryRecordsTest::previewsCountCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("preview");
    const QString a100 = repeat("a", 100);
    QTest::newRow("100 unchanged") << a100 << a100;
    QTest::newRow("101 cut") << a100 + "b" << a100 + "...";
    const QString emoji = QString::fromUtf8("👍🏽");
    QTest::newRow("100 emoji unchanged") << repeat(emoji, 100) << repeat(emoji, 100);
    QTest::newRow("101 emoji cut") << repeat(emoji, 101) << repeat(emoji, 100) + "...";
    // Empty input yields an empty preview with no suffix.
    QTest::newRow("empty") << QString() << QString();
}

void HistoryRecordsTest::previewsCountCharacters()
{
    QFETCH(QString, text);
    PromptHistoryRecord r;
    r.inputText = text;
    r.outputText = text;
    QTEST(r.inputPreview(), "preview");
    QTEST(r.outputPreview(), "preview");
}

// Below 1000 ms the value shows as whole ms, negatives included; below 60000 ms as seconds with
// one decimal, so 59999 rounds to "60.0s"; from 60000 ms as minutes and whole seconds, so 61500
// gives "1m 1s". There is no hour unit, so one hour reads "60m 0s".
void HistoryRecordsTest::formattedDuration_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "0ms";
    QTest::newRow("negative") << qint64(-5) << "-5ms";
    QTest::newRow("999") << qint64(999) << "999ms";
    QTest::newRow("1000") << qint64(1000) << "1.0s";
    QTest::newRow("1234") << qint64(1234) << "1.2s";
    QTest::newRow("59999") << qint64(59999) << "60.0s";
    QTest::newRow("60000") << qint64(60000) << "1m 0s";
    QTest::newRow("61500") << qint64(61500) << "1m 1s";
    QTest::newRow("hour") << qint64(3600000) << "60m 0s";
}

void HistoryRecordsTest::formattedDuration()
{
    QFETCH(qint64, ms);
    PromptHistoryRecord r;
    // Checked before durationMs is set: an absent duration shows N/A.
    QCOMPARE(r.formattedDuration(), "N/A");
    r.durationMs = ms;
    QTEST(r.formattedDuration(), "text");
}

void HistoryRecordsTest::formattedCredits()
{
    // German would use a decimal comma, so the expected dots show both formatters ignore the
    // default locale; the C locale is restored so later tests see the usual default.
    QLocale::setDefault(QLocale(QLocale::German));
    PromptHistoryRecord r;
    QCOMPARE(r.formattedCredits(), "N/A");
    r.creditsCharged = 0;
    QCOMPARE(r.formattedCredits(), "0.00");
    r.creditsCharged = 1.5;
    QCOMPARE(r.formattedCredits(), "1.50");
    r.durationMs = 1234;
    QCOMPARE(r.formattedDuration(), "1.2s");
    QLocale::setDefault(QLocale::c());
}

// limit appears in every row, 50 by default and passed through unchecked, so -3 is sent as is. An
// empty searchText is dropped while an empty shortcutId or startAfter is still sent.
void HistoryRecordsTest::filtersQueryParameters_data()
{
    QTest::addColumn<PromptHistoryFilters>("filters");
    QTest::addColumn<QVariantMap>("expected");
    QTest::newRow("default") << PromptHistoryFilters{} << QVariantMap{{"limit", "50"}};
    QTest::newRow("empty search dropped, empty id and cursor kept")
        << make<F>([](F &f) { f.shortcutId = ""; f.startAfter = ""; f.searchText = ""; })
        << QVariantMap{{"limit", "50"}, {"shortcutId", ""}, {"startAfter", ""}};
    QTest::newRow("canceled, negative limit") << make<F>([](F &f) { f.status = PromptStatus::Canceled; f.limit = -3; })
                                              << QVariantMap{{"limit", "-3"}, {"status", "canceled"}};
    const QDateTime from(QDate(2025, 1, 2), QTime(3, 4, 5, 700), QTimeZone("Asia/Tokyo"));
    // Dates go out in UTC without fractions: 03:04:05.700 in Tokyo (UTC+9) becomes 18:04:05Z on
    // the previous day, and reserved characters in searchText stay unescaped in the map.
    QTest::newRow("dates in UTC without fraction")
        << make<F>([&](F &f) { f.dateFrom = from; f.dateTo = from.addSecs(60); f.searchText = "a & b=c #d"; })
        << QVariantMap{{"limit", "50"}, {"dateFrom", "2025-01-01T18:04:05Z"}, {"dateTo", "2025-01-01T18:05:05Z"}, {"searchText", "a & b=c #d"}};
}

void HistoryRecordsTest::filtersQueryParameters()
{
    QFETCH(PromptHistoryFilters, filters);
    QFETCH(QVariantMap, expected);
    QVariantMap actual;
    const auto params = filters.queryParameters();
    // Copied into a QVariantMap so it can be compared with the expected column.
    for (auto it = params.begin(); it != params.end(); ++it)
        actual.insert(it.key(), it.value());
    QCOMPARE(actual, expected);
}

// An unset limit equals an explicit 50, and dates compare as instants, so the same moment seen
// from Berlin equals the UTC one while a one-second shift does not.
void HistoryRecordsTest::filtersEquality()
{
    const QDateTime t(QDate(2025, 1, 2), QTime(3, 4, 5), QTimeZone::utc());
    QCOMPARE(F{}, make<F>([](F &f) { f.limit = 50; }));
    QVERIFY(F{} != make<F>([](F &f) { f.startAfter = "x"; }));
    QVERIFY(make<F>([&](F &f) { f.dateTo = t; }) != make<F>([&](F &f) { f.dateTo = t.addSecs(1); }));
    QCOMPARE(make<F>([&](F &f) { f.dateTo = t; }), make<F>([&](F &f) { f.dateTo = t.toTimeZone(QTimeZone("Europe/Berlin")); }));
    const F f = make<F>([&](F &f) { f.shortcutId = "s"; f.status = PromptStatus::Error; f.dateFrom = t; f.searchText = "q"; });
    QCOMPARE(PromptHistoryFilters::fromJson(f.toJson()), f);
}

void HistoryRecordsTest::presets()
{
    testing::TestEnvironment world{false}; // the presets read the clock
    using P = DateRangePreset;
    QCOMPARE(DateRangePresets::displayName(P::Last7d), "Last 7 days");
    QCOMPARE(wire::parse<DateRangePreset>("last30d"), std::optional<P>(P::Last30d));
    QVERIFY(!wire::parse<DateRangePreset>("Last30d"));
    // Custom has no computed start date.
    QVERIFY(!DateRangePresets::dateFrom(P::Custom, QDateTime::currentDateTime()));
    // 10:15 local time stays 10:15 across the spring change.
    const QTimeZone berlin("Europe/Berlin");
    // Last7d steps back calendar days in the given zone: 2025-04-02 minus seven days is
    // 2025-03-26, even though the clocks change in between.
    const QDateTime now(QDate(2025, 4, 2), QTime(10, 15), berlin);
    const auto from = DateRangePresets::dateFrom(P::Last7d, now);
    QVERIFY(from);
    QCOMPARE(from->date(), QDate(2025, 3, 26));
    QCOMPARE(from->time(), QTime(10, 15));
    // Thirty days back from 1 March passes February's 28 days: day 29 back is 31 January and day
    // 30 is 30 January.
    QCOMPARE(DateRangePresets::dateFrom(P::Last30d, QDateTime(QDate(2025, 3, 1), QTime(9, 0), berlin))->date(), QDate(2025, 1, 30));
}

// successRate is a percentage of totalRecords: 3 of 4 gives 75, 2 of 3 gives 66.67, and zero
// records give 0 instead of dividing by zero. totalCreditsUsed must be present and not null,
// unlike averageDurationMs and mostUsedModel.
void HistoryRecordsTest::statistics()
{
    const auto s = PromptHistoryStats::fromJson(parse(R"({"totalRecords":4,"successCount":3,"errorCount":1,"canceledCount":0,"totalCreditsUsed":2})"));
    QCOMPARE(s.successRate(), 75.0);
    QVERIFY(!s.averageDurationMs && !s.mostUsedModel);
    QCOMPARE(PromptHistoryStats{}.successRate(), 0.0);
    PromptHistoryStats twoOfThree;
    twoOfThree.totalRecords = 3;
    twoOfThree.successCount = 2;
    QCOMPARE(twoOfThree.successRate(), 200.0 / 3.0);
    QVERIFY_THROWS_EXCEPTION(JsonDecodeError, PromptHistoryStats::fromJson(parse(R"({"totalRecords":4,"successCount":3,"errorCount":1,"canceledCount":0})")));
    QVERIFY_THROWS_EXCEPTION(JsonDecodeError, PromptHistoryStats::fromJson(parse(R"({"totalRecords":4,"successCount":3,"errorCount":1,"canceledCount":0,"totalCreditsUsed":null})")));
}

// Runs without a GUI application; the moc include supplies the Q_OBJECT code for the class
// declared in this file.
QTEST_GUILESS_MAIN(HistoryRecordsTest)
#include "tst_history_records.moc"
