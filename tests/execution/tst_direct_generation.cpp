/*
 * Tests the direct generation path, in which the client fetches a vendor API key from the backend
 * and calls the generative vendor itself, after a credit check. Each test builds a Direct fixture:
 * a TestEnvironment with a signed-in test user, plus a StandInVendor whose base URL replaces the
 * configured vendor endpoint and which expects the billing module's key fixture. Tests then drive
 * APIKeyService or the direct generation service. They check the backend and vendor requests
 * recorded, the error text that comes back, and that the key never shows up in errors, console
 * lines or Qt log messages.
 */
#include "account/FirebaseAuthManager.h"
#include "billing/CreditCheckService.h"
#include "core/Console.h"
#include "execution/APIKeyService.h"
#include "execution/GeminiAPIService.h"
#include "AccountTesting.h"
#include "StandInBilling.h"
#include "StandInGeneration.h"
#include "TestEnvironment.h"

#include <QTest>

using namespace vantrel;
using testing::RouteOverride;
using testing::StandInBilling;
using testing::StandInVendor;
using testing::TestEnvironment;

namespace {
// Backend route that serves the key; tests count GET requests to it to tell a cache hit from a
// fresh fetch.
const QString keyRoute = QStringLiteral("/v2/api-key/gemini");

// Awaits one key fetch and returns the description of the Error it threw, or an empty string when
// the fetch succeeded, so callers compare against "" to mean success; exceptions of other types
// are not caught here.
QString fetchKeyError(TestEnvironment &world)
{
    try {
        testing::await(world.execution().apiKeys()->getGeminiAPIKey());
    } catch (const Error &e) {
        return e.errorDescription();
    }
    return {};
}

// Collects every log line written while alive.
class LogCapture
{
public:
    // Clears the lines of any earlier capture first, because s_lines is static and shared by every
    // instance; the previous handler is kept so the destructor can restore it, and while
    // installed, messages are only collected, not passed on.
    LogCapture() { s_lines.clear(); m_previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    static const QStringList &lines() { return s_lines; }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message) { s_lines.append(message); }
    // Static because qInstallMessageHandler takes a plain function pointer that cannot reach an
    // instance; two live captures would therefore share one list, and the second would clear the
    // first's lines.
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

struct Direct {
    TestEnvironment world;
    StandInVendor vendor;
    QString key;

    // The vendor is started before its base URL is copied into the environment, and the billing
    // module's key fixture is handed to the vendor so it accepts the key the client fetches.
    Direct()
    {
        vendor.start();
        world.env().endpoints.generativeVendorBase = vendor.baseUrl();
        testing::signInTestUser(world);
        key = world.backend().module<StandInBilling>().apiKeyFixture;
        vendor.apiKey = key;
    }

    // Runs one direct generation and waits up to 10 s for it. A completion that fires before
    // generateContent returns counts as a failure, because the service must call back
    // asynchronously; no completion within the wait is a failure too, so callers always get a
    // Result. The default limit of 8192 is above what the service sends (see outputLimit).
    Result<GeminiResponse> generate(const QString &prompt, const QString &model = "gemini-2.5-flash", qint64 maxTokens = 8192)
    {
        std::optional<Result<GeminiResponse>> outcome;
        world.execution().directGeneration()->generateContent(prompt, model, maxTokens, "shortcut-1",
                                                    [&](Result<GeminiResponse> r) { outcome = std::move(r); });
        if (outcome)
            return Result<GeminiResponse>::failure(std::runtime_error("completion ran inside the call"));
        if (!testing::waitUntil([&] { return outcome.has_value(); }, 10000))
            return Result<GeminiResponse>::failure(std::runtime_error("no completion"));
        return std::move(*outcome);
    }
};

// Empty for a success, otherwise the errorText of the error, so QVERIFY2 messages and comparisons
// use one form.
QString failure(const Result<GeminiResponse> &r)
{
    return r.isSuccess() ? QString() : errorText(r.error());
}
}

class DirectGenerationTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keyIsFetchedOnceAndForgottenAtSignOut();
    void keyFetchFailures_data();
    void keyFetchFailures();
    void sendsOnePromptWithKeyInHeader();
    void outputLimit_data();
    void outputLimit();
    void creditCheckWithoutGoAheadContactsNothing_data();
    void creditCheckWithoutGoAheadContactsNothing();
    void answerJudgement_data();
    void answerJudgement();
    void keyNeverLeaks();
    void unusableAddressFailsThroughCompletion();
};

// Three gets produce one GET, clearCache forces a second, and after sign-out the cache is empty
// and the next get fails with "Authentication required" without any request, so the count stays at
// 2.
void DirectGenerationTest::keyIsFetchedOnceAndForgottenAtSignOut()
{
    Direct d;
    auto *service = d.world.execution().apiKeys();
    // Every answer from the cache is the key itself: handing it out must not use it up.
    for (int call = 0; call < 3; ++call)
        QCOMPARE(testing::await(service->getGeminiAPIKey()), d.key);
    QCOMPARE(d.world.backend().countOf("GET", keyRoute), 1);
    service->clearCache();
    testing::await(service->getGeminiAPIKey());
    QCOMPARE(d.world.backend().countOf("GET", keyRoute), 2);

    testing::await(d.world.account().auth()->signOut());
    QVERIFY(!service->hasCachedKey());
    QCOMPARE(fetchKeyError(d.world), QString("Authentication required"));
    // Still 2: the refusal after sign-out happens before any request goes out.
    QCOMPARE(d.world.backend().countOf("GET", keyRoute), 2);
}

// Columns are the status and body the key route answers with once, and the expected error
// description, where empty means the fetch succeeds. The key must be a string under "apiKey": a
// wrong field name or a number is reported as unreadable billing information, while an empty
// string is accepted as a key.
void DirectGenerationTest::keyFetchFailures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");
    QTest::newRow("server error") << 500 << QByteArray("{}") << "Server error: 500";
    QTest::newRow("missing key") << 200 << QByteArray(R"({"key":"x"})") << "Unable to load billing information. Please try again.";
    QTest::newRow("numeric key") << 200 << QByteArray(R"({"apiKey":5})") << "Unable to load billing information. Please try again.";
    QTest::newRow("empty key is a key") << 200 << QByteArray(R"({"apiKey":""})") << "";
}

void DirectGenerationTest::keyFetchFailures()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    Direct d;
    // The override covers one request only; the get at the end of the test reaches the regular
    // route and must succeed.
    d.world.backend().overrideRoute("GET", keyRoute, RouteOverride{status, body, 0, false, 1});
    QCOMPARE(fetchKeyError(d.world), error);
    // A failed fetch caches nothing; only a successful one, the row with an empty error, fills the
    // cache.
    QCOMPARE(d.world.execution().apiKeys()->hasCachedKey(), error.isEmpty());
    testing::await(d.world.execution().apiKeys()->getGeminiAPIKey());
    // After a success the second get is served from cache (1 request); after a failure it fetches
    // again (2 requests).
    QCOMPARE(d.world.backend().countOf("GET", keyRoute), error.isEmpty() ? 1 : 2);
}

void DirectGenerationTest::sendsOnePromptWithKeyInHeader()
{
    Direct d;
    // The model id holds a slash, a space and a question mark; it is listed so the credit check
    // prices it, and the vendor path below shows it percent-encoded as a single segment rather
    // than splitting the path or starting a query.
    d.world.backend().module<StandInBilling>().models.append(QJsonObject{
        {"id", "gemini/2.5 flash?"}, {"display_name", "odd"}, {"multiplier_in", 1}, {"multiplier_out", 1},
        {"max_tokens_per_request", 8192}, {"enabled", true}});
    const auto result = d.generate("Explain this", "gemini/2.5 flash?");
    QVERIFY2(result.isSuccess(), qPrintable(failure(result)));
    QCOMPARE(result.value().text, StandInVendor::answerFor("Explain this"));
    QVERIFY(result.value().tokensIn > 0);
    QCOMPARE(result.value().totalTokens, result.value().tokensIn + result.value().tokensOut);

    QCOMPARE(d.vendor.requests().size(), 1);
    const testing::RecordedRequest r = d.vendor.requests().first();
    QCOMPARE(r.path, QByteArray("/v1beta/models/gemini%2F2.5%20flash%3F:generateContent"));
    QVERIFY(r.query.isEmpty());
    // The key travels only in the x-goog-api-key header: no query string, no authorization header
    // and no app version header reach the vendor.
    QCOMPARE(r.header("x-goog-api-key"), d.key.toUtf8());
    QVERIFY(r.header("authorization").isEmpty());
    QVERIFY(r.header("x-vantrel-version").isEmpty());
    const QJsonObject body = r.json();
    QCOMPARE(body.value("contents").toArray(), (QJsonArray{QJsonObject{{"parts", QJsonArray{QJsonObject{{"text", "Explain this"}}}}}}));
    // maxOutputTokens is 2048 even though generate passed its default of 8192; the other sampling
    // values are fixed.
    QCOMPARE(body.value("generationConfig").toObject(),
             (QJsonObject{{"temperature", 0.1}, {"maxOutputTokens", 2048}, {"topP", 0.8}, {"topK", 20}}));
    const QString instruction = body.value("systemInstruction").toObject().value("parts").toArray().at(0).toObject().value("text").toString();
    QCOMPARE(instruction, GeminiAPIService::systemInstruction);
    // Pins the exact length, so any edit to the shared instruction text shows up here.
    QCOMPARE(instruction.size(), 1052);
}

void DirectGenerationTest::outputLimit_data()
{
    QTest::addColumn<qint64>("maxTokens");
    QTest::addColumn<qint64>("sent");
    // The service sends the smaller of the requested limit and 2048: 8192 becomes 2048, while
    // 2048, 100 and 0 pass unchanged.
    QTest::newRow("8192") << qint64(8192) << qint64(2048);
    QTest::newRow("2048") << qint64(2048) << qint64(2048);
    QTest::newRow("100") << qint64(100) << qint64(100);
    QTest::newRow("0") << qint64(0) << qint64(0);
}

void DirectGenerationTest::outputLimit()
{
    QFETCH(qint64, maxTokens);
    QFETCH(qint64, sent);
    Direct d;
    QVERIFY(d.generate("x", "gemini-2.5-flash", maxTokens).isSuccess());
    QCOMPARE(d.vendor.requests().first().json().value("generationConfig").toObject().value("maxOutputTokens").toInteger(), sent);
}

void DirectGenerationTest::creditCheckWithoutGoAheadContactsNothing_data()
{
    QTest::addColumn<QString>("arrange");
    QTest::addColumn<QString>("error");
    // arrange picks how the preflight goes wrong: a refusing verdict from the billing module, a
    // dropped connection, or an HTTP 500.
    QTest::newRow("insufficient credits") << "verdict"
                                          << "Insufficient credits: You have an insufficient amount of credits. Please top up your balance to continue.";
    // A check that got no verdict never speaks of credits.
    QTest::newRow("preflight connection lost") << "drop" << "System error: No internet connection. Please check your network and try again.";
    QTest::newRow("preflight server error") << "500" << "System error: Server error: 500";
}

void DirectGenerationTest::creditCheckWithoutGoAheadContactsNothing()
{
    QFETCH(QString, arrange);
    Direct d;
    if (arrange == QLatin1String("verdict"))
        d.world.backend().module<StandInBilling>().forcedVerdict = QStringLiteral("INSUFFICIENT_CREDITS");
    else if (arrange == QLatin1String("drop"))
        d.world.backend().overrideRoute("POST", "/v3/preflight", RouteOverride{.drop = true});
    else
        d.world.backend().overrideRoute("POST", "/v3/preflight", RouteOverride{500, QByteArray("{}")});
    QTEST(failure(d.generate("x")), "error");
    // The credit check runs first: without a go-ahead neither the key route nor the vendor is
    // contacted.
    QCOMPARE(d.world.backend().countOf("GET", keyRoute), 0);
    QVERIFY(d.vendor.requests().isEmpty());
}

void DirectGenerationTest::answerJudgement_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("result"); // text, or "=" and the error, or "!" and how the error begins
    // A valid usage block that answer() appends, so only the candidates differ between rows.
    const QByteArray usage = R"("usageMetadata":{"promptTokenCount":1,"candidatesTokenCount":2,"totalTokenCount":3})";
    auto answer = [&](const QByteArray &candidates) { return "{\"candidates\":" + candidates + "," + usage + "}"; };
    // A failing status shows the message of the vendor's error body, else the status alone.
    QTest::newRow("201 is an error") << 201 << answer(R"([{"content":{"parts":[{"text":"a"}]}}])") << "=API error: API error (201)";
    QTest::newRow("error body") << 400 << QByteArray(R"({"error":{"code":400,"message":"Unknown model","status":"INVALID_ARGUMENT"}})")
                                << "=API error: API error (400): Unknown model";
    QTest::newRow("proxy page") << 502 << QByteArray("<html><head><title>502 Bad Gateway</title></head></html>") << "=API error: API error (502)";
    QTest::newRow("not utf-8") << 500 << QByteArray("\xff\xfe") << "=API error: API error (500)";
    QTest::newRow("empty error body") << 503 << QByteArray() << "=API error: API error (503)";
    // finishReason is compared exactly: "stop" fails while "STOP" in a later row succeeds, and a
    // missing reason is accepted.
    QTest::newRow("lower-case stop") << 200 << answer(R"([{"content":{"parts":[{"text":"a"}]},"finishReason":"stop"}])")
                                     << "!Invalid response: Failed to parse response: Invalid response: Generation failed with reason: stop";
    QTest::newRow("no finish reason") << 200 << answer(R"([{"content":{"parts":[{"text":"a"}]}}])") << "a";
    // Only the first part of the first candidate becomes the text; "b" and the second candidate's
    // "c" are dropped.
    QTest::newRow("first of many") << 200
                                   << answer(R"([{"content":{"parts":[{"text":"a"},{"text":"b"}]},"finishReason":"STOP"},{"content":{"parts":[{"text":"c"}]}}])")
                                   << "a";
    QTest::newRow("no candidates") << 200 << answer("[]")
                                   << "!Invalid response: Failed to parse response: Invalid response: No candidates in response";
    QTest::newRow("no parts") << 200 << answer(R"([{"content":{"parts":[]}}])")
                              << "!Invalid response: Failed to parse response: Invalid response: No content parts in response";
    // An empty first part fails even though a later part holds text.
    QTest::newRow("empty first part") << 200 << answer(R"([{"content":{"parts":[{"text":""},{"text":"b"}]}}])")
                                      << "!Invalid response: Failed to parse response: Invalid response: The data couldn't be read because it is missing";
    // Without usageMetadata the parse fails; only the common prefix of the message is compared.
    QTest::newRow("no usage") << 200 << QByteArray(R"({"candidates":[{"content":{"parts":[{"text":"a"}]}}]})")
                              << "!Invalid response: Failed to parse response: ";
}

void DirectGenerationTest::answerJudgement()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, result);
    Direct d;
    // The vendor answers with this status and body in place of its normal answer.
    d.vendor.replyStatus = status;
    d.vendor.replyBody = body;
    const auto outcome = d.generate("x");
    if (result.startsWith('='))
        QCOMPARE(failure(outcome), result.mid(1));
    else if (result.startsWith('!'))
        QVERIFY2(failure(outcome).startsWith(result.mid(1)), qPrintable(failure(outcome)));
    else
        QCOMPARE(outcome.value().text, result);
}

void DirectGenerationTest::keyNeverLeaks()
{
    Direct d;
    // Both captures start before either run, so lines from both failures are inspected.
    ConsoleCapture console;
    LogCapture logs;
    // A vendor that rejects the key and echoes it back.
    d.vendor.replyStatus = 400;
    d.vendor.replyBody = QStringLiteral(R"({"error":{"message":"API key %1 not valid"}})").arg(d.key).toUtf8();
    const QString text = failure(d.generate("x"));
    // The vendor's message still follows the prefix, but the key it quotes must not appear.
    QVERIFY(text.startsWith("API error: API error (400): "));
    QVERIFY(!text.contains(d.key));
    // A transport failure names no address either.
    GeminiAPIService closed(d.world.env().transport(), QUrl(QStringLiteral("http://127.0.0.1:9/v1beta")),
                            d.world.execution().apiKeys(), d.world.content().creditCheck());
    // A separate service is built on the same transport, key service and credit check, aimed at a
    // local address so the request fails in transport; its completion is awaited with waitUntil's
    // default timeout.
    std::optional<Result<GeminiResponse>> outcome;
    closed.generateContent("x", "gemini-2.5-flash", 10, "s", [&](Result<GeminiResponse> r) { outcome = std::move(r); });
    QVERIFY(testing::waitUntil([&] { return outcome.has_value(); }));
    const QString transport = failure(*outcome);
    // A transport failure is reported as a system error and must not carry the key either.
    QVERIFY(transport.startsWith("System error: "));
    QVERIFY(!transport.contains(d.key));
    for (const auto &line : console.lines() + LogCapture::lines())
        QVERIFY2(!line.contains(d.key), qPrintable(line));
}

void DirectGenerationTest::unusableAddressFailsThroughCompletion()
{
    // No StandInVendor here: the test expects the service to reject this vendor base as an invalid
    // request, and the rejection must still arrive through the completion callback.
    TestEnvironment world;
    world.env().endpoints.generativeVendorBase = QUrl(QStringLiteral("http://vendor.example.com/v1beta"));
    testing::signInTestUser(world);
    std::optional<Result<GeminiResponse>> outcome;
    world.execution().directGeneration()->generateContent("x", "gemini-2.5-flash", 10, "s", [&](Result<GeminiResponse> r) { outcome = std::move(r); });
    QVERIFY(testing::waitUntil([&] { return outcome.has_value(); }));
    // Reads error() without checking isSuccess first, since this run is expected to fail.
    QVERIFY(errorText(outcome->error()).startsWith("Invalid request: "));
}

QTEST_GUILESS_MAIN(DirectGenerationTest)
#include "tst_direct_generation.moc"
