/*
 * Exercises the conversation clean-up and tracking services end to end against the test backend,
 * and checks the static record classifiers with a data table. Each end-to-end test builds its own
 * TestEnvironment and signs in, except where the signed-out path is the subject. It seeds records
 * into the StandInHistory module and starts a ConsoleCapture before the calls whose output it
 * checks. It then compares the ids left in the backend store, the ids the history manager holds
 * and the captured console lines. Tracking tests read the JSON body of the last POST to the
 * history route and check its fields one by one.
 */
#include "HistoryTestKit.h"

#include "history/ConversationCleanupService.h"
#include "history/ConversationTrackingService.h"

#include "core/Console.h"

#include <QJsonArray>
#include <QTimeZone>
#include <QTest>

#include <cmath>

using namespace vantrel;
using namespace vantrel::testing;

namespace {
// Route prefix shared by the request counts and the route overrides; the per-record delete
// override appends "/:id" to it.
const QString listPattern = QStringLiteral("/v2/prompt-history");

// Reads ids straight from the backend store rather than from the history manager, and sorts them
// so the expected lists can be written alphabetically whatever order the store keeps.
QStringList storedIds(TestEnvironment &world, const QString &user)
{
    QStringList out;
    for (const auto &r : world.backend().module<StandInHistory>().records(user))
        out.append(r.value("id").toString());
    std::sort(out.begin(), out.end());
    return out;
}

// Starts from a record with every base field set, so fromJson always gets a complete object, then
// lets each given field replace or add a key. The base has no shortcutName, creditsCharged,
// tokensInput or metadata, so a row that omits them tests the absent case.
PromptHistoryRecord recordWith(const QJsonObject &fields)
{
    QJsonObject o{{"id", "r"}, {"shortcutId", "s"}, {"inputText", "i"}, {"outputText", "o"}, {"status", "success"},
                  {"model", "m"}, {"createdAt", "2025-01-01T00:00:00Z"}, {"appVersion", "1.0.0"}, {"platform", "desktop"}};
    for (auto it = fields.begin(); it != fields.end(); ++it)
        o.insert(it.key(), it.value());
    return PromptHistoryRecord::fromJson(o);
}
}

class HistoryCleanupTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void recordTests_data();
    void recordTests();
    void launchCleanupDeletesWhatItSelects();
    void secondCleanupExaminesTheNextPage();
    void failedDeletionDoesNotStopTheRun();
    void signedOutFullCleanupOnlyLogs();
    void trackingWritesConversationRecords();
    void trackingKinds_data();
    void trackingKinds();
    void trackingSkipsWithoutSignIn();
};

// The columns give the expected results of isConversationRecord with false (narrow) and true
// (wide), hasZeroCredits and hasZeroInputTokens. The rows pin down these rules: the shortcut name
// must match exactly, case included; iterationType "initial_response" counts in both modes but
// "initial_conversation" only in wide; a number or boolean iterationType counts in neither;
// absent, 0 and -0.0 credits all count as zero, as do absent and 0 input tokens.
void HistoryCleanupTest::recordTests_data()
{
    QTest::addColumn<QJsonObject>("fields");
    QTest::addColumn<bool>("narrow");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<bool>("zeroCredits");
    QTest::addColumn<bool>("zeroTokens");
    QTest::newRow("chat name, no credits") << QJsonObject{{"shortcutName", "Conversation Chat"}} << true << true << true << true;
    // Charged credits and input tokens fail both zero checks, while the name alone keeps it a
    // conversation record.
    QTest::newRow("chat name, 0.25") << QJsonObject{{"shortcutName", "Conversation Chat"}, {"creditsCharged", 0.25}, {"tokensInput", 12}}
                                     << true << true << false << false;
    QTest::newRow("name in other case") << QJsonObject{{"shortcutName", "conversation chat"}} << false << false << true << true;
    QTest::newRow("initial_conversation marks only wide")
        << QJsonObject{{"metadata", QJsonObject{{"iterationType", "initial_conversation"}}}} << false << true << true << true;
    QTest::newRow("initial_response") << QJsonObject{{"metadata", QJsonObject{{"iterationType", "initial_response"}}}, {"tokensInput", 0}}
                                      << true << true << true << true;
    QTest::newRow("numeric marker") << QJsonObject{{"metadata", QJsonObject{{"iterationType", 1}}}} << false << false << true << true;
    QTest::newRow("boolean marker") << QJsonObject{{"metadata", QJsonObject{{"iterationType", true}}}} << false << false << true << true;
    QTest::newRow("zero credits written 0") << QJsonObject{{"creditsCharged", 0}} << false << false << true << true;
    // -0.0 compares equal to 0.0, so it must count as zero as well.
    QTest::newRow("negative zero") << QJsonObject{{"creditsCharged", -0.0}} << false << false << true << true;
}

void HistoryCleanupTest::recordTests()
{
    QFETCH(QJsonObject, fields);
    const PromptHistoryRecord r = recordWith(fields);
    QTEST(ConversationCleanupService::isConversationRecord(r, false), "narrow");
    QTEST(ConversationCleanupService::isConversationRecord(r, true), "wide");
    QTEST(ConversationCleanupService::hasZeroCredits(r), "zeroCredits");
    QTEST(ConversationCleanupService::hasZeroInputTokens(r), "zeroTokens");
}

// Seven records cover the cases: chat-named with absent, zero and paid credits, an
// initial_conversation marker, an error record, a paid record and an id containing a slash.
void HistoryCleanupTest::launchCleanupDeletesWhatItSelects()
{
    TestEnvironment world;
    const QString user = signIn(world);
    auto &backend = world.backend().module<StandInHistory>();
    backend.add(user, {{"id", "chat-none"}, {"shortcutName", "Conversation Chat"}});
    backend.add(user, {{"id", "chat-zero"}, {"shortcutName", "Conversation Chat"}, {"creditsCharged", 0.0}});
    backend.add(user, {{"id", "chat-paid"}, {"shortcutName", "Conversation Chat"}, {"creditsCharged", 0.25}});
    backend.add(user, {{"id", "init-conv"}, {"metadata", QJsonObject{{"iterationType", "initial_conversation"}}}});
    backend.add(user, {{"id", "failed-free"}, {"status", "error"}});
    backend.add(user, {{"id", "paid"}, {"creditsCharged", 1.5}});
    backend.add(user, {{"id", "odd/id"}, {"creditsCharged", 0}});
    auto *cleanup = world.content().conversationCleanup();

    ConsoleCapture console;
    // The narrow pass removes only chat-none and chat-zero: chat-paid is charged and init-conv
    // needs the wide test, so 2 are found and 2 deleted.
    await(cleanup->cleanupZeroCreditConversationRecords());
    QCOMPARE(storedIds(world, user), (QStringList{"chat-paid", "failed-free", "init-conv", "odd/id", "paid"}));
    QVERIFY(console.contains("🧹 ConversationCleanupService: User authenticated: true"));
    QVERIFY(console.contains("🧹 ConversationCleanupService: Found 2 zero-credit conversation records to clean up"));
    QVERIFY(console.contains("✅ ConversationCleanupService: Cleanup complete. Deleted 2 zero-credit conversation records"));

    // The wide pass then removes init-conv and odd/id, both zero-credit; failed-free, whose status
    // is error, survives both passes, as do the two paid records.
    await(cleanup->cleanupAllZeroCreditRecords());
    QCOMPARE(storedIds(world, user), (QStringList{"chat-paid", "failed-free", "paid"}));
    QVERIFY(console.contains("🧹 ConversationCleanupService: Deleted zero-credit record odd/id"));
    QVERIFY(console.contains("✅ ConversationCleanupService: Enhanced cleanup complete. Deleted 2 zero-credit records"));
    // The manager's list mirrors the store after the clean-up, newest first: paid was added after
    // failed-free, and chat-paid before both.
    QCOMPARE(recordIds(world.content().history()->records()), (QStringList{"paid", "failed-free", "chat-paid"}));
}

// With 120 charged records there is nothing to delete, so only the number of rows the manager has
// loaded shows which page each run examined. After the first run it holds 50; after the second it
// holds 100, because that run fetched the next page of 50 instead of rereading the first.
void HistoryCleanupTest::secondCleanupExaminesTheNextPage()
{
    TestEnvironment world;
    const QString user = signIn(world);
    for (int i = 0; i < 120; ++i)
        world.backend().module<StandInHistory>().add(user, {{"creditsCharged", 1.0}});
    auto *cleanup = world.content().conversationCleanup();
    ConsoleCapture console;
    await(cleanup->cleanupZeroCreditConversationRecords());
    QCOMPARE(world.content().history()->records().size(), 50);
    await(cleanup->cleanupAllZeroCreditRecords());
    QCOMPARE(world.content().history()->records().size(), 100);
    QVERIFY(console.contains("Found 0 zero-credit records to clean up"));
    QVERIFY(console.contains("✅ ConversationCleanupService: Enhanced cleanup complete. Deleted 0 zero-credit records"));
    // No record qualified, so no DELETE reached the backend.
    QCOMPARE(world.backend().countOf("DELETE", listPattern), 0);
}

// Five default records all qualify for the enhanced clean-up. The handler below counts DELETE
// requests as the backend records them and, on the third, installs a one-shot 500 answer for the
// per-record route.
void HistoryCleanupTest::failedDeletionDoesNotStopTheRun()
{
    TestEnvironment world;
    const QString user = signIn(world);
    for (int i = 0; i < 5; ++i)
        world.backend().module<StandInHistory>().add(user);
    int deletes = 0;
    QObject::connect(&world.backend(), &StandInBackend::requestRecorded, &world.backend(), [&](const QByteArray &method, const QByteArray &) {
        if (method == "DELETE" && ++deletes == 3) {
            RouteOverride how;
            how.status = 500;
            how.body = QByteArray(R"({"error":"internal","message":"boom"})");
            how.times = 1;
            world.backend().overrideRoute("DELETE", listPattern + "/:id", how);
        }
    });
    ConsoleCapture console;
    await(world.content().conversationCleanup()->cleanupAllZeroCreditRecords());
    // All five deletions are attempted, and ph_3 is the one kept, so the override took effect for
    // the very request that triggered it; the run carries on past the failure and reports 4
    // deletions.
    QCOMPARE(deletes, 5);
    QCOMPARE(storedIds(world, user), QStringList{"ph_3"});
    QVERIFY(console.contains("❌ ConversationCleanupService: Failed to delete record ph_3: Failed to delete record: "));
    QVERIFY(console.contains("Enhanced cleanup complete. Deleted 4 zero-credit records"));
    // The manager's list matches the store: only the record whose deletion failed remains.
    QCOMPARE(recordIds(world.content().history()->records()), QStringList{"ph_3"});
}

// With no sign-in, performFullCleanup runs its four passes in order. Each pass logs its start line
// and then the skip line, and only the first also logs the authentication state. The record seeded
// for "u1" keeps the store from being empty, so the missing GET comes from the missing sign-in.
void HistoryCleanupTest::signedOutFullCleanupOnlyLogs()
{
    TestEnvironment world;
    world.backend().module<StandInHistory>().add("u1");
    ConsoleCapture console;
    await(world.content().conversationCleanup()->performFullCleanup());
    const QString skip = "⚠️ ConversationCleanupService: User not authenticated, skipping cleanup";
    const QStringList expected{
        "🧹 ConversationCleanupService: Starting FULL cleanup process",
        "🧹 ConversationCleanupService: Starting cleanup of zero-credit conversation records",
        "🧹 ConversationCleanupService: User authenticated: false",
        skip,
        "🧹 ConversationCleanupService: Starting cleanup of zero input token conversation records",
        skip,
        "🧹 ConversationCleanupService: Starting comprehensive cleanup of all conversation tracking records",
        skip,
        "🧹 ConversationCleanupService: Starting enhanced cleanup of ALL zero-credit records",
        skip,
        "✅ ConversationCleanupService: FULL cleanup process complete",
    };
    // Comparing the whole line list also proves that nothing else was logged.
    QCOMPARE(console.lines(), expected);
    QVERIFY(world.backend().requestsTo("GET", listPattern).isEmpty());
}

void HistoryCleanupTest::trackingWritesConversationRecords()
{
    TestEnvironment world;
    const QString user = signIn(world);
    // The clock is fixed at 1700000000250 ms so the generated requestId is predictable.
    world.env().clock = [] { return QDateTime::fromMSecsSinceEpoch(1700000000250, QTimeZone::utc()); };
    ConsoleCapture console;
    // Input of 11 characters and output of 35 give the token estimates 3 and 12 checked below.
    await(world.content().conversationTracking()->saveConversationIteration("abc", QString(11, 'x'), QString(35, 'y'), "gemini-2.5-flash"));
    const QJsonObject body = world.backend().requestsTo("POST", listPattern).last().json();
    QCOMPARE(body.value("shortcutId").toString(), "abc");
    QCOMPARE(body.value("shortcutName").toString(), "Conversation Chat");
    QCOMPARE(body.value("tokensInput").toInt(), 3);
    QCOMPARE(body.value("tokensOutput").toInt(), 12);
    // creditsCharged and durationMs must be present with the value zero, not left out.
    QVERIFY(body.contains("creditsCharged") && body.value("creditsCharged").toDouble() == 0.0);
    QVERIFY(body.contains("durationMs") && body.value("durationMs").toInt() == 0);
    QCOMPARE(body.value("status").toString(), "success");
    QVERIFY(!body.contains("errorMessage"));
    // The id is "conv_", the conversation id, "_" and the clock in seconds with the milliseconds
    // as a fraction: 1700000000250 ms gives 1700000000.25.
    QCOMPARE(body.value("requestId").toString(), "conv_abc_1700000000.25");
    QCOMPARE(body.value("metadata").toObject(), (QJsonObject{{"conversationId", "abc"}, {"iterationType", "conversation"},
                                                             {"requestId", "conv_abc_1700000000.25"}}));
    QVERIFY(console.contains("💬 ConversationTrackingService: Saving conversation iteration for conversation: abc"));
    QVERIFY(console.contains("✅ ConversationTrackingService: Successfully saved conversation iteration with ID: ph_1"));
    // The record then counts as a conversation record for the clean-up.
    QVERIFY(ConversationCleanupService::isConversationRecord(world.content().history()->records().first(), false));
}

// operation selects the call made in trackingKinds: 1 saveConversationError, 2
// saveInitialConversation, 3 saveInitialConversationResponse. Empty input text still yields 1
// input token for the first two kinds. The initial response sends the fixed text "[Initial AI
// Response]" with 0 input tokens, and only the error record has 0 output tokens. Both initial
// kinds share the "conv_init_c1_" prefix.
void HistoryCleanupTest::trackingKinds_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("inputText");
    QTest::addColumn<int>("tokensInput");
    QTest::addColumn<int>("tokensOutput");
    QTest::addColumn<QString>("iterationType");
    QTest::addColumn<QString>("idPrefix");
    QTest::newRow("error") << 1 << "error" << "" << 1 << 0 << "conversation_error" << "conv_error_c1_";
    QTest::newRow("initial") << 2 << "success" << "" << 1 << 12 << "initial_conversation" << "conv_init_c1_";
    QTest::newRow("initial response") << 3 << "success" << "[Initial AI Response]" << 0 << 12 << "initial_response" << "conv_init_c1_";
}

void HistoryCleanupTest::trackingKinds()
{
    QFETCH(int, operation);
    QFETCH(QString, idPrefix);
    TestEnvironment world;
    const QString user = signIn(world);
    auto *tracking = world.content().conversationTracking();
    const QString answer(35, 'z');
    // Each kind runs twice: once with no request id, where the generated id must start with
    // idPrefix, and once with "given-id", which must be sent unchanged.
    for (const auto &given : {std::optional<QString>(), std::optional<QString>("given-id")}) {
        switch (operation) {
        case 1: await(tracking->saveConversationError("c1", "", answer, "m", given)); break;
        case 2: await(tracking->saveInitialConversation("c1", "", answer, "m", given)); break;
        default: await(tracking->saveInitialConversationResponse("c1", answer, "m", given)); break;
        }
        const QJsonObject body = world.backend().requestsTo("POST", listPattern).last().json();
        QTEST(body.value("status").toString(), "status");
        QTEST(body.value("tokensInput").toInt(), "tokensInput");
        QTEST(body.value("tokensOutput").toInt(), "tokensOutput");
        QTEST(body.value("metadata").toObject().value("iterationType").toString(), "iterationType");
        QCOMPARE(body.value("outputText").toString(), answer);
        // Only the error record repeats the answer as errorMessage; the other kinds leave the key
        // out.
        if (operation == 1)
            QCOMPARE(body.value("errorMessage").toString(), answer);
        else
            QVERIFY(!body.contains("errorMessage"));
        if (operation == 3)
            QTEST(body.value("inputText").toString(), "inputText");
        if (given)
            QCOMPARE(body.value("requestId").toString(), *given);
        else
            QVERIFY(body.value("requestId").toString().startsWith(idPrefix));
    }
}

// Without sign-in, the error save logs its start line and the skip line, nothing else, and posts
// nothing.
void HistoryCleanupTest::trackingSkipsWithoutSignIn()
{
    TestEnvironment world;
    ConsoleCapture console;
    await(world.content().conversationTracking()->saveConversationError("c1", "u", "e", "m"));
    QCOMPARE(console.lines(), (QStringList{"💬 ConversationTrackingService: Saving conversation error for conversation: c1",
                                           "⚠️ ConversationTrackingService: User not authenticated, skipping conversation tracking"}));
    QVERIFY(world.backend().requestsTo("POST", listPattern).isEmpty());
}

QTEST_GUILESS_MAIN(HistoryCleanupTest)
#include "tst_history_cleanup.moc"
