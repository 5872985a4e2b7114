/*
 * Tests ConversationContextManager: creating, extending and removing conversation threads, the id
 * format, statistics, cleanup of idle threads by hand and by timer, prompt assembly with its
 * console preview, the static last-ten selection and quote detection, the leakage check, and the
 * message JSON round trip. ManualClock replaces the environment's clock so tests can move time by
 * hand. The turn and turns helpers build messages with fixed ids and timestamps counted from a
 * base epoch second.
 */
#include "core/Console.h"
#include "core/Json.h"
#include "execution/ConversationContextManager.h"
#include "DebugLogging.h"
#include "TestEnvironment.h"

#include <QTest>

using namespace vantrel;
using namespace std::chrono_literals;
using testing::TestEnvironment;

namespace {
ConversationMessage turn(const QString &content, bool isUser, qint64 second)
{
    // The id encodes the given second, for example second 2 gives "ID-2" with a timestamp two
    // seconds after the base.
    return {QStringLiteral("ID-%1").arg(second), content, isUser, QDateTime::fromSecsSinceEpoch(1700000000 + second, Qt::UTC)};
}

// Rising puts turns one second apart. OneMillisecond gives every turn the same instant.
// ClockSetBack moves every turn after the first an hour earlier, so the timestamps disagree with
// the list order.
enum class Stamps { Rising, OneMillisecond, ClockSetBack };

QList<ConversationMessage> turns(int n, Stamps stamps = Stamps::Rising)
{
    QList<ConversationMessage> out;
    for (int i = 0; i < n; ++i) {
        // Odd indices are user turns and even ones are AI turns.
        ConversationMessage m = turn(QStringLiteral("turn %1").arg(i), i % 2 == 1, i);
        if (stamps == Stamps::OneMillisecond)
            m.timestamp = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
        else if (stamps == Stamps::ClockSetBack && i > 0)
            m.timestamp = m.timestamp.addSecs(-3600);
        out.append(m);
    }
    return out;
}

// A clock the test moves by hand.
struct ManualClock {
    QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    // The installed clock reads now on each call, so assigning now moves the environment's time at
    // once.
    void install(Environment &env) { env.clock = [this] { return now; }; }
};
}

class ConversationsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void threadLifecycle();
    void threadIdForm();
    void statistics();
    void cleanupDropsOnlyIdleThreads();
    void cleanupTimerRuns();
    void promptAssembly();
    void promptForUnknownThread();
    void selectionLimits_data();
    void selectionLimits();
    void quoteDetection_data();
    void quoteDetection();
    void isolationCheck();
    void messageJson();
};

void ConversationsTest::threadLifecycle()
{
    TestEnvironment world;
    ConsoleCapture console;
    auto *m = world.execution().conversations();
    // The initial content is kept as initialContent on the context. It is not added to the message
    // list.
    const QString id = m->createConversation(ConversationType::Popup, QString("first answer"), "gemini-2.5-flash");
    QVERIFY(console.contains(QStringLiteral("🔄 ConversationContextManager: Created conversation %1 of type popup").arg(id)));
    m->addMessage(id, "first answer", false);
    m->addMessage(id, "question", true);
    QVERIFY(console.contains(QStringLiteral("Added AI message to conversation ") + id));
    QVERIFY(console.contains(QStringLiteral("Added user message to conversation ") + id));
    const auto context = m->getContext(id);
    QVERIFY(context);
    QCOMPARE(context->messages.size(), 2);
    QCOMPARE(context->messages[1].content, QString("question"));
    // Message ids generated on adding are 36 characters long and entirely uppercase.
    QCOMPARE(context->messages[1].id.size(), 36);
    QCOMPARE(context->messages[1].id, context->messages[1].id.toUpper());
    QCOMPARE(context->initialContent, std::optional<QString>("first answer"));

    console.clear();
    // Adding to an unknown thread only logs a warning. No thread is created.
    m->addMessage("popup-1-ABCDEF12", "lost", true);
    QVERIFY(console.contains("⚠️ ConversationContextManager: Conversation popup-1-ABCDEF12 not found"));
    QVERIFY(!m->getContext("popup-1-ABCDEF12"));

    // Removing the same thread twice logs the removal line both times, even though the second call
    // finds nothing.
    m->removeConversation(id);
    m->removeConversation(id);
    QCOMPARE(console.count(QStringLiteral("🔄 ConversationContextManager: Removed conversation ") + id), 2);
    QVERIFY(m->getAllConversationIds().isEmpty());
}

void ConversationsTest::threadIdForm()
{
    TestEnvironment world;
    ManualClock clock;
    // At 1700000123.999 s the id keeps only the whole second, 1700000123, followed by eight
    // uppercase hex digits. Two ids made at the same instant still differ, so those digits do not
    // come from the clock.
    clock.now = QDateTime::fromMSecsSinceEpoch(1700000123999, Qt::UTC);
    clock.install(world.env());
    const QString a = world.execution().conversations()->generateConversationId(ConversationType::Popup);
    const QString b = world.execution().conversations()->generateConversationId(ConversationType::Popup);
    QVERIFY2(QRegularExpression("^popup-1700000123-[0-9A-F]{8}$").match(a).hasMatch(), qPrintable(a));
    QVERIFY(a != b);
    QVERIFY(world.execution().conversations()->generateConversationId(ConversationType::Manual).startsWith("manual-"));
    QCOMPARE(wire::parse<ConversationType>("shortcut"), std::optional(ConversationType::Shortcut));
    // Parsing a type name is case-sensitive: "shortcut" parses, but "Popup" does not.
    QVERIFY(!wire::parse<ConversationType>("Popup"));
}

void ConversationsTest::statistics()
{
    TestEnvironment world;
    ManualClock clock;
    clock.install(world.env());
    auto *m = world.execution().conversations();
    // With no threads the average is 0.0, not a division by zero. The oldest and newest keys are
    // present but hold invalid values.
    QVariantMap empty = m->getConversationStats();
    QCOMPARE(empty.value("totalThreads").toLongLong(), 0);
    QCOMPARE(empty.value("totalMessages").toLongLong(), 0);
    QCOMPARE(empty.value("averageMessagesPerThread").toDouble(), 0.0);
    QVERIFY(empty.value("typeDistribution").toMap().isEmpty());
    QVERIFY(empty.contains("oldestThread") && !empty.value("oldestThread").isValid());
    QVERIFY(empty.contains("newestThread") && !empty.value("newestThread").isValid());

    const QString a = m->createConversation(ConversationType::Popup, std::nullopt, "m");
    clock.now = clock.now.addSecs(10);
    const QString b = m->createConversation(ConversationType::Manual, std::nullopt, "m");
    m->addMessage(a, "x", true);
    m->addMessage(a, "y", false);
    m->addMessage(b, "z", true);
    const QVariantMap stats = m->getConversationStats();
    QCOMPARE(stats.value("totalThreads").toLongLong(), 2);
    QCOMPARE(stats.value("totalMessages").toLongLong(), 3);
    // Three messages over two threads gives an average of 1.5.
    QCOMPARE(stats.value("averageMessagesPerThread").toDouble(), 1.5);
    QCOMPARE(stats.value("typeDistribution").toMap().value("popup").toLongLong(), 1);
    QCOMPARE(stats.value("typeDistribution").toMap().value("manual").toLongLong(), 1);
    // The oldest thread is a, created ten seconds before b, which is the newest.
    QCOMPARE(stats.value("oldestThread").toDateTime(), clock.now.addSecs(-10));
    QCOMPARE(stats.value("newestThread").toDateTime(), clock.now);
}

void ConversationsTest::cleanupDropsOnlyIdleThreads()
{
    TestEnvironment world;
    ManualClock clock;
    clock.install(world.env());
    ConsoleCapture console;
    auto *m = world.execution().conversations();
    const QString boundary = m->createConversation(ConversationType::Popup, std::nullopt, "m");
    // boundary is created at T, older1 and older2 at T minus 1 ms, and fresh at T.
    clock.now = clock.now.addMSecs(-1);
    const QString older1 = m->createConversation(ConversationType::Popup, std::nullopt, "m");
    const QString older2 = m->createConversation(ConversationType::Shortcut, std::nullopt, "m");
    clock.now = clock.now.addMSecs(1);
    const QString fresh = m->createConversation(ConversationType::Manual, std::nullopt, "m");

    clock.now = clock.now.addSecs(3600);
    // At T plus one hour, boundary has been idle for exactly 3600 s and the older two for 3600.001
    // s. Only idle time strictly above an hour is removed. Building a context updates fresh's
    // activity time.
    m->buildContext(fresh, "keep me"); // assembling counts as activity
    console.clear();
    m->cleanupOldConversations();
    QVERIFY(m->getContext(boundary)); // exactly an hour idle stays
    QVERIFY(m->getContext(fresh));
    QVERIFY(!m->getContext(older1));
    QVERIFY(!m->getContext(older2));
    QCOMPARE(console.count("Removed conversation"), 2);
    // Each removed thread logs its own line, then one summary line reports the count.
    QCOMPARE(console.lines().last(), QString("🔄 ConversationContextManager: Cleaned up 2 old conversations"));

    console.clear();
    m->cleanupOldConversations();
    // A cleanup that removes nothing writes no line at all.
    QVERIFY(console.lines().isEmpty());
}

void ConversationsTest::cleanupTimerRuns()
{
    TestEnvironment world;
    world.env().intervals.conversationCleanup = 20ms;
    ManualClock clock;
    clock.install(world.env());
    auto *m = world.execution().conversations();
    m->start();
    const QString id = m->createConversation(ConversationType::Popup, std::nullopt, "m");
    // Moving 3601 s ahead makes the thread stale, and the 20 ms timer must remove it without a
    // direct call.
    clock.now = clock.now.addSecs(3601);
    QVERIFY(testing::waitUntil([&] { return !m->getContext(id); }, 2000));
}

void ConversationsTest::promptAssembly()
{
    TestEnvironment world;
    ConsoleCapture console;
    auto *m = world.execution().conversations();
    const QString id = m->createConversation(ConversationType::Popup, QString("A"), "model");
    // A thread with no turns yields just the new message and an open AI line. The initial content
    // given at creation does not enter the prompt.
    QCOMPARE(m->buildContext(id, "M"), QString("User: M\n\nAI:"));

    m->addMessage(id, "A", false);
    m->addMessage(id, "Q", true);
    m->addMessage(id, "B\nmore", false);

    // By default the preview of the users' words stays private.
    console.clear();
    m->buildContext(id, "M");
    // The third console line is the preview, and without debug logging it hides the prompt text.
    QCOMPARE(console.lines().value(2), QStringLiteral("🔄 ConversationContextManager: Context preview: <private>..."));

    testing::DebugLogging clear;
    console.clear();
    const QString prompt = m->buildContext(id, "M");
    // Turns are labelled "AI: " or "User: " and separated by blank lines. The new message is added
    // last, followed by an open "AI:" for the model to continue.
    QCOMPARE(prompt, QString("AI: A\n\nUser: Q\n\nAI: B\nmore\n\nUser: M\n\nAI:"));
    QCOMPARE(console.lines().value(0), QStringLiteral("🔄 ConversationContextManager: Built context for conversation ") + id);
    QCOMPARE(console.lines().value(1), QString("🔄 ConversationContextManager: Thread has 3 total messages, using 3 for context"));
    // The preview stays one console line: its line breaks are written as escapes.
    QCOMPARE(console.lines().value(2), QStringLiteral("🔄 ConversationContextManager: Context preview: AI: A\\n\\nUser: Q\\n\\nAI: B\\nmore\\n\\nUser: M\\n\\nAI:..."));
    // Building a prompt does not store the new message in the thread.
    QCOMPARE(m->getContext(id)->messages.size(), 3); // the new message is not a turn yet

    // The preview stops after 200 user-perceived characters.
    const QString flag = QStringLiteral("🇩🇪");
    // Each flag is one user-perceived character but four UTF-16 units, so a limit counted in code
    // units would cut the text at a different point.
    const QString longMessage = QString(flag).repeated(300);
    console.clear();
    m->buildContext(id, longMessage);
    const QString preview = console.lines().value(2).mid(QStringLiteral("🔄 ConversationContextManager: Context preview: ").size());
    const QString expectedStart = QString("AI: A\n\nUser: Q\n\nAI: B\nmore\n\nUser: ");
    // The prefix is 34 characters long, which leaves room for 166 flags before the 200-character
    // preview stops and "..." is added.
    const int flags = 200 - int(expectedStart.size());
    QCOMPARE(preview, Console::printable(expectedStart + QString(flag).repeated(flags) + "..."));
}

void ConversationsTest::promptForUnknownThread()
{
    TestEnvironment world;
    ConsoleCapture console;
    // For an unknown thread the prompt is just the message, with no labels, and a warning is
    // logged.
    QCOMPARE(world.execution().conversations()->buildContext("popup-0-00000000", "just this"), QString("just this"));
    QVERIFY(console.contains("⚠️ ConversationContextManager: Conversation popup-0-00000000 not found"));
}

void ConversationsTest::selectionLimits_data()
{
    // Ten turns are all sent. With eleven, the oldest is dropped even when the message quotes it.
    // The last two rows show that the list order, not the timestamps, decides which turn is the
    // oldest.
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<Stamps>("stamps");
    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten << QStringLiteral("turn %1").arg(i);
    QStringList lastTen;
    for (int i = 1; i < 11; ++i)
        lastTen << QStringLiteral("turn %1").arg(i);
    QTest::newRow("ten, all sent") << 10 << "what about \"turn 0\"" << ten << Stamps::Rising;
    QTest::newRow("eleven, first dropped") << 11 << "what about \"turn 0\"?" << lastTen << Stamps::Rising;
    QTest::newRow("eleven, no quote") << 11 << "plain" << lastTen << Stamps::Rising;
    // The thread's order decides, whatever the clock said when each turn was added.
    QTest::newRow("one millisecond, quote of the first") << 11 << "what about \"turn 0\"?" << lastTen << Stamps::OneMillisecond;
    QTest::newRow("clock set back, quote of the first") << 11 << "what about \"turn 0\"?" << lastTen << Stamps::ClockSetBack;
}

void ConversationsTest::selectionLimits()
{
    QFETCH(int, count);
    QFETCH(QString, message);
    QFETCH(QStringList, expected);
    QFETCH(Stamps, stamps);
    QStringList got;
    // The selection is static and runs directly on the built list, without any thread or
    // environment.
    for (const auto &m : ConversationContextManager::assembleLast10Messages(turns(count, stamps), message))
        got << m.content;
    QCOMPARE(got, expected);
}

void ConversationsTest::quoteDetection_data()
{
    // Text between double quotes, backticks or single quotes is matched as a case-sensitive
    // substring of each message's content. Empty quotes match nothing. In "we'ta'b" the captured
    // "ta" occurs in "beta two". With two quotes, the matches for the first come before those for
    // the second, each in list order.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("found"); // ids
    QTest::newRow("double quotes") << "explain \"alpha\"" << QStringList{"ID-0", "ID-2"};
    QTest::newRow("grave accents") << "what is `beta`" << QStringList{"ID-1"};
    QTest::newRow("empty quotes") << "say \"\" or '' or ``" << QStringList{};
    QTest::newRow("apostrophes in words") << "don't stop, it's gamma" << QStringList{};
    QTest::newRow("apostrophe capture") << "we'ta'b" << QStringList{"ID-1"};
    QTest::newRow("two matches") << "\"alpha\" and \"beta\"" << QStringList{"ID-0", "ID-2", "ID-1"};
    QTest::newRow("case sensitive") << "\"ALPHA\"" << QStringList{};
}

void ConversationsTest::quoteDetection()
{
    QFETCH(QString, message);
    QFETCH(QStringList, found);
    const QList<ConversationMessage> list{turn("alpha one", false, 0), turn("beta two", true, 1), turn("alpha three", false, 2)};
    const auto result = ConversationContextManager::detectQuotedContent(message, list);
    QStringList ids;
    if (result)
        for (const auto &m : *result)
            ids << m.id;
    QCOMPARE(ids, found);
    // When nothing matches, the result is nullopt rather than an empty list.
    QCOMPARE(result.has_value(), !found.isEmpty());
}

void ConversationsTest::isolationCheck()
{
    TestEnvironment world;
    ConsoleCapture console;
    auto *m = world.execution().conversations();
    // With no threads at all, the check passes.
    QVERIFY(m->verifyThreadIsolation());
    const QString a = m->createConversation(ConversationType::Popup, std::nullopt, "m");
    const QString b = m->createConversation(ConversationType::Popup, std::nullopt, "m");
    m->addMessage(a, "one", true);
    m->addMessage(b, "two", true);
    QVERIFY(m->verifyThreadIsolation());
    QVERIFY(console.contains("✅ ConversationContextManager: Thread isolation verified - no leakage detected"));
    // Adding the same content to a second thread counts as leakage, and one warning is logged for
    // the pair.
    m->addMessage(b, "one", true);
    console.clear();
    QVERIFY(!m->verifyThreadIsolation());
    QCOMPARE(console.count("⚠️ ConversationContextManager: Potential thread leakage detected between "), 1);
}

void ConversationsTest::messageJson()
{
    TestEnvironment world;
    const ConversationMessage m{"ID", "text", true, QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC)};
    const QJsonObject json = m.toJson();
    // Timestamps are written in UTC ISO form with milliseconds and a Z suffix. Decoding that JSON
    // gives back an equal message.
    QCOMPARE(json.value("timestamp").toString(), QString("2023-11-14T22:13:20.123Z"));
    QCOMPARE(ConversationMessage::fromJson(json), m);
    QJsonObject missing = json;
    missing.remove("isUser");
    // isUser is required when decoding, so leaving it out throws JsonDecodeError.
    QVERIFY_THROWS_EXCEPTION(JsonDecodeError, ConversationMessage::fromJson(missing));
}

QTEST_GUILESS_MAIN(ConversationsTest)
#include "execution/ExecutionServices.h"
#include "tst_conversations.moc"
