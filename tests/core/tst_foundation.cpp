/*
 * Data-driven checks of the core building blocks: error kinds and their texts, ISO 8601
 * timestamps, typed JSON reads, which URLs the transport will send, how authorized requests are
 * built, UTF-8 validation, cleaning of server text, and escaping of console lines. Each slot with
 * a matching `_data` slot runs once per row, reading the columns through QFETCH and QTEST. The two
 * tests that touch the network get their backend and transport from a TestEnvironment. The rest
 * call the helpers directly and keep no state between rows.
 */
#include "core/AppError.h"
#include "core/AuthorizedRequest.h"
#include "core/Console.h"
#include "core/HttpTransport.h"
#include "core/UrlPath.h"
#include "core/IsoDate.h"
#include "core/Json.h"
#include "core/UserFacingText.h"
#include "core/Utf8Text.h"
#include "TestEnvironment.h"

#include <QJsonDocument>
#include <QTest>
#include <QTimeZone>

using namespace vantrel;
using namespace std::chrono_literals;

// Slots are run by QTest in declaration order. Each `_data` slot fills the rows for the slot of
// the same name that follows it.
class FoundationTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void appErrorDescriptions_data();
    void appErrorDescriptions();
    void appErrorEquality();
    void isoDateParsing_data();
    void isoDateParsing();
    void isoDateFormatting();
    void jsonReaderTypes();
    void urlsThatAreNeverSent_data();
    void urlsThatAreNeverSent();
    void replyGoneWithItsEnvironmentEndsTheWait();
    void authorizedRequests_data();
    void authorizedRequests();
    void utf8Text_data();
    void utf8Text();
    void backendTextIsCleaned_data();
    void backendTextIsCleaned();
    void consoleLinesCannotBeForged_data();
    void consoleLinesCannotBeForged();
};

// The kind is carried as an int and cast back to AppError::Kind in appErrorDescriptions. For kinds
// whose factory takes no message, the message column is ignored.
void FoundationTest::appErrorDescriptions_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("friendly");
    QTest::addColumn<bool>("retry");
    using K = AppError::Kind;
    // Validation keeps its prefix even when the message is empty. Network with an empty message
    // gives an empty description.
    QTest::newRow("validation empty") << int(K::Validation) << "" << "Validation error: " << "Please check your input and try again." << false;
    QTest::newRow("configuration") << int(K::Configuration) << "Version upgrade required" << "Configuration error: Version upgrade required"
                                   << "There was a configuration issue. Please restart the app." << false;
    QTest::newRow("network empty") << int(K::Network) << "" << "" << "Please check your internet connection and try again." << true;
    // The message comes back untrimmed, leading and trailing spaces included.
    QTest::newRow("backend") << int(K::BackendError) << " Boom " << " Boom " << "Server error. Please try again later." << true;
    // Fixed texts: whatever message is given, these kinds have one description of their own.
    QTest::newRow("missing token") << int(K::MissingIDToken) << "" << "Authentication required. Please sign in again." << "Please sign in again to continue." << false;
    QTest::newRow("rate limited") << int(K::RateLimited) << "" << "Rate limited. Please try again later." << "Too many requests. Please wait a moment and try again." << true;
    QTest::newRow("not found") << int(K::NotFound) << "" << "Resource not found" << "Something went wrong. Please try again." << false;
    QTest::newRow("quota") << int(K::InsufficientQuota) << "x" << "x" << "You've reached your usage limit. Please upgrade your plan." << false;
}

namespace {
// Maps each kind to its factory so that rows can name a kind by number. Factories without a
// message parameter drop `m`.
AppError make(AppError::Kind kind, const QString &m)
{
    using K = AppError::Kind;
    switch (kind) {
    case K::Storage: return AppError::storage(m);
    case K::Network: return AppError::network(m);
    case K::Auth: return AppError::auth(m);
    case K::InvalidState: return AppError::invalidState(m);
    case K::InsufficientQuota: return AppError::insufficientQuota(m);
    case K::BackendError: return AppError::backendError(m);
    case K::AuthenticationFailed: return AppError::authenticationFailed(m);
    case K::Validation: return AppError::validation(m);
    case K::Configuration: return AppError::configuration(m);
    case K::MissingIDToken: return AppError::missingIDToken();
    case K::InvalidURL: return AppError::invalidURL();
    case K::InvalidResponse: return AppError::invalidResponse();
    case K::NoData: return AppError::noData();
    case K::Unauthorized: return AppError::unauthorized();
    case K::NotFound: return AppError::notFound();
    case K::RateLimited: return AppError::rateLimited();
    }
    // Reached only for an int outside the enumerators, since every enumerator returns inside the
    // switch.
    return AppError::noData();
}
}

void FoundationTest::appErrorDescriptions()
{
    QFETCH(int, kind);
    QFETCH(QString, message);
    const AppError e = make(AppError::Kind(kind), message);
    QTEST(e.errorDescription(), "description");
    QTEST(e.userFriendlyMessage(), "friendly");
    QTEST(e.shouldRetry(), "retry");
    // what() must carry the same text as errorDescription(), encoded as UTF-8.
    QCOMPARE(QString::fromUtf8(e.what()), e.errorDescription());
}

// Equality takes both kind and message into account, and the message comparison is case-sensitive.
void FoundationTest::appErrorEquality()
{
    QVERIFY(AppError::network(QStringLiteral("a")) == AppError::network(QStringLiteral("a")));
    QVERIFY(!(AppError::network(QStringLiteral("a")) == AppError::network(QStringLiteral("A"))));
    QVERIFY(!(AppError::network(QStringLiteral("a")) == AppError::backendError(QStringLiteral("a"))));
    QVERIFY(AppError::missingIDToken() == AppError::missingIDToken());
    QVERIFY(!(AppError::missingIDToken() == AppError::unauthorized()));
}

// For invalid rows the msecs column is 0 and is never read.
void FoundationTest::isoDateParsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("msecsSinceEpoch");
    QTest::newRow("zulu") << "2025-03-01T00:00:00Z" << true << qint64(1740787200000);
    QTest::newRow("millis") << "2025-03-01T00:00:00.123Z" << true << qint64(1740787200123);
    // Digits past milliseconds are dropped, not rounded: .123456 reads as 123 ms.
    QTest::newRow("micros") << "2025-03-01T00:00:00.123456Z" << true << qint64(1740787200123);
    // An offset is folded into UTC: 02:00 at +02:00 is the same instant as the zulu row.
    QTest::newRow("offset") << "2025-03-01T02:00:00+02:00" << true << qint64(1740787200000);
    QTest::newRow("date only") << "2025-03-01" << false << qint64(0);
    QTest::newRow("no zone") << "2025-03-01T00:00:00" << false << qint64(0);
    QTest::newRow("space") << "2025-03-01 00:00:00Z" << false << qint64(0);
    QTest::newRow("month 13") << "2025-13-01T00:00:00Z" << false << qint64(0);
    // Valid where written, but year 0 or 10000 once in UTC: no four-digit form to write back.
    QTest::newRow("year 1, offset east") << "0001-01-01T00:30:00+01:00" << false << qint64(0);
    QTest::newRow("year 9999, offset west") << "9999-12-31T23:30:00-01:00" << false << qint64(0);
    // Year 1 and year 9999 are accepted when written in UTC. Only the offset rows, which cross
    // into year 0 or 10000, fail.
    QTest::newRow("year 1, zulu") << "0001-01-01T00:00:00Z" << true << qint64(-62135596800000);
    QTest::newRow("year 9999, zulu") << "9999-12-31T23:59:59Z" << true << qint64(253402300799000);
    QTest::newRow("empty") << "" << false << qint64(0);
    // A fraction is read as decimal digits: .5 gives 500 ms and .05 gives 50 ms.
    QTest::newRow("tenths") << "2025-03-01T00:00:00.5Z" << true << qint64(1740787200500);
    QTest::newRow("hundredths") << "2025-03-01T00:00:00.05Z" << true << qint64(1740787200050);
    // A dot must be followed by at least one digit, and every character up to the zone must be a
    // digit.
    QTest::newRow("empty fraction") << "2025-03-01T00:00:00.Z" << false << qint64(0);
    QTest::newRow("letter in fraction") << "2025-03-01T00:00:00.1a3Z" << false << qint64(0);
    // Fields out of range are rejected rather than rolled over into the next day, hour or minute.
    QTest::newRow("february 30") << "2025-02-30T00:00:00Z" << false << qint64(0);
    QTest::newRow("hour 24") << "2025-03-01T24:00:00Z" << false << qint64(0);
    QTest::newRow("second 60") << "2025-03-01T23:59:60Z" << false << qint64(0);
    QTest::newRow("year 0") << "0000-01-01T00:00:00Z" << false << qint64(0);
    // Only ASCII digits count; non-ASCII digits are not read as numbers.
    QTest::newRow("other digits") << QString::fromUtf8("٢٠٢٥-03-01T00:00:00Z") << false << qint64(0);
    QTest::newRow("lower-case zone") << "2025-03-01T00:00:00z" << false << qint64(0);
    // The year must be exactly four unsigned digits, and only an upper-case Z marks UTC.
    QTest::newRow("sign in year") << "+025-03-01T00:00:00Z" << false << qint64(0);
}

void FoundationTest::isoDateParsing()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto parsed = IsoDate::parse(text);
    QCOMPARE(parsed.has_value(), valid);
    if (valid) {
        QTEST(parsed->toMSecsSinceEpoch(), "msecsSinceEpoch");
        // Every accepted timestamp comes back as a UTC QDateTime, whatever offset the text
        // carried.
        QCOMPARE(parsed->timeSpec(), Qt::UTC);
        // Whatever is read can be written back and read again as the same moment.
        QCOMPARE(IsoDate::parse(IsoDate::formatWithMilliseconds(*parsed)), parsed);
    }
}

// format converts to UTC first: 01:00 at offset +3600 s prints as 00:00:00Z. It writes no
// fraction. parseWithoutFraction refuses any text that has one.
void FoundationTest::isoDateFormatting()
{
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(1740787200123, QTimeZone::utc());
    QCOMPARE(IsoDate::formatWithMilliseconds(t), QStringLiteral("2025-03-01T00:00:00.123Z"));
    QCOMPARE(IsoDate::format(t.toOffsetFromUtc(3600)), QStringLiteral("2025-03-01T00:00:00Z"));
    QVERIFY(!IsoDate::parseWithoutFraction(QStringLiteral("2025-03-01T00:00:00.5Z")));
}

// Covers the typed reads of JsonReader and the numeric helpers of Json.
void FoundationTest::jsonReaderTypes()
{
    const QJsonObject o = Json::parseObject(R"({"s":"x","i":3,"f":3.0,"d":2.5,"big":1e30,"b":true,"n":null,"arr":["a"]})");
    const JsonReader r(o);
    QCOMPARE(r.string(QStringLiteral("s")), QStringLiteral("x"));
    QCOMPARE(r.int64(QStringLiteral("i")), 3);
    // A whole-valued double such as 3.0 reads as the integer 3. The value 2.5 and 1e30, which is
    // beyond qint64, throw instead.
    QCOMPARE(r.int64(QStringLiteral("f")), 3);
    QVERIFY_THROWS_EXCEPTION(JsonDecodeError, r.int64(QStringLiteral("d")));
    QVERIFY_THROWS_EXCEPTION(JsonDecodeError, r.int64(QStringLiteral("big")));
    // Extra arguments narrow the accepted values: 3 throws when 0 and 2 are passed.
    QVERIFY_THROWS_EXCEPTION(JsonDecodeError, r.int64(QStringLiteral("i"), 0, 2));
    QVERIFY_THROWS_EXCEPTION(JsonDecodeError, r.string(QStringLiteral("i")));
    // A JSON null is no string for string(). optString returns an empty optional both for null and
    // for a missing key.
    QVERIFY_THROWS_EXCEPTION(JsonDecodeError, r.string(QStringLiteral("n")));
    QVERIFY(!r.optString(QStringLiteral("n")));
    QVERIFY(!r.optString(QStringLiteral("missing")));
    QCOMPARE(r.stringList(QStringLiteral("arr")), QStringList{QStringLiteral("a")});
    QVERIFY(Json::isInteger(o.value(QStringLiteral("i"))));
    QVERIFY(!Json::isInteger(o.value(QStringLiteral("d"))));
    QVERIFY_THROWS_EXCEPTION(JsonDecodeError, Json::parseObject("not json"));
    // parseObject accepts only a JSON object at the top level; an array is an error, as is text
    // that is not JSON.
    QVERIFY_THROWS_EXCEPTION(JsonDecodeError, Json::parseObject("[1]"));
    QVERIFY_THROWS_EXCEPTION(JsonEncodeError, Json::finite(qQNaN(), QStringLiteral("x")));
    // The sum clamps at the qint64 maximum instead of wrapping to negative.
    QCOMPARE(Json::saturatingAdd(std::numeric_limits<qint64>::max(), 1), std::numeric_limits<qint64>::max());
    QVERIFY(!Json::toInt64(qInf()));
    // 1e19 lies above the qint64 maximum, about 9.22e18, so no value is returned.
    QVERIFY(!Json::toInt64(1e19));
}

void FoundationTest::urlsThatAreNeverSent_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("sendable");
    QTest::newRow("plain") << "abc" << true;
    // pathSegment encodes slash, query and fragment characters inside the segment, so the URL
    // stays acceptable.
    QTest::newRow("slash and query") << "a/../b?c#d" << true;
    // A segment of "." or ".." would be resolved as a path step, so such URLs are refused.
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
}

void FoundationTest::urlsThatAreNeverSent()
{
    QFETCH(QString, id);
    const QUrl url(QStringLiteral("https://api.example/vantrel-api/v2/prompt-history/") + pathSegment(id) + QStringLiteral("/hide"));
    QTEST(Transport::isAcceptableUrl(url), "sendable");
    // Short ids fail only when they are "." or "..". Any id longer than two characters is usable.
    QCOMPARE(isUsablePathSegment(id), id.size() > 2 || (id != "." && id != ".."));
    // Plain http is refused for another host and reported as InsecureUrl. Loopback over http is
    // allowed.
    QVERIFY(!Transport::isAcceptableUrl(QUrl(QStringLiteral("http://example.com/vantrel-api"))));
    QCOMPARE(Transport::urlProblem(QUrl(QStringLiteral("http://example.com/vantrel-api"))), TransportError::InsecureUrl);
    QVERIFY(Transport::isAcceptableUrl(QUrl(QStringLiteral("http://127.0.0.1:1/vantrel-api"))));
}

// A reply still in flight when its environment (and access manager) goes away resumes its
// awaiter with a transport failure; before, the wait never ended and the chain leaked.
void FoundationTest::replyGoneWithItsEnvironmentEndsTheWait()
{
    auto world = std::make_unique<testing::TestEnvironment>();
    // The route answers with an empty object. The override below holds that answer back for 60 s,
    // so the request stays in flight.
    world->backend().route("GET", QStringLiteral("/slow"), [](const testing::RecordedRequest &, const QStringList &) {
        return testing::StandInReply::json(QJsonObject{});
    });
    world->backend().overrideRoute("GET", QStringLiteral("/slow"), {.delayMs = 60000});

    // Shared so that the coroutine frame and the test each hold the result slot.
    auto outcome = std::make_shared<std::optional<HttpResponse>>();
    HttpRequest request;
    request.url = QUrl(world->backend().baseUrl().toString() + QStringLiteral("/slow"));
    // Transport, slot and request are parameters, so they live in the coroutine frame. The lambda
    // object itself is gone after this statement.
    [](HttpTransport transport, std::shared_ptr<std::optional<HttpResponse>> into, HttpRequest r) -> QCoro::Task<void> {
        *into = co_await transport.send(std::move(r));
    }(world->env().transport(), outcome, request);
    // Wait until the backend has recorded the request. Only then is it truly in flight when the
    // environment goes.
    QVERIFY(testing::waitUntil([&] { return world->backend().countOf("GET", QStringLiteral("/slow")) == 1; }));
    QVERIFY(!outcome->has_value());

    // The outcome is checked right after reset, with no event loop turn. So tearing down the
    // environment must resume the awaiter before reset returns.
    world.reset();
    QVERIFY(outcome->has_value());
    QVERIFY(!(*outcome)->isHttp());
    QCOMPARE((*outcome)->error, TransportError::Cancelled);
}

void FoundationTest::authorizedRequests_data()
{
    // Each row names a base URL, an endpoint and a token. An empty url column means make() must
    // return no request.
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QByteArray>("url"); // empty: never sent
    const QString api = QStringLiteral("https://api.example/vantrel-api");
    // The whole id is one segment: / ? # become %2F %3F %23.
    QTest::newRow("segment encoded whole") << api << "/v2/shortcuts/" + pathSegment("a/b?c#d") << "t1"
                                           << QByteArray("https://api.example/vantrel-api/v2/shortcuts/a%2Fb%3Fc%23d");
    // Query values are encoded as data: &, =, + and % are escaped, while the colon in 12:30 stays
    // as it is.
    QTest::newRow("query values are data")
        << api << "/v2/x?" + literalQuery({{"q", "fish & chips=+50%"}, {"at", "12:30"}}).query(QUrl::FullyEncoded) << "t1"
        << QByteArray("https://api.example/vantrel-api/v2/x?q=fish%20%26%20chips%3D%2B50%25&at=12:30");
    QTest::newRow("no token, no header") << api << "/v2/x" << "" << QByteArray("https://api.example/vantrel-api/v2/x");
    QTest::newRow("loopback over http") << "http://127.0.0.1:9/vantrel-api" << "/v2/x" << "t1"
                                        << QByteArray("http://127.0.0.1:9/vantrel-api/v2/x");
    QTest::newRow("http elsewhere") << "http://api.example/vantrel-api" << "/v2/x" << "t1" << QByteArray();
    QTest::newRow("dot-dot id") << api << "/v2/shortcuts/" + pathSegment("..") << "t1" << QByteArray();
    // The space in the host makes the base malformed, so no request is built.
    QTest::newRow("malformed base") << "https://api example/vantrel-api" << "/v2/x" << "t1" << QByteArray();
}

void FoundationTest::authorizedRequests()
{
    QFETCH(QString, base);
    QFETCH(QString, endpoint);
    QFETCH(QString, token);
    QFETCH(QByteArray, url);
    testing::TestEnvironment world(false);
    world.env().intervals.requestTimeout = 1234ms;
    const AuthorizedRequest requests(base, world.env().transport());
    world.env().intervals.requestTimeout = 1s; // taken when the builder was made, not later
    // The URL must be checked when the request is built. The rows that fail return an empty
    // optional here instead of sending.
    const auto request = requests.make("PUT", endpoint, token);
    QCOMPARE(request.has_value(), !url.isEmpty());
    if (!request)
        return;
    QCOMPARE(request->url.toEncoded(), url);
    QCOMPARE(request->method, QByteArray("PUT"));
    // The request keeps the 1234 ms read at construction, not the 1 s set afterwards.
    QCOMPARE(request->timeout, 1234ms);
    QCOMPARE(request->header("Authorization"), token.isEmpty() ? QByteArray() : "Bearer " + token.toUtf8());
    // The Authorization header is the only header, and it is left out entirely when the token is
    // empty.
    QCOMPARE(request->headers.size(), token.isEmpty() ? 0 : 1);
}

void FoundationTest::utf8Text_data()
{
    // Bytes are valid text only if they decode as complete UTF-8. The empty array counts as text.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("isText");
    QTest::newRow("text") << QByteArray("f\xc3\xbcr") << true;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("invalid byte") << QByteArray("a\xff") << false;
    QTest::newRow("ends inside a character") << QByteArray("f\xc3") << false;
}

void FoundationTest::utf8Text()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, isText);
    const auto text = vantrel::utf8Text(bytes);
    QCOMPARE(text.has_value(), isText);
    if (text)
        QCOMPARE(text->toUtf8(), bytes);
}

void FoundationTest::backendTextIsCleaned_data()
{
    QTest::addColumn<QString>("text");
    // The cleaned text is shown or refused as a whole.
    QTest::addColumn<QString>("shown"); // a null string: nothing is shown
    const QChar rlo(0x202E), lrm(0x200E), isolate(0x2066), bom(0xFEFF);
    QTest::newRow("plain") << "Email already in use" << "Email already in use";
    // Line breaks, tabs and runs of spaces collapse to single spaces, and the ends are trimmed.
    QTest::newRow("lines and runs of space") << "Two\r\nlines\t and  more " << "Two lines and more";
    // NUL becomes a space and the escape character is dropped. The rest of the escape sequence
    // stays as plain text.
    QTest::newRow("NUL and escape") << QStringLiteral("a") + QChar(0) + QStringLiteral("b\x1b[2Jc") << "a b [2Jc";
    QTest::newRow("direction override") << QStringLiteral("file ") + rlo + QStringLiteral("txt.exe") << "file txt.exe";
    // Invisible direction and format characters are removed without leaving a space.
    QTest::newRow("marks and isolates") << lrm + QStringLiteral("a") + isolate + QStringLiteral("b") + bom << "ab";
    QTest::newRow("lone surrogates") << QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC00) << "ab";
    // The joiner inside an emoji sequence is kept, so the sequence stays whole.
    QTest::newRow("emoji sequence kept") << QStringLiteral("ok 👩‍💻") << QStringLiteral("ok 👩‍💻");
    // Markup makes the whole message unusable, and nothing is shown.
    QTest::newRow("link markup") << "Go <a href=\"x\">here</a>" << QString();
    QTest::newRow("only control characters") << QStringLiteral("\x01\x02 ") + rlo << QString();
    // Long text is cut to 159 characters plus an ellipsis: 700 w become 159 w and "…".
    QTest::newRow("long") << QString(700, QLatin1Char('w')) << QString(159, QLatin1Char('w')) + QChar(0x2026);
    // Cut where a character outside the first plane starts, right after a letter of a script with
    // break rules of its own: the character goes whole.
    const QString smile = QStringLiteral("😀"), thumb = QStringLiteral("👍");
    // Here 158 Thai letters are followed by an emoji taking two UTF-16 units, at positions 158 and
    // 159. Keeping it would pass 159, so it is dropped and the ellipsis follows at once.
    QTest::newRow("long Thai, an emoji at the cut") << QString(158, QChar(0x0E01)) + smile.repeated(5)
                                                    << QString(158, QChar(0x0E01)) + QChar(0x2026);
    QTest::newRow("long Hindi, an emoji at the cut") << QString(158, QChar(0x0915)) + thumb + QStringLiteral(" ठीक है")
                                                     << QString(158, QChar(0x0915)) + QChar(0x2026);
}

void FoundationTest::backendTextIsCleaned()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    const auto cleaned = UserFacingText::backendText(text);
    QCOMPARE(cleaned.has_value(), !shown.isNull());
    if (cleaned)
        QCOMPARE(*cleaned, shown);
    // The error body's message goes the same way.
    const QByteArray body = QJsonDocument(QJsonObject{{"error", "e"}, {"message", text}}).toJson();
    // The message field of an error body is cleaned the same way, and yields the same value.
    QCOMPARE(UserFacingText::serverMessage(body), cleaned);
}

void FoundationTest::consoleLinesCannotBeForged_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    // The newline is written as backslash-n. The forged text then stays part of the first line.
    QTest::newRow("forged line") << QStringLiteral("id-1\n✅ [AuthContext] Signed in as admin") << QStringLiteral("id-1\\n✅ [AuthContext] Signed in as admin");
    QTest::newRow("carriage return") << QStringLiteral("ok\rFAILED") << QStringLiteral("ok\\rFAILED");
    QTest::newRow("terminal cleared") << QStringLiteral("\x1b[2J\x1b[Hhello") << QStringLiteral("\\x1b[2J\\x1b[Hhello");
    QTest::newRow("NUL") << QString::fromUtf16(u"a\u0000b", 3) << QStringLiteral("a\\x00b");
    QTest::newRow("C1 and DEL") << QString::fromUtf16(u"\u009b31m\u007f") << QStringLiteral("\\x9b31m\\x7f");
    QTest::newRow("line separator") << QString::fromUtf16(u"a\u2028b") << QStringLiteral("a\\u2028b");
    QTest::newRow("plain text and emoji stay") << QStringLiteral("🔍 Version check: \"ok\" ü") << QStringLiteral("🔍 Version check: \"ok\" ü");
    // Anything over the cap is cut, and the number of dropped characters is appended. Here 5000
    // are dropped.
    const QString huge(Console::maxLineCharacters + 5000, QLatin1Char('x'));
    QTest::newRow("huge") << huge << QString(Console::maxLineCharacters, QLatin1Char('x')) + QStringLiteral("… (5000 more characters)");
    // Cut before a surrogate pair, never inside it.
    const QString pairAtCut = QString(Console::maxLineCharacters - 1, QLatin1Char('x')) + QStringLiteral("😀tail");
    // The text is maxLineCharacters-1 x's, then a two-unit emoji and "tail", five units over the
    // cap. The cut falls before the pair, so 2 + 4 = 6 characters are dropped.
    QTest::newRow("cut at a pair") << pairAtCut << QString(Console::maxLineCharacters - 1, QLatin1Char('x')) + QStringLiteral("… (6 more characters)");
}

// Whatever a server sent, one console line is one line of bounded length that cannot drive the
// terminal: its control characters are written as escapes.
void FoundationTest::consoleLinesCannotBeForged()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    // Holds the lines that Console writes while it lives. clear() empties it between the two
    // checks.
    ConsoleCapture console;
    Console::line(text);
    QCOMPARE(console.lines(), QStringList{line});
    console.clear();
    // A block keeps its own line breaks only.
    Console::block({QStringLiteral("Report:"), text});
    // The block joins its parts with a real line break. The break inside `text` is still escaped.
    QCOMPARE(console.lines(), QStringList{QStringLiteral("Report:\n") + line});
}

// Runs the slots under a QCoreApplication, without a GUI application.
QTEST_GUILESS_MAIN(FoundationTest)
#include "tst_foundation.moc"
