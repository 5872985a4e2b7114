#include "RunSteps.h"
#include "account/KeychainManager.h"
#include "account/AuthContext.h"
#include "account/FirebaseAuthManager.h"
#include "account/UserProfileStore.h"
#include "core/Console.h"
#include "execution/ConversationContextManager.h"
#include "execution/ExecutionText.h"
#include "execution/LoadingStateManager.h"
#include "app/RunOutcomeText.h"
#include "execution/PromptExecutionService.h"
#include "history/PromptHistoryManager.h"
#include "AccountTesting.h"
#include "DebugLogging.h"
#include "MessageCapture.h"
#include "StandInBilling.h"
#include "StandInGeneration.h"
#include "StandInHistory.h"
#include "TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QStandardPaths>

using namespace vantrel;
using namespace std::chrono_literals;
using testing::RouteOverride;
using testing::StandInBilling;
using testing::StandInGeneration;
using testing::StandInHistory;
using testing::TestEnvironment;

// Registers RouteOverride with the meta-type system so it can be a QTest data column in the
// settlement and delivery rows.
Q_DECLARE_METATYPE(vantrel::testing::RouteOverride)

namespace {
// Upper-case UUID text in 8-4-4-4-12 hexadecimal groups, the form of the locally made ids and
// tokens.
const QRegularExpression upperUuid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));

// The steps of a run as they reached the stand-in, in order.
QStringList steps(TestEnvironment &world)
{
    return testing::runSteps(world.backend(), true);
}

// Starts a run and waits up to 15 s. Each check sits in its own lambda because QVERIFY and
// QCOMPARE return from the enclosing function on failure, and run must still return a Result; a
// failed check still fails the test. The three checks require the completion to come after
// executePrompt returns, to come at all, and to come only once.
Result<PromptExecutionResult> run(TestEnvironment &world, const QString &prompt, const QString &model = "gemini-2.5-flash",
                                  const QString &shortcutId = "shortcut-1", qint64 maxTokens = 2048)
{
    // Held by the completion too: a run that completes after the wait gave up writes into it, not
    // into a returned frame.
    struct Completion
    {
        std::optional<Result<PromptExecutionResult>> outcome;
        // Counts completions so a second callback is caught by the check below.
        int calls = 0;
    };
    auto done = std::make_shared<Completion>();
    world.execution().promptExecution()->executePrompt(prompt, model, shortcutId, maxTokens, [done](Result<PromptExecutionResult> r) {
        ++done->calls;
        done->outcome = std::move(r);
    });
    [&] { QVERIFY(!done->outcome); }();
    [&] { QVERIFY(testing::waitUntil([&] { return done->outcome.has_value(); }, 15000)); }();
    [&] { QCOMPARE(done->calls, 1); }();
    // value_or turns a timed-out wait into a failure, so callers never read an empty optional.
    return done->outcome.value_or(Result<PromptExecutionResult>::failure(std::runtime_error("no completion")));
}

// The stand-in prices only the models it lists.
void listModel(TestEnvironment &world, const QString &id)
{
    // Multipliers of 1 and enabled, with the same per-request token ceiling for every listed id.
    world.backend().module<StandInBilling>().models.append(QJsonObject{
        {"id", id}, {"display_name", id}, {"multiplier_in", 1}, {"multiplier_out", 1}, {"max_tokens_per_request", 8192}, {"enabled", true}});
}

QString failureText(const Result<PromptExecutionResult> &r)
{
    // Empty for a success, so a comparison with an expected error text fails visibly when a run
    // unexpectedly succeeds.
    return r.isSuccess() ? QString() : errorText(r.error());
}
}

class ExecutionPipelineTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Keeps the legacy profile test out of the real data folder.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void successfulRunInOrder();
    void failuresStopTheRun_data();
    void failuresStopTheRun();
    void settlementFailuresSayWhatBecameOfTheAnswer_data();
    void settlementFailuresSayWhatBecameOfTheAnswer();
    void inputChecks_data();
    void inputChecks();
    void signInIsProvedBySessionOnly();
    void signOutDuringTheRunSaysSo_data();
    void signOutDuringTheRunSaysSo();
    void missingIdsFallBackToLocalOnes();
    void paidAnswersAreDelivered_data();
    void paidAnswersAreDelivered();
    void zeroCreditSettlementCompletes();
    void loadingStateFollowsTheRun();
    void cancelHidesIndicatorOnly();
    void followUpCarriesThreadContext();
    void textForms();
    void recordShownWithDebugLogging();
};

void ExecutionPipelineTest::successfulRunInOrder()
{
    TestEnvironment world;
    testing::signInTestUser(world);
    listModel(world, "gemini-pro");
    // Cleared after sign-in, so steps() and requestsTo see only this run.
    world.backend().clearRequests();
    ConsoleCapture console;
    testing::MessageCapture messages;
    // The surrounding spaces are kept in what reaches generation and history; the leak check at
    // the end looks for the trimmed text.
    const QString prompt = QStringLiteral("  Summarise this text, please.  ");
    const auto result = run(world, prompt, "gemini-pro", "shortcut-1", 2048);
    QVERIFY2(result.isSuccess(), qPrintable(failureText(result)));
    QCOMPARE(steps(world), (QStringList{"preflight", "generate", "settle", "history", "refresh"}));

    // tokensIn and tokensOut are local estimates of the prompt and the answer, not counts from the
    // generation route, and settlement sends the same numbers.
    const qint64 estimateIn = ExecutionText::estimateTokens(prompt);
    const QString answer = StandInGeneration::answerFor(prompt);
    const auto &value = result.value();
    QCOMPARE(value.text, answer);
    QCOMPARE(value.tokensIn, estimateIn);
    QCOMPARE(value.tokensOut, ExecutionText::estimateTokens(answer));
    QCOMPARE(value.requestId, QString("gen_1"));
    QVERIFY(value.creditsCharged > 0);

    auto &backend = world.backend();
    const QJsonObject preflight = backend.requestsTo("POST", "/v3/preflight").first().json();
    // expected_max_tokens is the prompt's estimate, not the 2048 output limit.
    QCOMPARE(preflight, (QJsonObject{{"email", testing::kTestEmail}, {"sid", "shortcut-1"}, {"model_id", "gemini-pro"},
                                     {"expected_max_tokens", estimateIn}}));
    const QJsonObject generate = backend.requestsTo("POST", "/v2/ai/generate").first().json();
    // Generation is requested for gemini-2.5-flash although the run asked for gemini-pro, which
    // preflight, settlement and history still name.
    QCOMPARE(generate, (QJsonObject{{"prompt", prompt}, {"model", "gemini-2.5-flash"}, {"maxTokens", 2048}}));
    const QJsonObject settle = backend.requestsTo("POST", "/v3/settle").first().json();
    QCOMPARE(settle.value("model_id").toString(), QString("gemini-pro"));
    QCOMPARE(settle.value("sid").toString(), QString("shortcut-1"));
    QCOMPARE(settle.value("tokens_in").toInteger(), value.tokensIn);
    QCOMPARE(settle.value("tokens_out").toInteger(), value.tokensOut);
    QCOMPARE(settle.value("request_id").toString(), QString("gen_1"));
    QVERIFY(settle.value("request_token").toString().startsWith("rt-"));

    const QJsonObject record = backend.requestsTo("POST", "/v2/prompt-history").first().json();
    QCOMPARE(record.value("shortcutId").toString(), QString("shortcut-1"));
    QVERIFY(!record.contains("shortcutName"));
    QCOMPARE(record.value("inputText").toString(), prompt);
    QCOMPARE(record.value("outputText").toString(), answer);
    QCOMPARE(record.value("model").toString(), QString("gemini-pro"));
    QCOMPARE(record.value("status").toString(), QString("success"));
    // The record sends a duration of 0 and carries no shortcutName for a plain shortcut id.
    QCOMPARE(record.value("durationMs").toInteger(), 0);
    QCOMPARE(record.value("creditsCharged").toDouble(), double(value.creditsCharged));
    QCOMPARE(record.value("requestId").toString(), QString("gen_1"));
    QCOMPARE(record.value("metadata").toObject(), (QJsonObject{{"requestId", "gen_1"}, {"executionType", "success"}}));
    // remainingCredits equals the signed-in user's wallet total in the billing module after the
    // settlement.
    QCOMPARE(value.remainingCredits, backend.module<StandInBilling>().wallet(world.account().auth()->currentUser()->userId).total());

    // The tracker lines are matched verbatim; without debug logging the record's JSON is printed
    // as <private> (recordShownWithDebugLogging covers the full form).
    QVERIFY(console.contains("PromptExecutionService: Usage tracking handled by prompt history"));
    QVERIFY(console.contains("📊 PromptExecutionTracker: Tracking successful execution for shortcut: shortcut-1"));
    // Credits are printed with a trailing .0, the doubleText form checked in textForms.
    QVERIFY(console.contains(QStringLiteral("📊 PromptExecutionTracker: Credits charged: %1.0").arg(value.creditsCharged)));
    QVERIFY(console.contains("📊 PromptExecutionTracker: Request creditsCharged type: Optional<Double>"));
    QVERIFY(console.contains("📊 PromptExecutionTracker: Request JSON: <private>"));
    QVERIFY(console.contains("📊 PromptExecutionTracker: Successfully tracked execution with ID: "));

    // Without debug logging no line carries the user's text, the answer or the e-mail address.
    for (const QString &line : console.lines() + messages.lines()) {
        for (const QString &secret : {prompt.trimmed(), answer, QString(testing::kTestEmail)})
            QVERIFY2(!line.contains(secret), qPrintable(QStringLiteral("in: ") + line.left(60)));
    }
}

void ExecutionPipelineTest::failuresStopTheRun_data()
{
    QTest::addColumn<QString>("arrange");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("steps");
    // arrange names the injected fault and steps lists the routes the run must have reached, so no
    // later step runs after a failure. Errors are matched as prefixes, leaving the cost after
    // "Cost: " open.
    QTest::newRow("refused preflight") << "verdict:INSUFFICIENT_CREDITS"
                                       << "Insufficient credits: Preflight check returned status: INSUFFICIENT_CREDITS. Wallet: 150, Cost: "
                                       << QStringList{"preflight"};
    QTest::newRow("switch model") << "verdict:SuggestSwitchModel"
                                  << "Insufficient credits: Preflight check returned status: SuggestSwitchModel. Wallet: 150, Cost: "
                                  << QStringList{"preflight"};
    // Only the backend's verdict speaks of credits; a preflight call that failed says why.
    QTest::newRow("preflight server error") << "preflight:500" << "Billing error: Preflight check failed: Server error: 500"
                                            << QStringList{"preflight"};
    // A lost connection gives the bare network message, without the billing prefix.
    QTest::newRow("preflight connection lost") << "preflight:drop" << "No internet connection. Please check your network and try again."
                                               << QStringList{"preflight"};
    QTest::newRow("preflight unreadable") << "preflight:html"
                                          << "Billing error: Preflight check failed: Unable to load billing information. Please try again."
                                          << QStringList{"preflight"};
    QTest::newRow("generation error") << "generate:500" << "Generation failed: Server error: 500"
                                      << QStringList{"preflight", "generate"};
    // Generated text that is only whitespace counts as an invalid response.
    QTest::newRow("blank text") << "blank" << "Generation failed: Invalid response from AI service"
                                << QStringList{"preflight", "generate"};
}

void ExecutionPipelineTest::failuresStopTheRun()
{
    QFETCH(QString, arrange);
    QFETCH(QString, error);
    QFETCH(QStringList, steps);
    TestEnvironment world;
    testing::signInTestUser(world);
    auto &backend = world.backend();
    // mid(8) skips "verdict:", leaving the verdict the billing module is forced to return.
    if (arrange.startsWith("verdict:"))
        backend.module<StandInBilling>().forcedVerdict = arrange.mid(8);
    else if (arrange == "preflight:500")
        backend.overrideRoute("POST", "/v3/preflight", RouteOverride{500, QByteArray("{}")});
    else if (arrange == "preflight:drop")
        backend.overrideRoute("POST", "/v3/preflight", RouteOverride{.drop = true});
    else if (arrange == "preflight:html")
        backend.overrideRoute("POST", "/v3/preflight", RouteOverride{200, QByteArray("<html><body>Welcome</body></html>")});
    else if (arrange == "generate:500")
        backend.overrideRoute("POST", "/v2/ai/generate", RouteOverride{500, QByteArray("{}")});
    else if (arrange == "blank")
        backend.module<StandInGeneration>().textOverride = QStringLiteral(" \n\t ");
    // Cleared after the arrangement and before the run, so only the run's requests are counted.
    backend.clearRequests();
    const auto result = run(world, "Translate this");
    QVERIFY(!result.isSuccess());
    QVERIFY2(failureText(result).startsWith(error), qPrintable(failureText(result)));
    // Messages joined from several parts must not show two periods in a row.
    QVERIFY2(!failureText(result).contains(QLatin1String("..")), qPrintable(failureText(result)));
    // Qualified because the QFETCH above declares a local list named steps that hides the helper.
    QCOMPARE(::steps(world), steps);
}

namespace {
// A settlement the backend answered and refused, with the reason it gave (none when empty).
QByteArray settlementRefusal(const QJsonValue &reason)
{
    // Success false with every pool at zero; the error key is added only when reason is defined,
    // so Undefined gives a refusal without a reason while Null still adds "error": null.
    QJsonObject body{{"success", false}, {"debited_credits", 0},   {"monthly_pool", 0},
                     {"yearly_pool", 0}, {"permanent_pool", 0},    {"total_credits", 0},
                     {"debited_from", QJsonObject{{"monthly", 0}, {"yearly", 0}, {"permanent", 0}}}};
    if (!reason.isUndefined())
        body.insert(QStringLiteral("error"), reason);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}
}

void ExecutionPipelineTest::settlementFailuresSayWhatBecameOfTheAnswer_data()
{
    // what is the middle of the expected sentence; updateRequired marks the 426 row, whose popup
    // shows the update notice instead.
    QTest::addColumn<RouteOverride>("how");
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("updateRequired");
    const QString refused = QStringLiteral("the server refused it");
    QTest::newRow("server error") << RouteOverride{500, QByteArray("{}")} << refused + " (status 500)" << false;
    QTest::newRow("refused request")
        << RouteOverride{400, QByteArray(R"({"error":"bad_request","message":"Invalid token counts"})")} << refused + " (status 400)" << false;
    QTest::newRow("version no longer served") << RouteOverride{426, QByteArray("{}")} << refused + " (status 426)" << true;
    // Both redirect statuses carry a Location header, which is not followed; the run reports the
    // redirect itself.
    for (int status : {307, 308}) {
        RouteOverride redirect{status, QByteArray(R"({"moved":true})")};
        redirect.headers = {{"Location", "https://elsewhere.example/v3/settle"}};
        QTest::addRow("redirect %d", status) << redirect << "the server answered with a redirect, which is not followed" << false;
    }
    QTest::newRow("refusal without a reason") << RouteOverride{200, settlementRefusal(QJsonValue::Undefined)} << refused << false;
    QTest::newRow("refusal with a reason")
        << RouteOverride{200, settlementRefusal(QStringLiteral("Invalid request token"))} << refused + " (Invalid request token)" << false;
    // A line break in the reason is shown as a space.
    QTest::newRow("refusal on two lines")
        << RouteOverride{200, settlementRefusal(QStringLiteral("Token\nexpired"))} << refused + " (Token expired)" << false;
    // A reason holding markup is dropped entirely, leaving the bare refusal.
    QTest::newRow("refusal with markup")
        << RouteOverride{200, settlementRefusal(QStringLiteral("<a href=\"https://evil.example\">pay here</a>"))} << refused << false;
    // "success": false is the refusal; a reason that is not text is left out, never read as an
    // answer that cannot be read (whose outcome would be unknown, and the answer delivered).
    QTest::newRow("refusal, reason a number") << RouteOverride{200, settlementRefusal(42)} << refused << false;
    QTest::newRow("refusal, reason an object")
        << RouteOverride{200, settlementRefusal(QJsonObject{{"code", 7}})} << refused << false;
    QTest::newRow("refusal, reason an array") << RouteOverride{200, settlementRefusal(QJsonArray{1, 2})} << refused << false;
    QTest::newRow("refusal, reason null") << RouteOverride{200, settlementRefusal(QJsonValue::Null)} << refused << false;
    // Without any pool fields, success false with a number as reason is still a refusal.
    QTest::newRow("refusal with nothing else") << RouteOverride{200, QByteArray(R"({"success":false,"error":42})")} << refused << false;
}

// A settlement that surely debited nothing ends the run: the user reads what became of the
// settlement and of the answer, in one sentence, behind no generic prefix, and nothing is recorded.
// (One whose outcome is unknown delivers the answer: paidAnswersAreDelivered.)
void ExecutionPipelineTest::settlementFailuresSayWhatBecameOfTheAnswer()
{
    QFETCH(RouteOverride, how);
    QFETCH(QString, what);
    QFETCH(bool, updateRequired);
    TestEnvironment world;
    testing::signInTestUser(world);
    auto &backend = world.backend();
    backend.overrideRoute("POST", "/v3/settle", how);
    backend.clearRequests();
    const auto result = run(world, "Translate this");
    QVERIFY(!result.isSuccess());
    // The one sentence the run gives; the popup shows it as is and a follow-up shows it behind
    // "Error: ".
    const QString expected = QStringLiteral("Settlement failed: ") + what + QStringLiteral(", so the answer was not delivered. Please try again.");
    QCOMPARE(failureText(result), expected);
    // executionError classifies the run's error; every row must come out as SettlementFailed.
    const PromptExecutionError error = RunOutcomeText::executionError(result.error());
    QCOMPARE(error.kind(), PromptExecutionError::Kind::SettlementFailed);
    QCOMPARE(error.isUpdateRequired(), updateRequired);
    const QUrl download(QStringLiteral("https://example.com/download"));
    // For 426 the popup shows the update notice built from the download URL; the follow-up text is
    // checked only in the other rows.
    if (updateRequired) {
        QCOMPARE(RunOutcomeText::popupFailure(error, download), RunOutcomeText::updateRequired(download));
    } else {
        QCOMPARE(RunOutcomeText::popupFailure(error, download), expected);
        QCOMPARE(RunOutcomeText::followUpFailure(error, download), QStringLiteral("Error: ") + expected);
    }
    QCOMPARE(::steps(world), (QStringList{"preflight", "generate", "settle"}));
    QCOMPARE(backend.countOf("POST", "/v2/prompt-history"), 0);
}

void ExecutionPipelineTest::signOutDuringTheRunSaysSo_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("while the preflight is out") << "/v3/preflight" << QStringList{"preflight"};
    QTest::newRow("while the answer is generated") << "/v2/ai/generate" << QStringList{"preflight", "generate"};
}

// The user signs out while a step's request is out: the run stops there, and the result window
// says why in one sentence, not as a system error.
void ExecutionPipelineTest::signOutDuringTheRunSaysSo()
{
    QFETCH(QString, route);
    QFETCH(QStringList, steps);
    TestEnvironment world;
    testing::signInTestUser(world);
    auto &backend = world.backend();
    // The step's first request is held for 400 ms, leaving time to sign out while it is pending.
    backend.overrideRoute("POST", route, RouteOverride{.delayMs = 400, .times = 1});
    backend.clearRequests();
    std::optional<Result<PromptExecutionResult>> outcome;
    world.execution().promptExecution()->executePrompt("Translate this", "gemini-2.5-flash", "shortcut-1", 2048,
                                                    [&](Result<PromptExecutionResult> r) { outcome = std::move(r); });
    // Signs out only after the request has reached the backend, so the sign-out lands mid-step.
    QVERIFY(testing::waitUntil([&] { return backend.countOf("POST", route) == 1; }));
    testing::await(world.account().auth()->signOut());
    QVERIFY(testing::waitUntil([&] { return outcome.has_value(); }, 15000));
    QVERIFY(!outcome->isSuccess());
    const PromptExecutionError error = RunOutcomeText::executionError(outcome->error());
    // Reported as SignedOut, and both popup and follow-up show the same signedOutText.
    QCOMPARE(error.kind(), PromptExecutionError::Kind::SignedOut);
    const QUrl download(QStringLiteral("https://example.com/download"));
    QCOMPARE(RunOutcomeText::popupFailure(error, download), PromptExecutionError::signedOutText());
    QCOMPARE(RunOutcomeText::followUpFailure(error, download), PromptExecutionError::signedOutText());
    QCOMPARE(::steps(world), steps);
    // A run stopped by sign-out writes no history.
    QCOMPARE(backend.countOf("POST", "/v2/prompt-history"), 0);
}

void ExecutionPipelineTest::paidAnswersAreDelivered_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<RouteOverride>("how");
    // The backend settles, then the connection is reset before any answer byte.
    QTest::newRow("settlement answer lost") << "/v3/settle" << RouteOverride{.resetAfterHandling = true};
    // A 200 that is not JSON: the settlement may have debited, so it is treated like a lost
    // answer.
    QTest::newRow("settlement answer unreadable") << "/v3/settle" << RouteOverride{200, QByteArray("<html>Bad Gateway</html>")};
    // The backend settles and never answers: the request times out.
    QTest::newRow("settlement timed out") << "/v3/settle" << RouteOverride{.held = true};
    // The backend settles and debits, then a gateway in front of it gives up waiting.
    QTest::newRow("settlement gateway time-out")
        << "/v3/settle" << RouteOverride{.status = 504, .body = QByteArray("<html>504 Gateway Time-out</html>"), .actBeforeAnswer = true};
    // The history record is stored, then the connection is reset: the run is not affected.
    QTest::newRow("history answer lost") << "/v2/prompt-history" << RouteOverride{.resetAfterHandling = true};
}

// A run whose answer the user may have paid for shows it: a settlement whose outcome is unknown
// only reaches the console, and no request that changes state reaches the backend twice.
void ExecutionPipelineTest::paidAnswersAreDelivered()
{
    QFETCH(QString, route);
    QFETCH(RouteOverride, how);
    TestEnvironment world;
    // Only the held row shortens the request timeout, so the run ends by time-out rather than
    // waiting out the default.
    if (how.held)
        world.env().intervals.requestTimeout = std::chrono::milliseconds(500); // the held answer outlasts it
    testing::signInTestUser(world);
    const QString user = world.account().auth()->currentUser()->userId;
    auto &backend = world.backend();
    backend.overrideRoute("POST", route, how);
    backend.clearRequests();
    ConsoleCapture console;
    const QString prompt = QStringLiteral("Translate this");
    const auto result = run(world, prompt);
    QVERIFY2(result.isSuccess(), qPrintable(failureText(result)));
    QCOMPARE(result.value().text, StandInGeneration::answerFor(prompt));
    // Settlement and history are each sent once: a settlement whose outcome is unknown is not
    // retried.
    QCOMPARE(backend.countOf("POST", "/v3/settle"), 1);
    QCOMPARE(backend.countOf("POST", "/v2/prompt-history"), 1);
    // Rows in which the backend surely acted must leave one settled run in the billing module and
    // one stored history record; the unreadable-body row is not among them.
    if (how.resetAfterHandling || how.actBeforeAnswer || how.held) {
        // The backend acted exactly once.
        const auto &runs = backend.module<StandInBilling>().runs;
        QCOMPARE(std::count_if(runs.cbegin(), runs.cend(), [](const StandInBilling::Run &r) { return r.settled; }), 1);
        QCOMPARE(backend.module<StandInHistory>().records(user).size(), 1);
    }
    const QJsonObject record = backend.requestsTo("POST", "/v2/prompt-history").first().json();
    QCOMPARE(record.value("status").toString(), QString("success"));
    QCOMPARE(record.value("outputText").toString(), result.value().text);
    // The record carries a positive charge equal to the result's, even when the settlement answer
    // was not read.
    QVERIFY(record.value("creditsCharged").toDouble() > 0);
    QCOMPARE(record.value("creditsCharged").toDouble(), double(result.value().creditsCharged));
    // Only the settlement rows log the line naming request gen_1 as having no readable answer.
    if (route == QLatin1String("/v3/settle")) {
        QVERIFY(console.contains(QStringLiteral("PromptExecutionService: Settlement of request gen_1 has no readable answer")));
    }
}

void ExecutionPipelineTest::inputChecks_data()
{
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("shortcutId");
    QTest::addColumn<QString>("error");
    // No row signs in, so these input errors are given before the sign-in check, which only the
    // last row reaches. The order is blank prompt, empty model, empty shortcut, then length: an
    // all-space prompt of 1000001 characters is reported as empty, not too long.
    QTest::newRow("blank prompt") << " \n " << "m" << "s" << "Invalid input: Prompt cannot be empty";
    QTest::newRow("model before shortcut") << "p" << "" << "" << "Invalid input: Model cannot be empty";
    QTest::newRow("no shortcut") << "p" << "m" << "" << "Invalid input: Shortcut ID cannot be empty";
    QTest::newRow("too long") << QString(1000001, QLatin1Char('a')) << "m" << "s" << "Invalid input: Prompt too long (max 1M characters)";
    QTest::newRow("long blank is empty") << QString(1000001, QLatin1Char(' ')) << "m" << "s" << "Invalid input: Prompt cannot be empty";
    QTest::newRow("signed out") << "p" << "m" << "s" << "Authentication required: Please sign in to use AI features";
}

void ExecutionPipelineTest::inputChecks()
{
    QFETCH(QString, prompt);
    QFETCH(QString, model);
    QFETCH(QString, shortcutId);
    TestEnvironment world;
    const auto result = run(world, prompt, model, shortcutId);
    QTEST(failureText(result), "error");
    // No route is reached for any of these rows.
    QCOMPARE(steps(world), QStringList{});
}

void ExecutionPipelineTest::signInIsProvedBySessionOnly()
{
    TestEnvironment world;
    // A legacy profile file on disk proves nothing.
    const QString profilePath = UserProfileStore::filePath();
    // Test mode, set in initTestCase, keeps this path out of the real data folder.
    QDir().mkpath(QFileInfo(profilePath).absolutePath());
    {
        QFile file(profilePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        UserProfile profile;
        profile.email = "legacy@example.com";
        profile.googleSub = "sub";
        profile.createdAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
        profile.lastLoginAt = profile.createdAt;
        file.write(QJsonDocument(profile.toJson()).toJson());
    }
    // The store does load the file, so the refusal below is not caused by an unreadable profile.
    QVERIFY(world.account().profileStore()->currentProfile());
    QCOMPARE(failureText(run(world, "hello")), QString("Authentication required: Please sign in to use AI features"));
    QVERIFY(!world.account().authContext()->isAuthenticated());
    // Removed so the later parts of this test do not see the legacy profile.
    QFile::remove(profilePath);

    // A state that claims a sign-in without a session is refused.
    testing::AuthStateWriter::signedIn(world, "forged@example.com");
    QCOMPARE(failureText(run(world, "hello")), QString("Authentication required: Please sign in to use AI features"));
    QCOMPARE(steps(world), QStringList{});

    // A session record without a token that cannot be recovered is refused too.
    FirebaseUser user;
    user.userId = "u";
    user.email = "nokey@example.com";
    testing::adoptStoredSession(world, user);
    // Clears the stored session, leaving the adopted user without a token to recover.
    world.account().keychain()->clearSession();
    // Cleared so the check below sees only this run's requests.
    world.backend().clearRequests();
    QCOMPARE(failureText(run(world, "hello")), QString("Authentication required: Please sign in to use AI features"));
    QCOMPARE(steps(world), QStringList{});
}

void ExecutionPipelineTest::missingIdsFallBackToLocalOnes()
{
    TestEnvironment world;
    testing::signInTestUser(world);
    // Generation answers without a request id and the overridden preflight without a request
    // token, so the service makes both itself.
    world.backend().module<StandInGeneration>().includeRequestId = false;
    world.backend().overrideRoute("POST", "/v3/preflight",
                                  RouteOverride{200, QByteArray(R"({"status":"OK","monthly_pool":1,"yearly_pool":0,"permanent_pool":0,)"
                                                                R"("total_credits":1,"estimated_cost":1,"eligibility_this_month":true})")});
    const auto result = run(world, "hello");
    // Without the preflight's token the stand-in refuses the settlement: the run is not delivered.
    QCOMPARE(failureText(result), QString("Settlement failed: the server refused it (Invalid request token), so the answer was not "
                                          "delivered. Please try again."));
    const QJsonObject settle = world.backend().requestsTo("POST", "/v3/settle").first().json();
    // The token is a bare upper-case UUID.
    QVERIFY(upperUuid.match(settle.value("request_token").toString()).hasMatch());
    const QString requestId = settle.value("request_id").toString();
    // mid(6) skips "local_", leaving the UUID part of the locally made id.
    QVERIFY2(requestId.startsWith("local_") && upperUuid.match(requestId.mid(6)).hasMatch(), qPrintable(requestId));
    // A refused settlement writes no history.
    QCOMPARE(world.backend().countOf("POST", "/v2/prompt-history"), 0);
}

void ExecutionPipelineTest::zeroCreditSettlementCompletes()
{
    TestEnvironment world;
    testing::signInTestUser(world);
    // The settlement succeeds but debits nothing, leaving a total of 5 credits.
    world.backend().overrideRoute("POST", "/v3/settle",
                                  RouteOverride{200, QByteArray(R"({"success":true,"debited_credits":0,"monthly_pool":5,"yearly_pool":0,)"
                                                                R"("permanent_pool":0,"total_credits":5,"debited_from":{"monthly":0,"yearly":0,"permanent":0}})")});
    // For this conversation-style id the history record gets shortcutName "Conversation Chat",
    // which the plain shortcut-1 in successfulRunInOrder does not get.
    const auto result = run(world, "hello", "gemini-2.5-flash", "popup-1700000000-ABCDEF12_conv_1");
    QVERIFY2(result.isSuccess(), qPrintable(failureText(result)));
    QCOMPARE(result.value().creditsCharged, 0);
    // remainingCredits is the settlement's total_credits, 5.
    QCOMPARE(result.value().remainingCredits, 5);
    const QJsonObject record = world.backend().requestsTo("POST", "/v2/prompt-history").first().json();
    QCOMPARE(record.value("creditsCharged").toDouble(), 0.0);
    QCOMPARE(record.value("shortcutName").toString(), QString("Conversation Chat"));
}

void ExecutionPipelineTest::loadingStateFollowsTheRun()
{
    TestEnvironment world;
    // A quick indicator and a long minimum: the run surely finishes while it is visible.
    world.env().intervals.loadingShowDelay = 10ms;
    world.env().intervals.loadingMinimumDisplay = 1000ms;
    testing::signInTestUser(world);
    listModel(world, "gemini-pro");
    world.backend().overrideRoute("POST", "/v2/ai/generate", RouteOverride{std::nullopt, std::nullopt, 100});
    auto *loading = world.execution().loadingState();
    std::optional<Result<PromptExecutionResult>> outcome;
    // The loading state is registered under the given id before executePromptWithLoading returns,
    // as the checks right after show.
    world.execution().promptExecution()->executePromptWithLoading("hello", "gemini-pro", "s1", 2048, OutputAction::Popup, QString("req-1"),
                                                               [&](Result<PromptExecutionResult> r) {
                                                                   QVERIFY(!loading->activeRequests().contains("never"));
                                                                   outcome = std::move(r);
                                                               });
    QVERIFY(loading->activeRequests().contains("req-1"));
    QCOMPARE(loading->getLoadingState("req-1")->modelId, QString("gemini-pro"));
    // The completion has come; the indicator is still checked below because it is held for the
    // minimum display time.
    QVERIFY(testing::waitUntil([&] { return outcome.has_value(); }, 10000));
    QVERIFY(outcome->isSuccess());
    // Visible for less than the minimum at the finish: it stays a little longer.
    QVERIFY(loading->activeRequests().contains("req-1"));
    // Waits up to 3 s for the one-second minimum to run out and the state to be removed.
    QVERIFY(testing::waitUntil([&] { return !loading->activeRequests().contains("req-1"); }, 3000));

    // A failing run finishes its state too; without an id it is made from the shortcut and time.
    std::optional<Result<PromptExecutionResult>> failed;
    ConsoleCapture console;
    // A blank prompt fails the input checks; with no id given, the analytics id is the shortcut
    // id, an underscore and seconds with a fraction, e.g. s2_123.45.
    world.execution().promptExecution()->executePromptWithLoading("  ", "m", "s2", 2048, OutputAction::Clipboard, std::nullopt,
                                                               [&](Result<PromptExecutionResult> r) { failed = std::move(r); });
    QVERIFY(testing::waitUntil([&] { return failed.has_value(); }));
    // The failed run leaves no active loading request behind.
    QVERIFY(loading->activeRequests().isEmpty());
    const QString finished = console.lines().filter("Analytics: request_finished - ").value(0);
    QVERIFY(QRegularExpression("\"requestId\": \"s2_\\d+\\.\\d+\"").match(finished).hasMatch());
    // The analytics line for the finished request records success as false.
    QVERIFY(finished.contains("\"success\": false"));
}

void ExecutionPipelineTest::cancelHidesIndicatorOnly()
{
    TestEnvironment world;
    testing::signInTestUser(world);
    world.backend().overrideRoute("POST", "/v2/ai/generate", RouteOverride{std::nullopt, std::nullopt, 200});
    std::optional<Result<PromptExecutionResult>> outcome;
    auto *service = world.execution().promptExecution();
    service->executePromptWithLoading("hello", "gemini-2.5-flash", "s", 2048, OutputAction::Popup, QString("c-1"),
                                      [&](Result<PromptExecutionResult> r) { outcome = std::move(r); });
    QTest::qWait(50);
    // Cancelling removes the indicator at once, but the run carries on to a successful completion.
    service->cancelRequest("c-1");
    QVERIFY(!world.execution().loadingState()->activeRequests().contains("c-1"));
    QVERIFY(testing::waitUntil([&] { return outcome.has_value(); }, 10000));
    QVERIFY(outcome->isSuccess());
    // mid(indexOf("preflight")) drops any requests recorded before the run's first step, since
    // this test never clears them.
    QCOMPARE(steps(world).mid(steps(world).indexOf("preflight")), (QStringList{"preflight", "generate", "settle", "history", "refresh"}));
}

void ExecutionPipelineTest::followUpCarriesThreadContext()
{
    TestEnvironment world;
    testing::signInTestUser(world);
    auto *threads = world.execution().conversations();
    const QString first = QStringLiteral("The first answer.");
    const QString thread = threads->createConversation(ConversationType::Popup, first, "gemini-2.5-flash");
    threads->addMessage(thread, first, false);
    // buildContext turns the thread into a transcript: the AI message, the new user text and a
    // trailing "AI:", separated by blank lines, and that text is sent unchanged as the prompt.
    const QString prompt = threads->buildContext(thread, "Shorter, please");
    QVERIFY(threads->verifyThreadIsolation());
    // The thread id serves as the shortcut id and reaches the preflight as sid.
    const auto result = run(world, prompt, "gemini-2.5-flash", thread, 8192);
    QVERIFY2(result.isSuccess(), qPrintable(failureText(result)));
    const QJsonObject generate = world.backend().requestsTo("POST", "/v2/ai/generate").first().json();
    QCOMPARE(generate.value("prompt").toString(), QString("AI: The first answer.\n\nUser: Shorter, please\n\nAI:"));
    // maxTokens of 8192 reaches the generation route unchanged, unlike the 2048 cap of direct
    // generation.
    QCOMPARE(generate.value("maxTokens").toInt(), 8192);
    QCOMPARE(world.backend().requestsTo("POST", "/v3/preflight").first().json().value("sid").toString(), thread);
}

void ExecutionPipelineTest::textForms()
{
    TestEnvironment world;
    // Seconds and doubles always show a fractional part: .0 for whole values, otherwise only the
    // digits needed, as in .25.
    QCOMPARE(ExecutionText::secondsSinceEpoch(QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC)), QString("1700000000.0"));
    QCOMPARE(ExecutionText::secondsSinceEpoch(QDateTime::fromMSecsSinceEpoch(1700000000250, Qt::UTC)), QString("1700000000.25"));
    QCOMPARE(ExecutionText::doubleText(5), QString("5.0"));
    QCOMPARE(ExecutionText::doubleText(1.7e9), QString("1700000000.0"));
    QVERIFY(upperUuid.match(ExecutionText::newUuid()).hasMatch());
    // The estimate is at least 1, even for empty text; the other pairs fix the rounding for longer
    // text.
    for (auto [n, expected] : {std::pair{0, 1}, {6, 1}, {7, 2}, {35, 12}, {350, 120}, {3500, 1200}})
        QCOMPARE(ExecutionText::estimateTokens(QString(n, QLatin1Char('x'))), qint64(expected));
    // User-perceived characters: seven flags are seven characters, not fourteen code units.
    QCOMPARE(ExecutionText::estimateTokens(QStringLiteral("🇩🇪").repeated(7)), qint64(2));
    // gemini-1.5-pro is replaced by gemini-2.5-flash; the other ids shown, including a differently
    // cased Gemini id, pass unchanged.
    QCOMPARE(PromptExecutionService::normalizeModelId("gemini-1.5-pro"), QString("gemini-2.5-flash"));
    QCOMPARE(PromptExecutionService::normalizeModelId("gpt-4o-mini"), QString("gpt-4o-mini"));
    QCOMPARE(PromptExecutionService::normalizeModelId("Gemini-Pro"), QString("Gemini-Pro"));
}

QTEST_GUILESS_MAIN(ExecutionPipelineTest)
// With debug logging on, the tracker's line shows the record as it was sent.
void ExecutionPipelineTest::recordShownWithDebugLogging()
{
    TestEnvironment world;
    testing::signInTestUser(world);
    // Debug logging is turned on before the console capture and the run, so it covers the whole
    // run.
    testing::DebugLogging debug;
    ConsoleCapture console;
    const auto result = run(world, QStringLiteral("Summarise this text, please."), "gemini-2.5-flash", "shortcut-1", 2048);
    QVERIFY2(result.isSuccess(), qPrintable(failureText(result)));

    const QString prefix = QStringLiteral("📊 PromptExecutionTracker: Request JSON: ");
    QStringList shown;
    for (const QString &line : console.lines())
        if (line.startsWith(prefix))
            shown.append(line.mid(prefix.size()));
    // Exactly one tracker line shows the record, and its JSON must equal the body posted to
    // history.
    QCOMPARE(shown.size(), 1);
    const QJsonObject sent = world.backend().requestsTo("POST", "/v2/prompt-history").first().json();
    QCOMPARE(QJsonDocument::fromJson(shown.first().toUtf8()).object(), sent);
}

#include "tst_execution_pipeline.moc"
