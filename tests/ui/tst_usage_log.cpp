/*
 * Tests the usage-log view for one shortcut: paging through the account's billing events, the
 * empty and error states, the singular and plural count text, and how a single event row presents
 * its fields. Each test builds a Log fixture that may sign in, puts events into the test backend's
 * billing module and opens a UsageEventsView under a shown owner widget. The view's loadFinished
 * signal marks the end of each load. Requests made to the usage-events route are read back to
 * check which offsets the view asked for. Route overrides inject delays, HTTP errors and dropped
 * connections.
 */
#include "AccountTesting.h"
#include "StandInBilling.h"
#include "TestEnvironment.h"

#include "app/AppServices.h"
#include "shortcuts/ContentServices.h"
#include "ui/account/UsageEventRow.h"
#include "ui/account/UsageEventsView.h"
#include "ui/design/CompactButton.h"
#include "ui/design/StatusPill.h"

#include <QTest>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

// Builds one debit event as the backend sends it. Only the id and the shortcut vary; tokens, cost,
// status and creation time are fixed.
QJsonObject usageEvent(const QString &id, const QString &shortcutId)
{
    return {{"id", id}, {"event_type", "debit"}, {"shortcut_id", shortcutId}, {"model", "gemini-2.5-flash"},
            {"tokens_used", 300}, {"cost", 1.0}, {"status", "debited"}, {"created_at", "2026-03-02T09:15:00.000Z"}};
}

struct Log {
    TestEnvironment world;
    AppServices &services = world.services();
    // Stays empty when the fixture is built without signing in.
    QString userId;
    // Parent for the view; it is sized and shown so the view and its buttons can become visible.
    QWidget owner;
    Shortcut shortcut;

    explicit Log(bool signIn = true)
    {
        if (signIn)
            userId = signInWithoutShortcuts(world).userId;
        shortcut.id = QStringLiteral("sc-fix");
        shortcut.name = QStringLiteral("Fix grammar");
        owner.resize(1000, 800);
        owner.show();
    }
    // The account's log, newest first: `count` events, every other one of this shortcut.
    void fillLog(int count)
    {
        // The list is taken by reference and appended to in place, so events added before open()
        // are the ones the view loads.
        QList<QJsonObject> &events = world.backend().module<StandInBilling>().events(userId);
        for (int i = 0; i < count; ++i)
            events.append(usageEvent(QStringLiteral("evt-%1").arg(i), i % 2 ? QStringLiteral("sc-other") : shortcut.id));
    }
    UsageEventsView *open()
    {
        auto *view = new UsageEventsView(services.content().usageEvents(), shortcut, &owner);
        // close() at the end of each test then deletes the view.
        view->setAttribute(Qt::WA_DeleteOnClose);
        view->show();
        return view;
    }
    // Collects the offset query value of every GET to the usage-events route, in request order,
    // showing how the view paged.
    QList<int> offsetsAsked()
    {
        QList<int> offsets;
        for (const auto &r : world.backend().requestsTo("GET", QStringLiteral("/v2/billing/usage-events")))
            offsets << r.query.queryItemValue(QStringLiteral("offset")).toInt();
        return offsets;
    }
};

} // namespace

class UsageLogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void listsItsShortcutsEventsPageByPage();
    void emptyWhenTheShortcutHasNoEvents();
    void countTakesTheRightPluralForm_data();
    void countTakesTheRightPluralForm();
    void failuresShowTheirReasonAndRetry_data();
    void failuresShowTheirReasonAndRetry();
    void failedLoadMoreKeepsTheListedEvents();
    void rowShowsWhatTheEventCarries_data();
    void rowShowsWhatTheEventCarries();
};

void UsageLogTest::listsItsShortcutsEventsPageByPage()
{
    Log log;
    log.fillLog(120); // 60 of this shortcut among 120
    // The one-time 150 ms delay keeps the first request pending long enough for the Loading state
    // and the zero count to be observed.
    log.world.backend().overrideRoute("GET", QStringLiteral("/v2/billing/usage-events"), {.delayMs = 150, .times = 1});
    UsageEventsView *view = log.open();
    QCOMPARE(view->title(), QStringLiteral("Usage Logs for Fix grammar"));
    // It opens loading, counting nothing yet.
    QCOMPARE(view->state(), UsageEventsView::State::Loading);
    QCOMPARE(view->countText(), QStringLiteral("0 entries"));
    QVERIFY(QSignalSpy(view, &UsageEventsView::loadFinished).wait());

    QCOMPARE(view->state(), UsageEventsView::State::List);
    // The offsets show the paging: each page of 50 log events holds 25 of this shortcut's, so
    // reaching 50 matches takes the pages at offsets 0 and 50.
    QCOMPARE(view->events().size(), 50);
    QCOMPARE(view->countText(), QStringLiteral("50 entries"));
    for (const auto &e : view->events())
        QCOMPARE(e.shortcut_id, std::optional<QString>(log.shortcut.id));
    QCOMPARE(log.offsetsAsked(), (QList<int>{0, 50}));
    // Ten matching events remain between offsets 100 and 119, so more can be loaded.
    QVERIFY(view->hasMore());
    QVERIFY(view->loadMoreButton()->isVisible());

    QTest::mouseClick(view->loadMoreButton(), Qt::LeftButton);
    QVERIFY(QSignalSpy(view, &UsageEventsView::loadFinished).wait());
    // The page at offset 100 holds the last 20 events, 10 of them this shortcut's, which brings
    // the total to 60. After it, the view asks for nothing more and hides the button.
    QCOMPARE(view->events().size(), 60);
    QCOMPARE(view->rows().size(), 60);
    QCOMPARE(view->events().first().id, QStringLiteral("evt-0")); // newest first, in the log's order
    QCOMPARE(log.offsetsAsked(), (QList<int>{0, 50, 100}));
    QVERIFY(!view->hasMore());
    QVERIFY(!view->loadMoreButton()->isVisible());
    view->close();
}

void UsageLogTest::emptyWhenTheShortcutHasNoEvents()
{
    Log log;
    // The account's log holds one event, but it belongs to another shortcut, so the filtered list
    // is empty.
    log.world.backend().module<StandInBilling>().events(log.userId).append(usageEvent(QStringLiteral("e1"), QStringLiteral("sc-other")));
    UsageEventsView *view = log.open();
    QVERIFY(QSignalSpy(view, &UsageEventsView::loadFinished).wait());
    QCOMPARE(view->state(), UsageEventsView::State::Empty);
    // The empty state still reports a count of zero entries.
    QCOMPARE(view->countText(), QStringLiteral("0 entries"));
    view->close();
}

void UsageLogTest::countTakesTheRightPluralForm_data()
{
    QTest::addColumn<int>("events");
    QTest::addColumn<QString>("count");
    // Only a count of exactly 1 takes the singular "entry"; 2 and 11 both take "entries".
    QTest::newRow("one") << 1 << "1 entry";
    QTest::newRow("two") << 2 << "2 entries";
    QTest::newRow("eleven") << 11 << "11 entries";
}

void UsageLogTest::countTakesTheRightPluralForm()
{
    QFETCH(int, events);
    Log log;
    log.fillLog(2 * events); // every other one is this shortcut's
    UsageEventsView *view = log.open();
    QVERIFY(QSignalSpy(view, &UsageEventsView::loadFinished).wait());
    QCOMPARE(view->events().size(), events);
    QTEST(view->countText(), "count");
    view->close();
}

void UsageLogTest::failedLoadMoreKeepsTheListedEvents()
{
    Log log;
    log.fillLog(120);
    UsageEventsView *view = log.open();
    QVERIFY(QSignalSpy(view, &UsageEventsView::loadFinished).wait());
    QCOMPARE(view->rows().size(), 50);

    // Only the load-more request fails with 500; the request after it gets the normal answer
    // again.
    log.world.backend().overrideRoute("GET", QStringLiteral("/v2/billing/usage-events"), {.status = 500, .times = 1});
    QTest::mouseClick(view->loadMoreButton(), Qt::LeftButton);
    QVERIFY(QSignalSpy(view, &UsageEventsView::loadFinished).wait());
    // A failed load-more leaves the view in List with its 50 rows intact. The reason appears next
    // to the load-more button, which stays visible for another try.
    QCOMPARE(view->state(), UsageEventsView::State::List);
    QCOMPARE(view->rows().size(), 50);
    QCOMPARE(view->loadMoreErrorText(), QStringLiteral("Server error: HTTP error: 500"));
    QVERIFY(view->loadMoreButton()->isVisible());

    // Pressed again, it reads on from where the list ends.
    QTest::mouseClick(view->loadMoreButton(), Qt::LeftButton);
    QVERIFY(QSignalSpy(view, &UsageEventsView::loadFinished).wait());
    QCOMPARE(view->rows().size(), 60);
    // A successful load clears the earlier load-more error.
    QCOMPARE(view->loadMoreErrorText(), QString());
    view->close();
}

void UsageLogTest::failuresShowTheirReasonAndRetry_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // An HTTP error status is reported with a "Server error" prefix around the status code.
    QTest::newRow("server") << true << 500 << "Server error: HTTP error: 500";
    // No answer at all (status 0: the connection is dropped) is told once, as no server's error.
    QTest::newRow("connection lost") << true << 0 << "Failed to load usage events: No internet connection. Please check your network and try again.";
    // Without signing in, the view fails with an authentication message, and no override is set.
    QTest::newRow("signed out") << false << 0 << "Authentication failed: Authentication required";
}

void UsageLogTest::failuresShowTheirReasonAndRetry()
{
    QFETCH(bool, signedIn);
    QFETCH(int, status);
    QFETCH(QString, message);
    Log log(signedIn);
    if (signedIn) {
        log.fillLog(4);
        log.world.backend().overrideRoute("GET", QStringLiteral("/v2/billing/usage-events"),
                                          status ? RouteOverride{.status = status, .times = 1} : RouteOverride{.drop = true, .times = 2});
    }
    UsageEventsView *view = log.open();
    // Polls the state instead of waiting for a signal, so every failure path, including the
    // signed-out one, is caught.
    QVERIFY(waitUntil([view] { return view->state() == UsageEventsView::State::Error; }));
    QCOMPARE(view->errorMessage(), message);
    // The signed-out case has no retry step, so the test ends once the message is checked.
    if (!signedIn) {
        view->close();
        return;
    }

    // The delay keeps the retried request pending, so Loading can be seen right after the click.
    log.world.backend().overrideRoute("GET", QStringLiteral("/v2/billing/usage-events"), {.delayMs = 150, .times = 1});
    QTest::mouseClick(view->retryButton(), Qt::LeftButton);
    // Retry switches to Loading and clears the old message at once, before any answer arrives.
    QCOMPARE(view->state(), UsageEventsView::State::Loading);
    QCOMPARE(view->errorMessage(), QString());
    QVERIFY(QSignalSpy(view, &UsageEventsView::loadFinished).wait());
    QCOMPARE(view->state(), UsageEventsView::State::List);
    // fillLog(4) gave this shortcut two events, evt-0 and evt-2.
    QCOMPARE(view->events().size(), 2);
    view->close();
}

void UsageLogTest::rowShowsWhatTheEventCarries_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("tokens");
    QTest::addColumn<QStringList>("figures");
    QTest::addColumn<QString>("model");
    // In every row the first two token figures show this placeholder, and the third shows
    // tokens_used, or 0 when the field is absent.
    const QString none = UsageEventRow::unavailable();
    QJsonObject full = usageEvent(QStringLiteral("e1"), QStringLiteral("s"));
    full["tokens_used"] = 1234;
    QTest::newRow("debited, 1234 tokens") << full << "Debited" << true << "1234 tokens" << QStringList{none, none, "1234"}
                                          << "Model: gemini-2.5-flash";
    QJsonObject bare = full;
    bare.remove("tokens_used");
    bare.remove("model");
    // The pill text appears capitalised in every row. Only rows whose status is sent as lowercase
    // debited are expected to be active. This capitalised spelling, which here also lacks tokens
    // and model, is expected to be inactive, as is the refunded status.
    bare["status"] = "Debited";
    QTest::newRow("no tokens, no model, other spelling") << bare << "Debited" << false << "0 tokens" << QStringList{none, none, "0"}
                                                         << "Model: unknown";
    QJsonObject one = full;
    one["tokens_used"] = 1;
    // A count of exactly 1 takes the singular "token".
    QTest::newRow("one token") << one << "Debited" << true << "1 token" << QStringList{none, none, "1"}
                               << "Model: gemini-2.5-flash";
    QJsonObject refunded = full;
    refunded["status"] = "partially refunded";
    QTest::newRow("other status") << refunded << "Partially Refunded" << false << "1234 tokens"
                                  << QStringList{none, none, "1234"} << "Model: gemini-2.5-flash";
}

void UsageLogTest::rowShowsWhatTheEventCarries()
{
    QFETCH(QJsonObject, json);
    QFETCH(QString, status);
    QFETCH(bool, active);
    QFETCH(QString, tokens);
    QFETCH(QStringList, figures);
    QFETCH(QString, model);
    // The row is built straight from a parsed event, without the view, so its pills and texts can
    // be checked directly.
    UsageEventRow row(UsageEventsClient::UsageEvent::fromJson(json));
    QCOMPARE(row.statusPill()->text(), status);
    QCOMPARE(row.statusPill()->kind(), active ? StatusPill::Kind::Active : StatusPill::Kind::Inactive);
    QCOMPARE(row.tokenPill()->text(), tokens);
    QCOMPARE(row.tokenPill()->kind(), StatusPill::Kind::Info);
    QCOMPARE(row.tokenFigures(), figures);
    QCOMPARE(row.modelText(), model);
    QCOMPARE(row.dateText(), QStringLiteral("Date: 2026-03-02T09:15:00.000Z")); // as the backend sent it
}

QTEST_MAIN(UsageLogTest)
#include "tst_usage_log.moc"
