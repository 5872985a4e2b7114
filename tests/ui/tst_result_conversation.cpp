// The result window's conversation rules, without the window: what the first block shows,
// what the follow-up field says and allows, and which turns reach the thread, through a run
// of events (the popup run's outcome, the user's sends, the follow-ups' outcomes).

#include "app/RunOutcomeText.h"
#include "execution/ConversationContextManager.h"
#include "execution/PromptExecutionError.h"
#include "execution/PromptExecutionService.h"
#include "ui/result/ResultConversation.h"
#include "ui/result/SpokenText.h"
#include "TestEnvironment.h"

#include <QTest>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

using State = ResultConversation::State;
using Turn = ResultConversation::Turn;
using Role = Turn::Role;

const QString kAnswer = QStringLiteral("The tidied paragraph.");
const QString kReply = QStringLiteral("A shorter one.");
const QString kDownload = QStringLiteral("https://vantrel.test/download");
const QString kWaiting = QStringLiteral("Waiting for the answer...");
const QString kNoAnswer = QStringLiteral("No answer to continue from");
const QString kContinue = QStringLiteral("Continue the conversation...");
const QString kCredits = QStringLiteral("Preflight check returned status: INSUFFICIENT_CREDITS. Wallet: 3, Cost: 12");
const QString kGenerating = QStringLiteral("Generating response...");

// One event: the popup run's outcome, a send of the user's input, or the running follow-up's
// outcome (an error kind, or none for its answer).
struct Step {
    // Kind picks which call rules() makes: First goes to deliverFirstAnswer, Send to canSend and
    // send, and Reply finishes the completion that the last accepted send left behind.
    enum class Kind { First, Send, Reply } kind;
    QString text;
    // success is read only for First steps and error only for Reply steps; a Reply with an error
    // set is delivered as a failure, and its text is ignored.
    bool success = true;
    std::optional<PromptExecutionError> error = std::nullopt;
};

// send and reply keep the defaults (success true, no error); failure leaves the text empty,
// because only its error reaches the completion.
Step first(const QString &text, bool success = true) { return {Step::Kind::First, text, success}; }
Step send(const QString &input) { return {Step::Kind::Send, input}; }
Step reply(const QString &text) { return {Step::Kind::Reply, text}; }
Step failure(const PromptExecutionError &error) { return {Step::Kind::Reply, QString(), false, error}; }

} // namespace

// These declarations let QTest's data columns hold the step list, the turn list and the state
// enum.
Q_DECLARE_METATYPE(QList<Step>)
Q_DECLARE_METATYPE(QList<Turn>)
Q_DECLARE_METATYPE(State)

class ResultConversationTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // rules_data and rules form one table: each row is a run of steps followed by every value the
    // conversation exposes after them.
    void rules_data();
    void rules();
    void transcriptLeavesFailuresOut();
    void spokenStart_data();
    void spokenStart();
    void endDropsTheThread();
};

// Each row's expectations are the conversation's full outward face, so a rule that changes one of
// them fails every row it touches.
void ResultConversationTest::rules_data()
{
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<State>("state");
    QTest::addColumn<QString>("shown");         // the first block
    QTest::addColumn<QList<Turn>>("turns");
    QTest::addColumn<bool>("generating");
    QTest::addColumn<bool>("canFollowUp");
    QTest::addColumn<QString>("placeholder");
    QTest::addColumn<int>("threadTurns");       // -1: no thread
    QTest::addColumn<QStringList>("sent");      // the follow-ups' prompts
    QTest::addColumn<QString>("announced");     // what a screen reader is told, after the title

    // The update notice comes from the same RunOutcomeText call the conversation makes with the
    // same download address, so rows can compare against it directly; updateRead is the same
    // notice as the announcement reads it.
    const QString update = RunOutcomeText::updateRequired(QUrl(kDownload));
    // The prompt expected after the first answer and the input "shorter": the thread's answer, the
    // user's words, then an open "AI:" for the model to continue.
    const QString firstPrompt = "AI: " + kAnswer + "\n\nUser: shorter\n\nAI:";
    // The notice's words, without its marks.
    const QString updateRead = QStringLiteral(
        "🚀 Vantrel Update Required Your current version is no longer supported. Please download the latest version to "
        "continue using Vantrel's AI features. Download Latest Version This ensures you have the latest security updates "
        "and new features.");

    // With no steps the conversation waits: nothing shown, no turns, follow-ups closed under the
    // waiting placeholder, no thread (hence -1), and the generating text is announced.
    QTest::newRow("waiting") << QList<Step>{} << State::Waiting << QString() << QList<Turn>{} << false << false << kWaiting
                             << -1 << QStringList{} << kGenerating;
    // A successful first answer opens a thread holding that single message, opens follow-ups, and
    // is itself what gets announced.
    QTest::newRow("first answer") << QList<Step>{first(kAnswer)} << State::Answered << kAnswer << QList<Turn>{} << false << true
                                  << kContinue << 1 << QStringList{} << kAnswer;
    // Every failure of the popup run leaves nothing to continue from, and says so.
    const QList<std::tuple<const char *, QString, QString>> firstFailures{
        {"first failure: credits refused", "Insufficient credits: " + kCredits, "Insufficient credits: " + kCredits},
        {"first failure: no connection", "Network error: The backend could not be reached",
         "Network error: The backend could not be reached"},
        {"first failure: generation failed", "Generation failed: HTTP 500", "Generation failed: HTTP 500"},
        {"first failure: signed out", "Authentication required: Please sign in to use AI features",
         "Authentication required: Please sign in to use AI features"},
        {"first failure: update required", update, updateRead},
    };
    // Every failure row expects the same thing: Failed state, the failure text as the first block,
    // no thread and follow-ups closed; only the update notice is announced differently from how it
    // is shown.
    for (const auto &[name, text, read] : firstFailures)
        QTest::newRow(name) << QList<Step>{first(text, false)} << State::Failed << text << QList<Turn>{} << false << false
                            << kNoAnswer << -1 << QStringList{} << read;
    // The second deliverFirstAnswer is ignored, so a later failure cannot turn an answered
    // conversation into a failed one or replace its shown text.
    QTest::newRow("only the first outcome counts")
        << QList<Step>{first(kAnswer), first("Generation failed: HTTP 500", false)} << State::Answered << kAnswer << QList<Turn>{}
        << false << true << kContinue << 1 << QStringList{} << kAnswer;

    // The padded input "  shorter \n" still yields firstPrompt, so input is trimmed before it is
    // sent; no turn is recorded until the reply comes, and while it runs the field is closed and
    // the announcement returns to generating.
    QTest::newRow("follow-up sent") << QList<Step>{first(kAnswer), send("  shorter \n")} << State::Answered << kAnswer
                                    << QList<Turn>{} << true << false << kContinue << 1 << QStringList{firstPrompt}
                                    << kGenerating;
    // Once the reply arrives, both the user's turn and the answer turn are recorded, and the
    // thread grows from 1 message to 3: first answer, user input, reply.
    QTest::newRow("follow-up answered") << QList<Step>{first(kAnswer), send("shorter"), reply(kReply)} << State::Answered
                                        << kAnswer << QList<Turn>{{Role::User, "shorter"}, {Role::Answer, kReply}} << false
                                        << true << kContinue << 3 << QStringList{firstPrompt} << kReply;
    // A failed follow-up still shows the user's turn and an Error turn, yet the thread stays at
    // one message: neither the input nor the failure becomes context.
    QTest::newRow("follow-up failed")
        << QList<Step>{first(kAnswer), send("shorter"), failure(PromptExecutionError::generationFailed("HTTP 500"))}
        << State::Answered << kAnswer
        << QList<Turn>{{Role::User, "shorter"}, {Role::Error, "Error: Generation failed: HTTP 500"}} << false << true << kContinue
        << 1 << QStringList{firstPrompt} << "Error: Generation failed: HTTP 500";
    // The error turn's wording depends on the error kind: a credit refusal shows its detail behind
    // a card mark, a generation failure gets an "Error: " prefix, and an update-required error
    // shows the whole notice.
    QTest::newRow("credits refused on a follow-up")
        << QList<Step>{first(kAnswer), send("shorter"), failure(PromptExecutionError::insufficientCredits(kCredits))}
        << State::Answered << kAnswer << QList<Turn>{{Role::User, "shorter"}, {Role::Error, "💳 " + kCredits}} << false << true
        << kContinue << 1 << QStringList{firstPrompt} << "💳 " + kCredits;
    QTest::newRow("update required on a follow-up")
        << QList<Step>{first(kAnswer), send("shorter"), failure(PromptExecutionError::systemError("HTTP 426").updateRequired())}
        << State::Answered << kAnswer << QList<Turn>{{Role::User, "shorter"}, {Role::Error, update}} << false << true << kContinue
        << 1 << QStringList{firstPrompt} << updateRead;
    // After "longer" fails, the next send's prompt is firstPrompt unchanged, without "longer",
    // because the failed exchange never entered the thread.
    QTest::newRow("a failed follow-up is not context for the next")
        << QList<Step>{first(kAnswer), send("longer"), failure(PromptExecutionError::generationFailed("HTTP 500")), send("shorter")}
        << State::Answered << kAnswer
        << QList<Turn>{{Role::User, "longer"}, {Role::Error, "Error: Generation failed: HTTP 500"}} << true << false << kContinue << 1
        << QStringList{"AI: " + kAnswer + "\n\nUser: longer\n\nAI:", firstPrompt} << kGenerating;

    // Whitespace-only input is refused by canSend, so send returns false, run is never called and
    // everything stays as it was after the answer.
    QTest::newRow("blank input is not sent") << QList<Step>{first(kAnswer), send(" \n\t ")} << State::Answered << kAnswer
                                             << QList<Turn>{} << false << true << kContinue << 1 << QStringList{} << kAnswer;
    // Sends are refused in the Waiting state and after a failed first run alike; neither reaches
    // run.
    QTest::newRow("nothing is sent before an answer") << QList<Step>{send("too early")} << State::Waiting << QString()
                                                      << QList<Turn>{} << false << false << kWaiting << -1 << QStringList{}
                                                      << kGenerating;
    QTest::newRow("nothing is sent after a failure")
        << QList<Step>{first("Insufficient credits: " + kCredits, false), send("again")} << State::Failed
        << "Insufficient credits: " + kCredits << QList<Turn>{} << false << false << kNoAnswer << -1 << QStringList{}
        << "Insufficient credits: " + kCredits;
    // While one follow-up runs, a second send is refused: only one prompt is captured, and no turn
    // exists until the first one completes.
    QTest::newRow("one follow-up at a time") << QList<Step>{first(kAnswer), send("shorter"), send("and again")}
                                             << State::Answered << kAnswer << QList<Turn>{} << true << false << kContinue << 1
                                             << QStringList{firstPrompt} << kGenerating;
}

void ResultConversationTest::rules()
{
    QFETCH(QList<Step>, steps);
    QFETCH(State, state);
    QFETCH(QString, shown);
    QFETCH(QList<Turn>, turns);
    QFETCH(bool, generating);
    QFETCH(bool, canFollowUp);
    QFETCH(QString, placeholder);
    QFETCH(int, threadTurns);
    QFETCH(QStringList, sent);
    QFETCH(QString, announced);

    // Each row gets a fresh environment and context manager whose clock is the environment's, so
    // one row's threads cannot reach the next.
    TestEnvironment world;
    ConversationContextManager conversations([&world] { return world.env().now(); }, world.env().intervals.conversationCleanup);
    QStringList prompts;
    Completion<PromptExecutionResult> running;
    // run takes the place of the execution service: it checks each follow-up's model, thread id
    // and token cap, records the prompt, and keeps the completion so that a later Reply step can
    // finish it.
    const auto run = [&](const QString &prompt, const QString &model, const QString &threadId, qint64 maxTokens,
                         Completion<PromptExecutionResult> completion) {
        QCOMPARE(model, QStringLiteral("gemini-2.5-flash"));
        QVERIFY(!threadId.isEmpty());
        QCOMPARE(maxTokens, ResultConversation::followUpMaxTokens);
        prompts << prompt;
        running = std::move(completion);
    };
    // The empty third argument means no answer is known at construction, so the conversation
    // starts in Waiting and waits for deliverFirstAnswer.
    ResultConversation conversation({run, &conversations, QUrl(kDownload)}, QStringLiteral("gemini-2.5-flash"), QString());

    for (const Step &step : steps) {
        switch (step.kind) {
        case Step::Kind::First:
            conversation.deliverFirstAnswer(step.text, step.success);
            break;
        case Step::Kind::Send: {
            // What the send button offers is what a send does.
            const bool offered = conversation.canSend(step.text);
            // Comparing send's result with canSend makes the two agree in every row, refused sends
            // included.
            QCOMPARE(conversation.send(step.text), offered);
            break;
        }
        case Step::Kind::Reply: {
            // A Reply with nothing pending fails the row; std::exchange empties running before the
            // call, so no completion runs twice and any completion stored while it runs is kept.
            QVERIFY(running);
            auto complete = std::exchange(running, nullptr);
            if (step.error)
                complete(Result<PromptExecutionResult>::failure(*step.error));
            else
                complete(Result<PromptExecutionResult>::success(PromptExecutionResult{step.text}));
            break;
        }
        }
    }

    // Besides the columns, canSend on a sample word must match canFollowUp, and canCopy must be on
    // exactly when the state is Answered.
    QCOMPARE(conversation.state(), state);
    QCOMPARE(conversation.firstAnswer(), shown);
    QCOMPARE(conversation.turns(), turns);
    QCOMPARE(conversation.isGenerating(), generating);
    QCOMPARE(conversation.canFollowUp(), canFollowUp);
    QCOMPARE(conversation.canSend(QStringLiteral("more")), canFollowUp);
    QCOMPARE(conversation.canCopy(), state == State::Answered);
    QCOMPARE(conversation.followUpPlaceholder(), placeholder);
    QCOMPARE(prompts, sent);
    // The thread is looked up by the conversation's id; an empty or unknown id yields no context,
    // which is counted as -1.
    const auto thread = conversations.getContext(conversation.conversationId());
    QCOMPARE(thread ? int(thread->messages.size()) : -1, threadTurns);
    // announcement puts the given title and ": " before the text the current state announces.
    QCOMPARE(conversation.announcement(QStringLiteral("Fix grammar")), "Fix grammar: " + announced);
}

void ResultConversationTest::transcriptLeavesFailuresOut()
{
    TestEnvironment world;
    // The same setup as rules, except that run only keeps the completion and checks nothing.
    ConversationContextManager conversations([&world] { return world.env().now(); }, world.env().intervals.conversationCleanup);
    Completion<PromptExecutionResult> running;
    const auto run = [&](const QString &, const QString &, const QString &, qint64, Completion<PromptExecutionResult> done) {
        running = std::move(done);
    };
    ResultConversation conversation({run, &conversations, QUrl(kDownload)}, QStringLiteral("gemini-2.5-flash"), QString());
    conversation.deliverFirstAnswer(kAnswer, true);
    // With only the first answer, the transcript is the header line, the answer, and a closing
    // newline.
    QCOMPARE(conversation.transcriptText(), "AI Response:\n" + kAnswer + "\n");

    QVERIFY(conversation.send("shorter"));
    // Completing "shorter" successfully and "fails" with an error leaves exactly one exchange in
    // the transcript.
    std::exchange(running, nullptr)(Result<PromptExecutionResult>::success(PromptExecutionResult{kReply}));
    QVERIFY(conversation.send("fails"));
    std::exchange(running, nullptr)(Result<PromptExecutionResult>::failure(PromptExecutionError::generationFailed("HTTP 500")));
    // The successful exchange is listed under "Conversation:" as User and AI lines, while the
    // failed one leaves no line at all.
    QCOMPARE(conversation.transcriptText(), "AI Response:\n" + kAnswer + "\n\nConversation:\nUser: shorter\nAI: " + kReply + "\n");
}

void ResultConversationTest::spokenStart_data()
{
    // With a bound of 40 user-perceived characters, the ellipsis included.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("said");
    // Text within the bound is returned untouched.
    QTest::newRow("short: whole") << kAnswer << kAnswer;
    // This line is exactly 40 characters and is returned whole, so the bound is inclusive.
    QTest::newRow("at the bound: whole") << "Forty characters make up this line here." << "Forty characters make up this line here.";
    // Line breaks and runs of spaces collapse to single spaces, and the trailing break is dropped.
    QTest::newRow("lines and indentation: one line") << "Changes:\n\n  - one\n  - two\n" << "Changes: - one - two";
    // The two sentences plus " …" come to 37 characters; adding the third would pass 40, so the
    // cut falls between sentences, with a space before the ellipsis.
    QTest::newRow("long: the whole sentences that fit")
        << "First one here. Second one is here. Third one will not fit." << "First one here. Second one is here. …";
    // With no whole sentence fitting, words are kept: "This single sentence runs on for far" is 36
    // characters, and "longer" would pass the bound; here the ellipsis follows the last word
    // directly.
    QTest::newRow("first sentence too long: its words that fit")
        << "This single sentence runs on for far longer than the bound allows." << "This single sentence runs on for far…";
    // A single word with no break to cut at is cut by characters: 60 letters become 38 plus the
    // ellipsis.
    QTest::newRow("one word too long: its characters") << QString(60, QLatin1Char('a')) << QString(38, QLatin1Char('a')) + "…";
    // Each thumbs-up with its skin tone is several code units but one character for the bound; all
    // 38 kept are whole.
    QTest::newRow("emoji: never split") << QStringLiteral("👍🏽").repeated(50) << QStringLiteral("👍🏽").repeated(38) + "…";
    // Each e with its combining accent counts as one character and is never separated from its
    // mark.
    QTest::newRow("combining marks: never split") << QStringLiteral("e\u0301").repeated(50)
                                                  << QStringLiteral("e\u0301").repeated(38) + "…";
}

void ResultConversationTest::spokenStart()
{
    QFETCH(QString, text);
    QFETCH(QString, said);
    QCOMPARE(SpokenText::excerpt(text, 40), said);
}

void ResultConversationTest::endDropsTheThread()
{
    TestEnvironment world;
    ConversationContextManager conversations([&world] { return world.env().now(); }, world.env().intervals.conversationCleanup);
    // An answer known from the start opens its thread when the window appears.
    auto conversation = std::make_unique<ResultConversation>(ResultConversation::Services{{}, &conversations, QUrl(kDownload)},
                                                             QStringLiteral("gemini-2.5-flash"), kAnswer);
    // Constructed with a known answer, the conversation is Answered at once, but its id stays
    // empty until start() opens the thread.
    QCOMPARE(conversation->state(), State::Answered);
    QVERIFY(conversation->conversationId().isEmpty());
    conversation->start();
    const QString thread = conversation->conversationId();
    QVERIFY(conversations.getContext(thread));
    // end() removes the thread from the manager and closes follow-ups, even though the state was
    // Answered.
    conversation->end();
    QVERIFY(!conversations.getContext(thread));
    QVERIFY(!conversation->canFollowUp());

    // Going away drops it too.
    conversation = std::make_unique<ResultConversation>(ResultConversation::Services{{}, &conversations, QUrl(kDownload)},
                                                        QStringLiteral("gemini-2.5-flash"), QString());
    // Here the answer comes by deliverFirstAnswer, which opens the thread immediately, with no
    // start() call.
    conversation->deliverFirstAnswer(kAnswer, true);
    const QString second = conversation->conversationId();
    QVERIFY(conversations.getContext(second));
    // Destroying the conversation removes its thread, just as end() does.
    conversation.reset();
    QVERIFY(!conversations.getContext(second));
}

QTEST_MAIN(ResultConversationTest)
#include "tst_result_conversation.moc"
