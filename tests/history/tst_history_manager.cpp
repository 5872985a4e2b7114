/*
 * Tests PromptHistoryManager against the test backend: cursor paging, how appended pages and
 * hidden rows are announced, overlapping loads, and clear and delete-all during a load. It also
 * covers how list failures land in the error state, the encoding of search text and record ids,
 * and the summaries computed from loaded rows. Each test builds a TestEnvironment, usually signs
 * in, and seeds default records whose ids run ph_1, ph_2, ... in insertion order and come back
 * newest first. The RouteOverride helpers delay, replace or drop the answer to a route, and
 * expectThrow awaits a task that must fail and hands back its exception for checking.
 */
#include "HistoryTestKit.h"
#include "MessageCapture.h"

#include "history/PromptHistoryError.h"

#include "account/APIClient.h"
#include "core/Console.h"
#include "core/Json.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <limits>

using namespace vantrel;
using namespace vantrel::testing;

// Lets RouteOverride serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(vantrel::testing::RouteOverride)

namespace {
const QString listPattern = QStringLiteral("/v2/prompt-history");

// Keeps only requests to the list path itself, so requests below it, such as the stats route, do
// not count as page loads.
QList<RecordedRequest> listRequests(TestEnvironment &world)
{
    QList<RecordedRequest> out;
    for (const auto &r : world.backend().requestsTo("GET", listPattern))
        if (r.path == "/vantrel-api/v2/prompt-history")
            out.append(r);
    return out;
}

// Adds count default records for user; ids follow insertion order, so the last record added is
// listed first.
void seed(TestEnvironment &world, const QString &user, int count)
{
    for (int i = 0; i < count; ++i)
        world.backend().module<StandInHistory>().add(user);
}

// times = 1 makes the delay apply to the next matching request only, which is what lets two
// overlapping loads be answered out of order.
RouteOverride delayed(int ms)
{
    RouteOverride how;
    how.delayMs = ms;
    how.times = 1;
    return how;
}

// Replaces status and body; no count is set here, and in listFailuresLandInError the override
// keeps applying until clearOverrides.
RouteOverride answer(int status, const QByteArray &body)
{
    RouteOverride how;
    how.status = status;
    how.body = body;
    return how;
}

// The connection is closed without any answer.
RouteOverride dropped()
{
    RouteOverride how;
    how.drop = true;
    return how;
}

// Awaits the task and returns the caught exception of type E. Any other exception type passes
// through, and a task that completes normally fails the test with runtime_error.
template<typename E, typename T>
E expectThrow(QCoro::Task<T> &&task)
{
    try {
        await(std::move(task));
    } catch (const E &e) {
        return e;
    }
    throw std::runtime_error("expected an exception");
}
}

class HistoryManagerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pagesFollowTheCursor();
    void aPageIsAppendedInPlaceAndToldAsItsRows();
    void newFiltersStartAfresh();
    void searchTextTravelsAsOneEncodedValue();
    void overlappingFirstLoadsShowEachRowOnce();
    void overlappingNextPageLoadsAppendOnce();
    void pageArrivingAfterClearIsDropped();
    void listFailuresLandInError_data();
    void listFailuresLandInError();
    void createRecordRefreshes();
    void signedOutOperationsSendNothing();
    void idsTravelAsOneEncodedSegment();
    void idsThatCannotNameOneRecordAreNotSent_data();
    void idsThatCannotNameOneRecordAreNotSent();
    void emptySuccessBodiesCountAsSuccess_data();
    void emptySuccessBodiesCountAsSuccess();
    void failedDeletionKeepsTheRecord();
    void unconfirmedHideKeepsTheRecord_data();
    void unconfirmedHideKeepsTheRecord();
    void deleteAllEmptiesTheList();
    void deleteAllDuringALoad();
    void statisticsAndShortcuts();
    void summaries_data();
    void summaries();
    void summariesOfHugeFiguresDoNotOverflow();
};

// With 120 records and pages of 50, the first page holds ph_120 down to ph_71, the second ph_70 to
// ph_21 and the third the last 20.
void HistoryManagerTest::pagesFollowTheCursor()
{
    TestEnvironment world;
    const QString user = signIn(world);
    seed(world, user, 120);
    auto *history = world.content().history();

    await(history->loadHistory({}));
    QCOMPARE(history->records().size(), 50);
    QCOMPARE(history->records().first().id, "ph_120");
    QVERIFY(history->hasMore());
    QCOMPARE(history->totalCount(), 120);
    QVERIFY(!history->isLoading());
    QCOMPARE(listRequests(world).last().target, "/vantrel-api/v2/prompt-history?limit=50");

    await(history->loadMore());
    QCOMPARE(history->records().size(), 100);
    // The cursor is the id of the last row already loaded, ph_71.
    QCOMPARE(listRequests(world).last().target, "/vantrel-api/v2/prompt-history?limit=50&startAfter=ph_71");
    await(history->loadMore());
    QCOMPARE(history->records().size(), 120);
    QVERIFY(!history->hasMore());
    QVERIFY(!hasDuplicates(recordIds(history->records())));

    // Nothing more: no request, no line.
    ConsoleCapture console;
    const int before = listRequests(world).size();
    // hasMore is false, so loadMore returns before sending anything or logging.
    await(history->loadMore());
    QCOMPARE(listRequests(world).size(), before);
    QVERIFY(console.lines().isEmpty());

    // refresh goes back to the first page with no cursor and replaces the 120 rows with 50.
    await(history->refresh());
    QCOMPARE(history->records().size(), 50);
    QCOMPARE(listRequests(world).last().target, "/vantrel-api/v2/prompt-history?limit=50");
}

// A further page joins the loaded records where they lie and is told as the rows it added, and
// a hidden run leaves them the same way: a new list per change copied, and then freed, every
// record loaded before it.
void HistoryManagerTest::aPageIsAppendedInPlaceAndToldAsItsRows()
{
    TestEnvironment world;
    const QString user = signIn(world);
    // Every record whose i is divisible by 3 is an error: ph_1, ph_4, ... ph_118.
    for (int i = 0; i < 120; ++i)
        world.backend().module<StandInHistory>().add(user, i % 3 ? QJsonObject{} : QJsonObject{{"status", "error"}});
    auto *history = world.content().history();
    await(history->loadHistory({}));

    const PromptHistoryRecordList &list = history->recordList();
    QSignalSpy appended(&list, &PromptHistoryRecordList::appended);
    QSignalSpy replaced(&list, &PromptHistoryRecordList::replaced);
    QSignalSpy changed(history, &PromptHistoryManager::recordsChanged);
    // Whoever observes the list when recordsChanged() arrives reads the page already told.
    qsizetype toldBeforeChange = -1;
    QObject observer;
    // Connected after the spies, so it reads how many appends had been announced at the moment
    // recordsChanged fires; a value of 1 means the append signal came first.
    connect(history, &PromptHistoryManager::recordsChanged, &observer, [&] { toldBeforeChange = appended.count(); });

    await(history->loadMore());
    QCOMPARE(replaced.count(), 0);
    QCOMPARE(appended.count(), 1);
    // Both arguments are 50: a page of 50 rows joined after the 50 already loaded.
    QCOMPARE(appended.first().at(0).value<qsizetype>(), 50);
    QCOMPARE(appended.first().at(1).value<qsizetype>(), 50);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(toldBeforeChange, 1);
    QVERIFY(history->records().isDetached());
    // The second page starts at ph_70, right after ph_71.
    QCOMPARE(history->records().at(50).id, "ph_70");
    // The success rate counts the appended page too.
    const auto successes = std::count_if(history->records().cbegin(), history->records().cend(),
                                         [](const PromptHistoryRecord &r) { return r.status == PromptStatus::Success; });
    // The 100 rows are ph_120 down to ph_21 (i from 119 to 20). Of those i, 33 are multiples of 3,
    // which leaves 67 successes, so the rate is 67 out of 100, shown as 67.0.
    QCOMPARE(successes, 67);
    QCOMPARE(history->currentSuccessRate(), 67.0);

    // A hidden run leaves in place too, told as the places it stood at.
    QSignalSpy removed(&list, &PromptHistoryRecordList::removed);
    // Row 2 is ph_118 (i = 117), an error record, so hiding it removes a failure from the rate.
    const PromptHistoryRecord hidden = history->records().at(2);
    QCOMPARE(hidden.status, PromptStatus::Error);
    await(history->removeRecord(hidden));
    QCOMPARE(removed.count(), 1);
    // The removed signal carries the positions that left, here the single index 2.
    QCOMPARE(removed.first().at(0).value<QList<qsizetype>>(), QList<qsizetype>{2});
    QCOMPARE(replaced.count(), 0);
    QCOMPARE(history->records().size(), 99);
    QCOMPARE(history->records().at(2).id, "ph_117");
    // 67 successes out of the 99 remaining rows, as a percentage.
    QCOMPARE(history->currentSuccessRate(), 6700.0 / 99.0);

    // Every other change replaces the list, and says so.
    await(history->refresh());
    QCOMPARE(replaced.count(), 1);
    // replaced carries the 99 rows held before the refresh, not the 50 that replaced them.
    QCOMPARE(replaced.first().at(0).value<QList<PromptHistoryRecord>>().size(), 99);
    QCOMPARE(history->records().size(), 50);
    QCOMPARE(appended.count(), 1);
}

// sendTotalCount is off, so the expected total of 4 equals the rows received on a page with
// nothing after it.
void HistoryManagerTest::newFiltersStartAfresh()
{
    TestEnvironment world;
    const QString user = signIn(world);
    auto &backend = world.backend().module<StandInHistory>();
    backend.add(user, {{"status", "error"}});
    seed(world, user, 3);
    backend.sendTotalCount = false;
    auto *history = world.content().history();
    await(history->loadHistory({}));
    QCOMPARE(history->totalCount(), 4);

    PromptHistoryFilters errors;
    errors.status = PromptStatus::Error;
    // The 200 ms delay leaves time to see that the old rows are already gone and that loading is
    // set while the filtered page is in flight.
    world.backend().overrideRoute("GET", listPattern, delayed(200));
    auto load = history->loadHistory(errors);
    QVERIFY(history->records().isEmpty());
    QVERIFY(history->isLoading());
    await(std::move(load));
    QCOMPARE(history->records().size(), 1);
    QCOMPARE(history->totalCount(), 1);
    // The filter reaches the server as status=error.
    QCOMPARE(listRequests(world).last().query.queryItemValue("status"), "error");
}

void HistoryManagerTest::searchTextTravelsAsOneEncodedValue()
{
    TestEnvironment world;
    const QString user = signIn(world);
    // The text contains &, =, #, +, %, / and ?, which would split or end the query if sent raw.
    world.backend().module<StandInHistory>().add(user, {{"inputText", "fish & chips=#1 +50%/?"}});
    seed(world, user, 2);
    PromptHistoryFilters search;
    search.searchText = "fish & chips=#1 +50%/?";
    ConsoleCapture console;
    testing::MessageCapture messages;
    await(world.content().history()->loadHistory(search));
    QCOMPARE(world.content().history()->records().size(), 1);
    const RecordedRequest sent = listRequests(world).last();
    // Each reserved character is percent-encoded and the space becomes %20 rather than +, so the
    // query holds exactly the limit and searchText items.
    QVERIFY2(sent.target.contains("searchText=fish%20%26%20chips%3D%231%20%2B50%25%2F%3F"), sent.target.constData());
    QCOMPARE(sent.query.queryItems().size(), 2);
    // The user's search words stay out of the console and the log unless debug logging is on.
    QVERIFY(console.contains("Loading history with filters: "));
    // Neither the console lines nor the logged messages may contain the search word.
    for (const QString &line : console.lines() + messages.lines())
        QVERIFY2(!line.contains("fish"), qPrintable(line));
}

void HistoryManagerTest::overlappingFirstLoadsShowEachRowOnce()
{
    // The launch clean-up's load and an opening history window, both for the first page:
    // the older answer arrives last and must not be appended to the newer one.
    TestEnvironment world;
    const QString user = signIn(world);
    seed(world, user, 60);
    auto *history = world.content().history();
    // Only the first request, older, is delayed by 300 ms, so newer is answered first and older
    // arrives last.
    world.backend().overrideRoute("GET", listPattern, delayed(300));
    auto older = history->loadHistory({});
    auto newer = history->loadHistory({});
    await(std::move(newer));
    await(std::move(older));
    // 50 rows with no duplicates: the late answer was not appended to the newer one.
    QCOMPARE(history->records().size(), 50);
    QVERIFY(!hasDuplicates(recordIds(history->records())));
    QCOMPARE(history->totalCount(), 60);
    QVERIFY(!history->isLoading());
}

void HistoryManagerTest::overlappingNextPageLoadsAppendOnce()
{
    // Both loads ask for page two; the older answer lands first, while the newer is in flight.
    TestEnvironment world;
    const QString user = signIn(world);
    seed(world, user, 120);
    auto *history = world.content().history();
    await(history->loadHistory({}));
    // Waits until n list requests have reached the backend; the first load already accounts for
    // one.
    const auto sent = [&world](int n) { return waitUntil([&] { return listRequests(world).size() == n; }); };
    world.backend().overrideRoute("GET", listPattern, delayed(100));
    auto older = history->loadHistory({});
    QVERIFY(sent(2));
    // Older is delayed 100 ms and newer 400 ms, so older's answer arrives while newer is still
    // pending.
    world.backend().overrideRoute("GET", listPattern, delayed(400));
    auto newer = history->loadHistory({});
    QVERIFY(sent(3));
    await(std::move(older));
    // Still 50 rows after the older answer: it does not extend the list.
    QCOMPARE(history->records().size(), 50);
    QVERIFY2(history->isLoading(), "a superseded answer must not end the newer request's loading state");
    await(std::move(newer));
    // Only the newer answer adds page two, giving 100 rows.
    QCOMPARE(history->records().size(), 100);
    QVERIFY(!hasDuplicates(recordIds(history->records())));
    QVERIFY(!history->isLoading());
}

void HistoryManagerTest::pageArrivingAfterClearIsDropped()
{
    TestEnvironment world;
    const QString user = signIn(world);
    seed(world, user, 5);
    auto *history = world.content().history();
    world.backend().overrideRoute("GET", listPattern, delayed(200));
    auto load = history->loadHistory({});
    history->clearAllData();   // sign-out while the page is on its way
    // Clearing ends the loading state at once, without waiting for the page.
    QVERIFY(!history->isLoading());
    // The page arrives after the clear and leaves the emptied state untouched.
    await(std::move(load));
    QVERIFY(history->records().isEmpty());
    QCOMPARE(history->totalCount(), 0);
    QVERIFY(!history->hasMore());
    QVERIFY(!history->isLoading());
    // The cursor of the dropped page is not kept either: the next load asks for page one.
    await(history->loadHistory({}));
    QCOMPARE(listRequests(world).last().target, "/vantrel-api/v2/prompt-history?limit=50");
    // The next load asks for page one again and gets all five rows.
    QCOMPARE(history->records().size(), 5);
}

void HistoryManagerTest::listFailuresLandInError_data()
{
    // Five ways a list load can fail; the time-out row relies on its 4000 ms delay outlasting the
    // 300 ms limit the test sets.
    QTest::addColumn<RouteOverride>("how");
    QTest::newRow("server error") << answer(500, QByteArray("{}"));
    QTest::newRow("malformed body") << answer(200, QByteArray("{\"records\":"));
    QTest::newRow("one bad record fails the page")
        << answer(200, QByteArray(R"({"records":[{"id":"x"}],"hasMore":false})"));
    QTest::newRow("dropped connection") << dropped();
    RouteOverride slow;
    slow.delayMs = 4000;
    QTest::newRow("time-out") << slow;
}

void HistoryManagerTest::listFailuresLandInError()
{
    QFETCH(RouteOverride, how);
    TestEnvironment world;
    if (how.delayMs > 0)
        world.env().intervals.requestTimeout = std::chrono::milliseconds(300); // the slow answer outlasts it
    const QString user = signIn(world);
    seed(world, user, 3);
    auto *history = world.content().history();
    // A first good load gives the later failure an old list to keep.
    await(history->loadHistory({}));
    QCOMPARE(history->records().size(), 3);

    ConsoleCapture console;
    world.backend().overrideRoute("GET", listPattern, how);
    await(history->refresh());   // never throws
    // The error is set and described without naming the local server address.
    QVERIFY(history->error());
    QVERIFY(history->errorDescription() && !history->errorDescription()->isEmpty());
    QVERIFY(!history->errorDescription()->contains("127.0.0.1"));
    QCOMPARE(history->records().size(), 3);   // the old list stays
    QVERIFY(!history->isLoading());
    QVERIFY(console.contains("❌ PromptHistoryManager: Failed to load history: "));

    PromptHistoryFilters other;
    other.shortcutId = "elsewhere";
    // The override is still active, so this load fails too. The changed filter has already emptied
    // the list, while the total from the last good page, 3, stays.
    await(history->loadHistory(other));
    QVERIFY(history->records().isEmpty());
    QCOMPARE(history->totalCount(), 3);
    world.backend().clearOverrides();
    // With the route answered normally again, a successful refresh clears the error.
    await(history->refresh());
    QVERIFY(!history->error());
}

void HistoryManagerTest::createRecordRefreshes()
{
    TestEnvironment world;
    const QString user = signIn(world);
    seed(world, user, 2);
    auto *history = world.content().history();
    CreatePromptHistoryRequest request;
    request.shortcutId = "s9";
    request.inputText = "hello";
    request.outputText = "world";
    request.model = "gemini-2.5-flash";
    request.tokensInput = 3;
    request.creditsCharged = 0.5;
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so reading it back
    // unchanged shows the value kept full integer precision through sending and loading.
    request.metadata = Metadata{{"n", AnyCodable(qint64(9007199254740993))}};
    ConsoleCapture console;
    const QString id = await(history->createRecord(request));
    QVERIFY(!id.isEmpty());
    QCOMPARE(history->records().first().id, id);
    QCOMPARE(history->records().first().metadata->value("n").value().toLongLong(), 9007199254740993LL);
    const QJsonObject sent = world.backend().requestsTo("POST", listPattern).last().json();
    QCOMPARE(sent.value("shortcutId").toString(), "s9");
    // The create body leaves out errorMessage, id and platform.
    QVERIFY(!sent.contains("errorMessage") && !sent.contains("id") && !sent.contains("platform"));
    QVERIFY(console.contains("📚 PromptHistoryManager: Created record with ID: " + id));

    // A refresh that fails after a create: the id is still returned, the error shows.
    world.backend().overrideRoute("GET", listPattern, answer(503, QByteArray("{}")));
    // The create itself succeeds; the 503 hits only the refresh that follows it.
    QVERIFY(!await(history->createRecord(request)).isEmpty());
    QVERIFY(history->error());

    // NaN fails the encoding: nothing is sent.
    const int posts = world.backend().countOf("POST", listPattern);
    // NaN cannot be written as JSON, so encoding fails before any POST is made.
    request.creditsCharged = std::numeric_limits<double>::quiet_NaN();
    const auto e = expectThrow<PromptHistoryError>(history->createRecord(request));
    QCOMPARE(e.kind(), PromptHistoryError::Kind::CreationFailed);
    QCOMPARE(world.backend().countOf("POST", listPattern), posts);
}

void HistoryManagerTest::signedOutOperationsSendNothing()
{
    TestEnvironment world;
    auto *history = world.content().history();
    ConsoleCapture console;
    // Every signed-out call throws AuthenticationRequired with this message.
    const auto check = [](const PromptHistoryError &e) {
        QCOMPARE(e.kind(), PromptHistoryError::Kind::AuthenticationRequired);
        QCOMPARE(e.errorDescription(), "Please sign in to access prompt history");
    };
    check(expectThrow<PromptHistoryError>(history->createRecord({})));
    check(expectThrow<PromptHistoryError>(history->deleteRecord("x")));
    check(expectThrow<PromptHistoryError>(history->removeRecord({})));
    check(expectThrow<PromptHistoryError>(history->deleteAllRecords()));
    check(expectThrow<PromptHistoryError>(history->getStatistics()));
    check(expectThrow<PromptHistoryError>(history->getDistinctShortcuts()));
    // One console line per rejected call.
    QCOMPARE(console.lines().size(), 6);
    // No request of any method went to a history path.
    for (const auto &r : world.backend().requests())
        QVERIFY2(!r.path.startsWith("/vantrel-api/v2/prompt-history"), r.target.constData());
}

void HistoryManagerTest::idsTravelAsOneEncodedSegment()
{
    TestEnvironment world;
    const QString user = signIn(world);
    auto &backend = world.backend().module<StandInHistory>();
    // These ids contain a path separator, dot segments, query and fragment marks, a space and a
    // percent sign.
    backend.add(user, {{"id", "a/../b?c#d"}});
    backend.add(user, {{"id", "x y%"}});
    backend.add(user, {{"id", "keep"}});
    auto *history = world.content().history();
    await(history->loadHistory({}));

    await(history->deleteRecord("a/../b?c#d"));
    // Each reserved character is escaped (/ as %2F, ? as %3F, # as %23), so the id stays a single
    // segment and the dots cannot climb out of the path.
    QCOMPARE(world.backend().requestsTo("DELETE", listPattern).last().target, "/vantrel-api/v2/prompt-history/a%2F..%2Fb%3Fc%23d");
    await(history->removeRecord(history->records().at(1)));   // "x y%"
    // removeRecord hides a record with a PUT to its id followed by /hide; the space and % become
    // %20 and %25.
    QCOMPARE(world.backend().requestsTo("PUT", listPattern).last().target, "/vantrel-api/v2/prompt-history/x%20y%25/hide");
    QVERIFY(backend.isHidden(user, "x y%"));
    QCOMPARE(recordIds(history->records()), QStringList{"keep"});
    QCOMPARE(history->totalCount(), 1);
    // Hiding keeps the record in the store, so the store still holds "x y%" and keep; only the
    // deleted record is gone.
    QCOMPARE(backend.records(user).size(), 2);
}

// An empty id would name the collection itself, and . and .. are dot segments that URL resolution
// collapses.
void HistoryManagerTest::idsThatCannotNameOneRecordAreNotSent_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("empty: the whole history") << "";
    QTest::newRow("dot") << ".";
    QTest::newRow("dot dot: the parent path") << "..";
}

void HistoryManagerTest::idsThatCannotNameOneRecordAreNotSent()
{
    QFETCH(QString, id);
    TestEnvironment world;
    const QString user = signIn(world);
    seed(world, user, 2);
    auto *history = world.content().history();
    await(history->loadHistory({}));
    PromptHistoryRecord record;
    record.id = id;
    // Both calls reject the id before sending anything: deleteRecord with DeletionFailed, and
    // removeRecord with an invalid-URL message.
    QCOMPARE(expectThrow<PromptHistoryError>(history->deleteRecord(id)).kind(), PromptHistoryError::Kind::DeletionFailed);
    QCOMPARE(expectThrow<PromptHistoryError>(history->removeRecord(record)).errorDescription(),
             "Failed to delete record: Invalid request URL");
    // Counting with "/" covers every path, so no DELETE or PUT was sent at all.
    QCOMPARE(world.backend().countOf("DELETE", "/"), 0);
    QCOMPARE(world.backend().countOf("PUT", "/"), 0);
    QCOMPARE(world.backend().module<StandInHistory>().records(user).size(), 2);
    QCOMPARE(history->totalCount(), 2);
}

// status is the code the backend sends with an empty body on success; hide selects removeRecord
// instead of deleteRecord.
void HistoryManagerTest::emptySuccessBodiesCountAsSuccess_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("hide");
    QTest::newRow("delete 200") << 200 << false;
    QTest::newRow("delete 204") << 204 << false;
    QTest::newRow("hide 204") << 204 << true;
}

void HistoryManagerTest::emptySuccessBodiesCountAsSuccess()
{
    QFETCH(int, status);
    QFETCH(bool, hide);
    TestEnvironment world;
    const QString user = signIn(world);
    seed(world, user, 2);
    world.backend().module<StandInHistory>().emptySuccessStatus = status;
    auto *history = world.content().history();
    await(history->loadHistory({}));
    const PromptHistoryRecord target = history->records().first();
    if (hide)
        await(history->removeRecord(target));
    else
        await(history->deleteRecord(target.id));
    // Either way the newest record, ph_2, goes and ph_1 is left, with the total reduced by one.
    QCOMPARE(recordIds(history->records()), QStringList{"ph_1"});
    QCOMPARE(history->totalCount(), 1);
}

void HistoryManagerTest::failedDeletionKeepsTheRecord()
{
    TestEnvironment world;
    const QString user = signIn(world);
    seed(world, user, 2);
    auto *history = world.content().history();
    await(history->loadHistory({}));
    ConsoleCapture console;
    // Unknown at the backend: 404 with an error body.
    const auto e = expectThrow<PromptHistoryError>(history->deleteRecord("missing"));
    // A 404 becomes DeletionFailed with the prefixed message, and both the list and the total stay
    // unchanged.
    QCOMPARE(e.kind(), PromptHistoryError::Kind::DeletionFailed);
    QVERIFY(e.errorDescription().startsWith("Failed to delete record: "));
    QCOMPARE(history->records().size(), 2);
    QCOMPARE(history->totalCount(), 2);
    QVERIFY(console.contains("❌ PromptHistoryManager: Failed to delete record: "));

    // A success status whose body is not JSON at all is still a failure.
    world.backend().overrideRoute("PUT", listPattern + "/:id/hide", answer(200, QByteArray("<html>")));
    QCOMPARE(expectThrow<PromptHistoryError>(history->removeRecord(history->records().first())).kind(),
             PromptHistoryError::Kind::DeletionFailed);
    QCOMPARE(history->records().size(), 2);
}

void HistoryManagerTest::unconfirmedHideKeepsTheRecord_data()
{
    QTest::addColumn<RouteOverride>("how");
    QTest::addColumn<QString>("reason");
    const QString unconfirmed = QStringLiteral("The server's answer did not confirm it; the record is kept.");
    // A body that is not a JSON object, or an object without success set to true, counts as
    // unconfirmed.
    QTest::newRow("empty 200") << answer(200, QByteArray()) << unconfirmed;
    QTest::newRow("a list") << answer(200, QByteArray("[]")) << unconfirmed;
    // A stated refusal is one, whatever its reason looks like.
    const QString refused = QStringLiteral("The server refused it; the record is kept.");
    QTest::newRow("refused") << answer(200, QByteArray(R"({"success":false})")) << refused;
    // A non-string error is not shown; only a string reason is added in parentheses.
    QTest::newRow("refused, reason a number") << answer(200, QByteArray(R"({"success":false,"error":42})")) << refused;
    QTest::newRow("refused, reason an object") << answer(200, QByteArray(R"({"success":false,"error":{"code":7}})")) << refused;
    QTest::newRow("refused, reason null") << answer(200, QByteArray(R"({"success":false,"error":null,"message":[1]})")) << refused;
    // The newline in the reason is shown as a space.
    QTest::newRow("refused, reason in words")
        << answer(200, QByteArray(R"({"success":false,"error":"Record is\nlocked"})"))
        << QStringLiteral("The server refused it (Record is locked); the record is kept.");
    // success must be a boolean; the string "yes" does not confirm.
    QTest::newRow("no boolean success") << answer(200, QByteArray(R"({"unexpected":[1,2,3],"success":"yes","data":null})"))
                                        << unconfirmed;
    QTest::newRow("an empty object") << answer(200, QByteArray("{}")) << unconfirmed;
    RouteOverride badGzip = answer(200, QByteArray("not compressed"));
    badGzip.headers = {{"Content-Encoding", "gzip"}};
    // A gzip header over a body that is not gzip data is reported as damaged.
    QTest::newRow("bad gzip") << badGzip << QStringLiteral("The server's answer broke off or arrived damaged.");
}

// A success status whose answer does not say the record was hidden: dropped from the list, it
// would come back with the next page. The record stays and the user reads why.
void HistoryManagerTest::unconfirmedHideKeepsTheRecord()
{
    QFETCH(RouteOverride, how);
    QFETCH(QString, reason);
    TestEnvironment world;
    const QString user = signIn(world);
    seed(world, user, 2);
    auto *history = world.content().history();
    await(history->loadHistory({}));
    world.backend().overrideRoute("PUT", listPattern + "/:id/hide", how);
    const auto e = expectThrow<PromptHistoryError>(history->removeRecord(history->records().first()));
    QCOMPARE(e.kind(), PromptHistoryError::Kind::DeletionFailed);
    // Every message is the fixed prefix followed by the row's reason.
    QCOMPARE(e.errorDescription(), QStringLiteral("Failed to delete record: ") + reason);
    QCOMPARE(history->records().size(), 2);
    QCOMPARE(history->totalCount(), 2);
    // A plain confirmation still hides it.
    world.backend().clearOverrides();
    await(history->removeRecord(history->records().first()));
    QCOMPARE(history->records().size(), 1);
}

// Deleting everything empties the list, zeroes the total and clears hasMore, and leaves the
// backend store empty too.
void HistoryManagerTest::deleteAllEmptiesTheList()
{
    TestEnvironment world;
    const QString user = signIn(world);
    seed(world, user, 60);
    auto *history = world.content().history();
    await(history->loadHistory({}));
    await(history->deleteAllRecords());
    QVERIFY(history->records().isEmpty());
    QCOMPARE(history->totalCount(), 0);
    QVERIFY(!history->hasMore());
    QVERIFY(world.backend().module<StandInHistory>().records(user).isEmpty());
    // With hasMore false, loadMore sends nothing, so the first load remains the only list request.
    await(history->loadMore());
    QCOMPARE(listRequests(world).size(), 1);
}

void HistoryManagerTest::deleteAllDuringALoad()
{
    // The page asked for before the deletion must not bring the rows back, and its arrival
    // still ends the loading state.
    TestEnvironment world;
    const QString user = signIn(world);
    seed(world, user, 5);
    auto *history = world.content().history();
    world.backend().overrideRoute("GET", listPattern, delayed(300));
    auto load = history->loadHistory({});
    // Waits until the GET has actually been sent, so the deletion lands while the page is in
    // flight.
    QVERIFY(waitUntil([&] { return listRequests(world).size() == 1; }));
    await(history->deleteAllRecords());
    // The pending load keeps the loading state on through the deletion.
    QVERIFY(history->isLoading());
    await(std::move(load));
    QVERIFY(history->records().isEmpty());
    QCOMPARE(history->totalCount(), 0);
    QVERIFY(!history->isLoading());
}

void HistoryManagerTest::statisticsAndShortcuts()
{
    TestEnvironment world;
    const QString user = signIn(world);
    auto &backend = world.backend().module<StandInHistory>();
    backend.add(user, {{"shortcutId", "a"}, {"creditsCharged", 1.5}});
    backend.add(user, {{"shortcutId", "b"}, {"status", "error"}});
    // A record belonging to another user, left out of both the statistics and the shortcut list.
    backend.add("u2", {{"shortcutId", "other-user"}});
    auto *history = world.content().history();
    const PromptHistoryStats stats = await(history->getStatistics());
    QCOMPARE(stats.totalRecords, 2);
    QCOMPARE(stats.successRate(), 50.0);
    QCOMPARE(stats.totalCreditsUsed, 1.5);
    // Shortcuts come back newest first: b was added after a.
    QCOMPARE(await(history->getDistinctShortcuts()), (QStringList{"b", "a"}));

    // A stats body that carries only totalRecords is rejected as FetchFailed.
    world.backend().overrideRoute("GET", listPattern + "/stats", answer(200, QByteArray(R"({"totalRecords":1})")));
    const auto e = expectThrow<PromptHistoryError>(history->getStatistics());
    QCOMPARE(e.kind(), PromptHistoryError::Kind::FetchFailed);
    QVERIFY(e.errorDescription().startsWith("Failed to fetch history: "));
}

void HistoryManagerTest::summaries_data()
{
    // Each object is one seeded record; fields not given keep the backend defaults, which count as
    // a success with no credits.
    QTest::addColumn<QJsonArray>("records");   // objects with the fields to vary
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("duration");
    QTest::addColumn<double>("credits");
    // No records give a rate of 0, a duration of "0ms" and credits of 0.
    QTest::newRow("none") << QJsonArray{} << 0.0 << "0ms" << 0.0;
    // The rate is 2/3 as a percentage. 450ms equals (400 + 500) / 2, so the error record does not
    // enter the mean. Credits are 0.5 + 1.25 = 1.75.
    QTest::newRow("two of three") << QJsonArray{QJsonObject{{"durationMs", 400}, {"creditsCharged", 0.5}},
                                                QJsonObject{{"durationMs", 500}, {"creditsCharged", 1.25}},
                                                QJsonObject{{"status", "error"}}}
                                  << 200.0 / 3.0 << "450ms" << 1.75;
    // A mean of exactly 1000 ms, (500 + 1500) / 2, is already shown in seconds with one decimal.
    QTest::newRow("mean in seconds") << QJsonArray{QJsonObject{{"durationMs", 500}}, QJsonObject{{"durationMs", 1500}}} << 100.0 << "1.0s" << 0.0;
    // (1 + 2) / 2 = 1.5 is shown as 1ms: below a second the mean is cut to whole milliseconds.
    QTest::newRow("truncated mean") << QJsonArray{QJsonObject{{"durationMs", 1}}, QJsonObject{{"durationMs", 2}}} << 100.0 << "1ms" << 0.0;
    // 1234 ms is shown in seconds with one decimal as 1.2s.
    QTest::newRow("1234") << QJsonArray{QJsonObject{{"durationMs", 1234}}} << 100.0 << "1.2s" << 0.0;
    // (-3 + 0) / 2 = -1.5 truncates toward zero to -1ms.
    QTest::newRow("negative mean truncates toward zero") << QJsonArray{QJsonObject{{"durationMs", -3}}, QJsonObject{{"durationMs", 0}}}
                                                         << 100.0 << "-1ms" << 0.0;
}

void HistoryManagerTest::summaries()
{
    QFETCH(QJsonArray, records);
    TestEnvironment world;
    const QString user = signIn(world);
    for (const auto &r : records)
        world.backend().module<StandInHistory>().add(user, r.toObject());
    auto *history = world.content().history();
    await(history->loadHistory({}));
    QTEST(history->currentSuccessRate(), "rate");
    QTEST(history->currentAverageDuration(), "duration");
    QTEST(history->currentTotalCredits(), "credits");
}

void HistoryManagerTest::summariesOfHugeFiguresDoNotOverflow()
{
    TestEnvironment world;
    const QString user = signIn(world);
    auto &backend = world.backend().module<StandInHistory>();
    // Three durations of the largest qint64; their sum cannot be held in a qint64.
    const qint64 max = std::numeric_limits<qint64>::max();
    for (int i = 0; i < 3; ++i)
        backend.add(user, {{"durationMs", max}, {"creditsCharged", 1e308}});
    auto *history = world.content().history();
    await(history->loadHistory({}));
    QCOMPARE(history->records().size(), 3);
    // The true mean is the maximum itself, not a wrapped negative sum.
    QCOMPARE(history->currentAverageDuration(), QString::asprintf("%.1fs", double(max) / 1000.0));
    // Three times 1e308 exceeds the largest double, about 1.8e308, yet the total must stay finite
    // and above 1e308.
    QVERIFY(std::isfinite(history->currentTotalCredits()));
    QVERIFY(history->currentTotalCredits() > 1e308);
}

QTEST_GUILESS_MAIN(HistoryManagerTest)
#include "tst_history_manager.moc"
