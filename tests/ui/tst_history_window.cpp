#include "AccountTesting.h"
#include "StandInHistory.h"
#include "TestEnvironment.h"
#include "UiTesting.h"

#include "ui/design/MessageText.h"
#include "ui/design/ScreenFit.h"
#include "ui/history/CopyConfirmationToast.h"
#include "ui/history/EmptyStateView.h"
#include "ui/history/ErrorView.h"
#include "ui/history/RetryButton.h"
#include "ui/history/LoadingView.h"
#include "ui/history/LoadMoreView.h"
#include "ui/history/PresetMenuButton.h"
#include "ui/history/PromptHistoryDetailView.h"
#include "ui/history/PromptHistoryFilterBar.h"
#include "ui/history/PromptHistoryHeader.h"
#include "ui/history/PromptHistoryStatsView.h"
#include "ui/history/PromptHistoryTableModel.h"
#include "ui/history/PromptHistoryTableView.h"
#include "ui/history/PromptHistoryViewV2.h"
#include "ui/history/PromptHistoryWindowController.h"
#include "ui/history/StatCard.h"
#include "ui/history/TechnicalRow.h"

#include "ui/design/CompactButton.h"
#include "ui/design/DropShadow.h"
#include "ui/design/EasedScale.h"
#include "ui/design/HoverGrowth.h"
#include "ui/design/EditorButton.h"
#include "ui/design/IconButton.h"
#include "ui/design/SearchField.h"

#include "core/Console.h"
#include "core/IsoDate.h"
#include "history/PromptHistoryManager.h"
#include "platform/fake/FakePasteboard.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QVariantAnimation>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QToolButton>
#include <QMessageBox>
#include <QTest>

#include <ctime>
#include <numeric>

using namespace vantrel;
using namespace vantrel::testing;

namespace {
using Model = PromptHistoryTableModel;

// This is the frozen instant every Fixture gives its services as the clock. Record ages and
// expected dateFrom values are all relative to it, so the seven-day preset sends dateFrom exactly
// seven days earlier, at the same noon UTC.
const QDateTime now(QDate(2025, 1, 10), QTime(12, 0), Qt::UTC);

// A pasteboard that loses every write, as when another program grabs the clipboard at once.
class LosingPasteboard : public platform::FakePasteboard
{
public:
    // Because setText does nothing, no written text ever reaches this pasteboard; the copy test
    // uses it to reach the failure confirmation.
    void setText(const QString &) override {}
};

// The exact-path check keeps only requests to the list endpoint itself. That way request counts
// and last() refer to page loads and not to other calls the route lookup returns.
QList<RecordedRequest> listRequests(TestEnvironment &world)
{
    QList<RecordedRequest> out;
    for (const auto &r : world.backend().requestsTo("GET", QStringLiteral("/v2/prompt-history")))
        if (r.path == "/vantrel-api/v2/prompt-history")
            out.append(r);
    return out;
}

QString param(const RecordedRequest &request, const char *name)
{
    // FullyDecoded gives the value without percent-encoding, so timestamps and search text compare
    // as plain strings.
    return request.query.queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
}

// One history window on a signed-in account, as the main window would open it.
class Fixture
{
public:
    // A null pasteboard means the fixture's own FakePasteboard is used. Passing one lets a test
    // put in a pasteboard that behaves differently.
    explicit Fixture(platform::Pasteboard *pasteboard = nullptr)
    {
        // The composition root first, as the application makes it, then the signed-in user.
        services = PromptHistoryWindowServices::from(world.services());
        user = signInTestUser(world).userId;
        services.pasteboard = pasteboard ? pasteboard : &ownPasteboard;
        // Every part of the window that asks for the time sees the frozen now, so the relative
        // date presets always give the same instants.
        services.clock = [] { return now; };
    }

    // A run `minutesAgo` before now; returns its id.
    QString add(int minutesAgo, QJsonObject fields = {})
    {
        // The creation time is now less minutesAgo minutes, in millisecond ISO form: 10 gives now
        // minus 600 seconds. insert replaces any createdAt already in fields.
        fields.insert("createdAt", IsoDate::formatWithMilliseconds(now.addSecs(-60 * minutesAgo)));
        return world.backend().module<StandInHistory>().add(user, fields);
    }
    void addMany(int count)
    {
        // Run i is i+1 minutes old, so the first added is the newest and newest-first order
        // matches the order of addition. Even 120 runs all fall within the seven-day preset.
        for (int i = 0; i < count; ++i)
            add(i + 1);
    }

    PromptHistoryViewV2 *open()
    {
        // Each call replaces the controller, destroying any earlier one along with its window, and
        // takes the view from the new one.
        controller = std::make_unique<PromptHistoryWindowController>(services);
        controller->show();
        view = controller->view();
        return view;
    }
    PromptHistoryManager *history() const { return services.history; }
    PromptHistoryTableView *table() const { return view->table(); }
    Model *model() const { return view->tableModel(); }
    // Settled means the history manager is not loading. Row checks pair with it so a count left
    // over from before a reload does not pass early.
    bool settled() const { return !history()->isLoading(); }
    bool waitRows(int rows) const
    {
        // Uses recordCount, not rowCount, so a trailing Load More row is not counted.
        return waitUntil([&] { return settled() && model()->recordCount() == rows; });
    }
    QStringList shownIds() const
    {
        QStringList out;
        for (int row = 0; row < model()->recordCount(); ++row)
            out.append(model()->recordAt(row)->id);
        return out;
    }
    void clickRow(int row, int column = Model::InputColumn) const
    {
        // Clicks the centre of the cell's visual rect in viewport coordinates. The column defaults
        // to the input text.
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, table()->visualRect(model()->index(row, column)).center());
    }
    void clickHeader(int column) const
    {
        QHeaderView *header = table()->horizontalHeader();
        // The point is the middle of the section in header viewport coordinates;
        // sectionViewportPosition already takes any header scroll offset into account.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
    }

    // world is declared first, so it is built before the constructor reads services from it.
    // Members are destroyed in reverse order, so the controller goes before the services and the
    // environment it uses.
    TestEnvironment world;
    QString user;
    platform::FakePasteboard ownPasteboard;
    PromptHistoryWindowServices services;
    std::unique_ptr<PromptHistoryWindowController> controller;
    PromptHistoryViewV2 *view = nullptr;
};
}

class HistoryWindowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Custom ranges are whole local days: pin the zone so the expected instants hold anywhere.
    void initTestCase()
    {
        // tzset makes the running process read the changed TZ at once.
        qputenv("TZ", "UTC");
        tzset();
    }
    void openingShowsTheLastSevenDays();
    void loadMorePagesUntilTheEnd();
    void aPageInsertsItsRowsAndKeepsTheRunInView();
    void filterActionsStartFromTheFirstPage();
    void datePresetsAndCustomRanges_data();
    void datePresetsAndCustomRanges();
    void reversedRangeIsRefusedAndNothingIsSent();
    void resetRestoresTheFirstChoices();
    void columnTitlesSortTheLoadedRows();
    void detailsOpenAndEscapeClosesThem();
    void tabReadsTheRunsTexts_data();
    void tabReadsTheRunsTexts();
    void theDetailsFollowTheCaret_data();
    void theDetailsFollowTheCaret();
    void aLongOutputByKeyboard();
    void copyWritesAndConfirmsOnlyWhatTook();
    void hidingActsOnTheRunShownInTheRow();
    void keysActOnTheCurrentRun_data();
    void keysActOnTheCurrentRun();
    void keysOnLoadMoreLoadTheNextPage_data();
    void keysOnLoadMoreLoadTheNextPage();
    void statisticsSheet();
    void statesFollowTheService();
    void closeIsReportedOncePerClose();
    void frameIsKeptAndFitsTheScreen();
    void columnsFillTheWidthAndNeverScrollSideways_data();
    void metricCardsGrowUnderThePointer();
    void columnsFillTheWidthAndNeverScrollSideways();
};

void HistoryWindowTest::openingShowsTheLastSevenDays()
{
    Fixture f;
    f.add(10, {{"status", "success"}});
    f.add(60 * 24 * 2, {{"status", "error"}});
    f.add(60 * 24 * 6, {{"status", "success"}});
    f.add(60 * 24 * 8);   // older than the preset the menu shows
    // Records loaded elsewhere before the window opens are not its list.
    await(f.history()->loadHistory({}));
    // An unfiltered load sees all four records, the eight-day-old one included.
    QCOMPARE(f.history()->records().size(), 4);

    f.open();
    // Opening sends its own request with the seven-day preset. The eight-day-old run drops out,
    // leaving three rows.
    QVERIFY(f.waitRows(3));
    const RecordedRequest first = listRequests(f.world).last();
    // dateFrom is now minus seven days. The preset sends no upper bound, and a first page sends no
    // cursor.
    QCOMPARE(param(first, "dateFrom"), "2025-01-03T12:00:00Z");
    QVERIFY(!first.query.hasQueryItem("dateTo"));
    QVERIFY(!first.query.hasQueryItem("startAfter"));
    QCOMPARE(f.view->filterBar()->presetButton()->text(), "Last 7 days");
    QCOMPARE(f.view->currentContent(), f.table());
    QCOMPARE(f.view->header()->totalCard()->value(), "3");
    // Two successes out of three give 66%, cut the same way as the statistics sentence.
    QCOMPARE(f.view->header()->successCard()->value(), "66%");
    // Three rows fit in one page, so no Load More row appears.
    QVERIFY(!f.table()->loadMoreView());
}

void HistoryWindowTest::loadMorePagesUntilTheEnd()
{
    Fixture f;
    f.addMany(120);
    f.open();
    // The first page holds 50 records.
    QVERIFY(f.waitRows(50));
    // The total card shows all 120 runs even though only 50 are loaded.
    QCOMPARE(f.view->header()->totalCard()->value(), "120");
    QVERIFY(f.table()->loadMoreView());

    f.table()->loadMoreView()->button()->click();
    QVERIFY(f.waitRows(100));
    // The cursor for the second page is the id of the 50th record, the last one already loaded.
    QCOMPARE(param(listRequests(f.world).last(), "startAfter"), f.history()->records().at(49).id);
    f.table()->loadMoreView()->button()->click();
    QVERIFY(f.waitRows(120));
    // The third page brings the last 20. With nothing left, the Load More row goes away.
    QVERIFY(!f.table()->loadMoreView());
    QCOMPARE(f.model()->rowCount(), 120);
    const QStringList ids = f.shownIds();
    // Turning the ids into a set shows that no record arrived twice across the pages.
    QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 120);
}

// The next page reaches the table as its own rows only: the run the user stands on stays
// current and in view, and the table shows the service's list rather than a copy of it.
void HistoryWindowTest::aPageInsertsItsRowsAndKeepsTheRunInView()
{
    Fixture f;
    f.addMany(120);
    f.open();
    QVERIFY(f.waitRows(50));
    f.clickRow(3);
    const QString current = f.table()->currentIndex().data(Model::RecordIdRole).toString();
    QCOMPARE(current, f.shownIds().at(3));
    QScrollBar *scroll = f.table()->verticalScrollBar();
    // The list is scrolled halfway, so any reset or relayout would visibly move the position.
    scroll->setValue(scroll->maximum() / 2);
    const int scrolled = scroll->value();
    QVERIFY(scrolled > 0);

    // Spies on every way the model can announce a change, so the page must arrive as exactly one
    // insert and nothing else.
    QSignalSpy resets(f.model(), &QAbstractItemModel::modelReset);
    QSignalSpy layouts(f.model(), &QAbstractItemModel::layoutChanged);
    QSignalSpy inserts(f.model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(f.model(), &QAbstractItemModel::rowsRemoved);
    f.table()->loadMoreView()->button()->click();
    QVERIFY(f.waitRows(100));

    QCOMPARE(resets.count(), 0);
    QCOMPARE(layouts.count(), 0);
    QCOMPARE(removals.count(), 0);
    QCOMPARE(inserts.count(), 1);
    // rowsInserted carries parent, first and last: the new page is rows 50 through 99, appended
    // after the first page.
    QCOMPARE(inserts.first().at(1).toInt(), 50);
    QCOMPARE(inserts.first().at(2).toInt(), 99);
    QCOMPARE(f.table()->currentIndex().data(Model::RecordIdRole).toString(), current);
    QCOMPARE(f.table()->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(scroll->value(), scrolled);
    const QList<PromptHistoryRecord> &records = f.history()->records();
    // isDetached means the manager's list shares its data with no other list. The loop then shows
    // that every record pointer the model hands out lies inside that same storage.
    QVERIFY(records.isDetached());
    for (int row = 0; row < f.model()->recordCount(); ++row)
        QVERIFY(f.model()->recordAt(row) >= records.constData() && f.model()->recordAt(row) < records.constData() + 100);
}

void HistoryWindowTest::filterActionsStartFromTheFirstPage()
{
    Fixture f;
    f.addMany(120);
    // One extra record, five minutes old, holds the only text the later search matches.
    f.add(5, {{"inputText", "Summarise the quarterly report"}});
    f.open();
    QVERIFY(f.waitRows(50));
    f.table()->loadMoreView()->button()->click();
    QVERIFY(f.waitRows(100));

    // "Apply" with nothing changed reloads the first page; it does not add the next one.
    const int before = listRequests(f.world).size();
    f.view->filterBar()->applyButton()->click();
    // Waits for both one more request and a settled manager, so an older row count cannot pass
    // early.
    QVERIFY(waitUntil([&] { return listRequests(f.world).size() == before + 1 && f.settled(); }));
    QVERIFY(!listRequests(f.world).last().query.hasQueryItem("startAfter"));
    // No cursor is sent, and the table drops back to the first 50 rows.
    QVERIFY(f.waitRows(50));

    // Typing loads nothing; Return loads the first page of the search.
    SearchField *search = f.view->filterBar()->searchField();
    QTest::keyClicks(search->lineEdit(), "quarterly");
    // The request count is unchanged after typing, so the search is sent only on Return.
    QCOMPARE(listRequests(f.world).size(), before + 1);
    QVERIFY(f.view->filterBar()->clearSearchAction()->isVisible());
    QTest::keyClick(search->lineEdit(), Qt::Key_Return);
    QVERIFY(f.waitRows(1));
    QCOMPARE(param(listRequests(f.world).last(), "searchText"), "quarterly");
    // The same search again is again the first page.
    QTest::keyClick(search->lineEdit(), Qt::Key_Return);
    // before + 3 covers the Apply, the first search and the repeated search.
    QVERIFY(waitUntil([&] { return listRequests(f.world).size() == before + 3 && f.settled(); }));
    QVERIFY(!listRequests(f.world).last().query.hasQueryItem("startAfter"));
    QCOMPARE(f.model()->recordCount(), 1);

    // The clear button empties the search and loads at once.
    f.view->filterBar()->clearSearchAction()->trigger();
    QVERIFY(f.waitRows(50));
    QVERIFY(!listRequests(f.world).last().query.hasQueryItem("searchText"));
    QVERIFY(!f.view->filterBar()->clearSearchAction()->isVisible());
}

void HistoryWindowTest::datePresetsAndCustomRanges_data()
{
    // Expected row counts follow from the four runs the test seeds: 30 minutes, 3 hours, 3 days
    // and 20 days old.
    QTest::addColumn<DateRangePreset>("preset");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("dateFrom");
    QTest::addColumn<QString>("dateTo");
    QTest::addColumn<int>("rows");
    // One day back reaches the 30-minute and 3-hour-old runs.
    QTest::newRow("last day") << DateRangePreset::Last1d << QDate() << QDate() << "2025-01-09T12:00:00Z" << "" << 2;
    QTest::newRow("last 7 days") << DateRangePreset::Last7d << QDate() << QDate() << "2025-01-03T12:00:00Z" << "" << 3;
    // Thirty days back covers all four runs.
    QTest::newRow("last 30 days") << DateRangePreset::Last30d << QDate() << QDate() << "2024-12-11T12:00:00Z" << "" << 4;
    // Whole local days (the tests run in UTC): from the start of From to the start of the day after To.
    QTest::newRow("custom") << DateRangePreset::Custom << QDate(2025, 1, 1) << QDate(2025, 1, 8) << "2025-01-01T00:00:00Z"
                            << "2025-01-09T00:00:00Z" << 1;
    // A single day sends From and To one day apart. The frozen day holds the two newest runs.
    QTest::newRow("one custom day") << DateRangePreset::Custom << QDate(2025, 1, 10) << QDate(2025, 1, 10)
                                    << "2025-01-10T00:00:00Z" << "2025-01-11T00:00:00Z" << 2;
}

void HistoryWindowTest::datePresetsAndCustomRanges()
{
    QFETCH(DateRangePreset, preset);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, dateFrom);
    QFETCH(QString, dateTo);
    QFETCH(int, rows);
    Fixture f;
    f.add(30);
    f.add(60 * 3);
    f.add(60 * 24 * 3);
    f.add(60 * 24 * 20);
    f.open();
    QVERIFY(f.waitRows(3));

    PromptHistoryFilterBar *bar = f.view->filterBar();
    // Dates are set only for the custom rows. Preset rows keep whatever the editors hold.
    if (from.isValid()) {
        bar->fromEdit()->setDate(from);
        bar->toEdit()->setDate(to);
    }
    // Choosing a preset from the menu loads at once, "Custom dates" too.
    const auto actions = bar->presetButton()->menu()->actions();
    // Relies on the menu listing presets in the order wire::cases returns them, so the enum's
    // index picks the matching item.
    actions.at(wire::cases<DateRangePreset>().indexOf(preset))->trigger();
    // The row of custom dates is visible only for the Custom preset.
    QCOMPARE(bar->customRow()->isVisibleTo(bar), preset == DateRangePreset::Custom);
    // Waits for the request carrying the expected dateFrom, since the opening request is in the
    // list too.
    QVERIFY(waitUntil([&] { return f.settled() && param(listRequests(f.world).last(), "dateFrom") == dateFrom; }));
    QCOMPARE(param(listRequests(f.world).last(), "dateTo"), dateTo);
    QVERIFY(f.waitRows(rows));
}

void HistoryWindowTest::reversedRangeIsRefusedAndNothingIsSent()
{
    Fixture f;
    f.addMany(3);
    f.open();
    QVERIFY(f.waitRows(3));
    PromptHistoryFilterBar *bar = f.view->filterBar();
    bar->fromEdit()->setDate(QDate(2025, 1, 9));
    bar->toEdit()->setDate(QDate(2025, 1, 2));
    const int before = listRequests(f.world).size();

    bar->presetButton()->menu()->actions().last()->trigger();   // "Custom dates"
    bar->applyButton()->click();
    // processEvents lets any queued load start before counting, so an unchanged count shows that
    // nothing was sent.
    QCoreApplication::processEvents();
    QCOMPARE(bar->refusal(), QStringLiteral("The From date is after the To date."));
    QCOMPARE(listRequests(f.world).size(), before);
    QCOMPARE(f.model()->recordCount(), 3);

    // Putting the dates right takes the message away; the next Apply loads.
    bar->toEdit()->setDate(QDate(2025, 1, 10));
    // Changing the date alone clears the refusal, before any Apply.
    QVERIFY(!bar->refusal());
    bar->applyButton()->click();
    QVERIFY(waitUntil([&] { return listRequests(f.world).size() == before + 1 && f.settled(); }));
}

void HistoryWindowTest::resetRestoresTheFirstChoices()
{
    Fixture f;
    f.addMany(3);
    f.open();
    QVERIFY(f.waitRows(3));
    PromptHistoryFilterBar *bar = f.view->filterBar();
    bar->searchField()->setText("nothing like this");
    bar->presetButton()->menu()->actions().last()->trigger();
    // The unmatched search and the custom choice load at once and leave zero rows.
    QVERIFY(waitUntil([&] { return f.settled() && f.model()->recordCount() == 0; }));
    // No rows switches the content to the empty view.
    QCOMPARE(f.view->currentContent(), f.view->emptyView());

    bar->resetButton()->click();
    // Reset reloads the first page.
    QVERIFY(f.waitRows(3));
    QCOMPARE(bar->presetButton()->preset(), DateRangePreset::Last7d);
    QVERIFY(!bar->customRow()->isVisibleTo(bar));
    QCOMPARE(bar->searchField()->text(), QString());
    const RecordedRequest last = listRequests(f.world).last();
    QCOMPARE(param(last, "dateFrom"), "2025-01-03T12:00:00Z");
    // After the reset only dateFrom from the seven-day preset is sent, with no upper bound and no
    // search.
    QVERIFY(!last.query.hasQueryItem("dateTo") && !last.query.hasQueryItem("searchText"));
}

void HistoryWindowTest::columnTitlesSortTheLoadedRows()
{
    Fixture f;
    const QString a = f.add(1, {{"model", "b-model"}});
    const QString b = f.add(2, {{"model", "a-model"}});
    const QString c = f.add(3, {{"model", "c-model"}});
    f.open();
    QVERIFY(f.waitRows(3));
    QHeaderView *header = f.table()->horizontalHeader();
    // The initial sort is by creation time, newest first.
    QCOMPARE(header->sortIndicatorSection(), int(Model::CreatedColumn));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // a is one minute old, so newest first gives a, b, c.
    QCOMPARE(f.shownIds(), (QStringList{a, b, c}));

    f.clickHeader(Model::ModelColumn);   // a new column starts ascending
    // Ascending by model gives a-model (b), b-model (a), c-model (c).
    QCOMPARE(f.shownIds(), (QStringList{b, a, c}));
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    f.clickHeader(Model::ModelColumn);   // the sorted column flips
    // Descending by model gives c, a, b.
    QCOMPARE(f.shownIds(), (QStringList{c, a, b}));
    f.clickHeader(Model::CreatedColumn);
    // Switching to Created also starts ascending, oldest first: c, b, a.
    QCOMPARE(f.shownIds(), (QStringList{c, b, a}));
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // The Actions title sorts nothing and leaves the indicator alone.
    f.clickHeader(Model::ActionsColumn);
    QCOMPARE(header->sortIndicatorSection(), int(Model::CreatedColumn));
    QCOMPARE(f.shownIds(), (QStringList{c, b, a}));

    // A further page lands where the sort puts it.
    f.add(0, {{"model", "a-model"}});
    f.clickHeader(Model::ModelColumn);
    f.view->filterBar()->applyButton()->click();
    // After switching back to model order (ascending, as a new column) and reloading, both a-model
    // runs lead and c-model is last.
    QVERIFY(f.waitRows(4));
    QCOMPARE(f.model()->recordAt(0)->model, "a-model");
    QCOMPARE(f.model()->recordAt(3)->model, "c-model");
}

void HistoryWindowTest::tabReadsTheRunsTexts_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("stops"); // from Copy Input on
    QTest::newRow("an answer") << "They're going to the meeting tomorrow." << QStringList{"Input", "Copy Output", "Output"};
    // Nothing to copy: the button is off, and the empty output is still reached.
    QTest::newRow("no output") << "" << QStringList{"Input", "Output"};
}

// Tab goes through the run's input and output between their Copy buttons; each is read-only
// text named for what it holds, offering its whole text (none when there is none).
void HistoryWindowTest::tabReadsTheRunsTexts()
{
    QFETCH(QString, output);
    QFETCH(QStringList, stops);
    Fixture f;
    const QString input = QStringLiteral("their going to the meeting tomorow");
    f.add(1, {{"inputText", input}, {"outputText", output}});
    f.open();
    QVERIFY(f.waitRows(1));
    f.clickRow(0);
    PromptHistoryDetailView *detail = f.view->detailView();
    QVERIFY(detail);
    QVERIFY(waitUntil([&] { return detail->isContentReady(); }));
    detail->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(detail->window()));

    // Focus starts on Copy Input, so each Tab lands on the next stop. Names are read for every
    // stop; texts only from stops that have a text interface.
    detail->copyInputButton()->setFocus(Qt::TabFocusReason);
    QStringList names;
    QStringList texts;
    for (qsizetype press = 0; press < stops.size(); ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QAccessibleInterface *stop = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
        names << stop->text(QAccessible::Name);
        if (QAccessibleTextInterface *text = stop->textInterface()) {
            // Every stop with text must report itself read-only.
            QVERIFY(stop->state().readOnly);
            // Reads the whole text, from offset 0 to characterCount. An empty output adds an empty
            // string, which still matches.
            texts << text->text(0, text->characterCount());
        }
    }
    QCOMPARE(names, stops);
    QCOMPARE(texts, (QStringList{input, output}));
}

void HistoryWindowTest::theDetailsFollowTheCaret_data()
{
    QTest::addColumn<bool>("output");
    QTest::addColumn<bool>("byReader");
    QTest::newRow("input, arrow keys") << false << false;
    QTest::newRow("output, arrow keys") << true << false;
    QTest::newRow("output, screen reader") << true << true;
}

// A long input or output is read where its caret goes: the details scroll to keep the caret in
// sight, whether the keys move it or a screen reader puts it there.
void HistoryWindowTest::theDetailsFollowTheCaret()
{
    QFETCH(bool, output);
    QFETCH(bool, byReader);
    Fixture f;
    // Ninety lines each make both texts taller than the details can show, so keeping the caret in
    // sight needs scrolling.
    f.add(1, {{"inputText", manyLines(90)}, {"outputText", manyLines(90)}});
    f.open();
    QVERIFY(f.waitRows(1));
    f.clickRow(0);
    PromptHistoryDetailView *detail = f.view->detailView();
    QVERIFY(detail);
    QVERIFY(waitUntil([&] { return detail->isContentReady(); }));
    detail->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(detail->window()));
    MessageText *text = output ? detail->outputText() : detail->inputText();
    text->setFocus(Qt::TabFocusReason);
    QVERIFY(caretInSight(text));
    // The third argument picks between the arrow-key path and the screen-reader path named in the
    // data rows.
    QVERIFY(moveCaretToLine(text, 60, byReader));
    QVERIFY(caretInSight(text));
}

// A long output is read page by page: Page Down and Page Up move the caret a page of what the
// details show, never to the output's end or start at once; and coming back to the window leaves
// the details where they were, the caret in sight.
void HistoryWindowTest::aLongOutputByKeyboard()
{
    Fixture f;
    f.add(1, {{"inputText", "In"}, {"outputText", manyLines(241)}});
    f.open();
    QVERIFY(f.waitRows(1));
    f.clickRow(0);
    PromptHistoryDetailView *detail = f.view->detailView();
    QVERIFY(detail);
    QVERIFY(waitUntil([&] { return detail->isContentReady(); }));
    detail->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(detail->window()));
    MessageText *text = detail->outputText();
    // Waits until the output's height equals its height for width, so page sizes are measured from
    // the final layout.
    QVERIFY(waitUntil([&] { return text->height() == text->heightForWidth(text->width()); }));
    text->setFocus(Qt::TabFocusReason);
    QVERIFY(moveCaretToLine(text, 8, false));

    // The helpers return an empty string when all is well, or a description that QVERIFY2 prints.
    const QString pages = pageKeysFault(text);
    QVERIFY2(pages.isEmpty(), qPrintable(pages));
    const QString comingBack = comingBackFault(text);
    QVERIFY2(comingBack.isEmpty(), qPrintable(comingBack));
}

void HistoryWindowTest::detailsOpenAndEscapeClosesThem()
{
    Fixture f;
    // The first run carries every extra field: an error status with its message, tokens, credits
    // and a request id.
    f.add(1, {{"shortcutName", "Fix grammar"}, {"status", "error"}, {"errorMessage", "Model overloaded"},
              {"tokensInput", 12}, {"creditsCharged", 12.5}, {"requestId", "req-1"}});
    const QString plain = f.add(2);
    f.open();
    QVERIFY(f.waitRows(2));

    f.clickRow(0);
    QVERIFY(f.view->isShowingDetail());
    PromptHistoryDetailView *detail = f.view->detailView();
    QCOMPARE(detail->record().shortcutName, QStringLiteral("Fix grammar"));
    QVERIFY(waitUntil([&] { return detail->isContentReady(); }));
    QStringList rows;
    for (TechnicalRow *row : detail->technicalRows())
        rows.append(row->label() + "=" + row->value() + (row->isError() ? " (red)" : ""));
    // This run has five technical rows; row 1 is the request id and row 2 the error, marked red.
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows.at(1), "Request ID=req-1");
    QCOMPARE(rows.at(2), "Error=Model overloaded (red)");
    // 12.5 credits show with two decimals.
    QCOMPARE(rows.at(4), "Credits=12.50");

    // Another row replaces the record shown; a run without extras shows the fixed texts.
    f.clickRow(1);
    detail = f.view->detailView();
    QCOMPARE(detail->record().id, plain);
    QVERIFY(waitUntil([&] { return detail->isContentReady(); }));
    rows.clear();
    for (TechnicalRow *row : detail->technicalRows())
        rows.append(row->label() + "=" + row->value());
    // A run without the error has four technical rows.
    QCOMPARE(rows.size(), 4);
    // Missing extras show an em dash for the request id and N/A for credits.
    QCOMPARE(rows.at(1), QStringLiteral("Request ID=\u2014"));
    QCOMPARE(rows.at(3), "Credits=N/A");

    QTest::keyClick(detail, Qt::Key_Escape);
    QVERIFY(!f.view->isShowingDetail());
    // A second Escape finds nothing to close; the window stays.
    QTest::keyClick(f.table(), Qt::Key_Escape);
    QVERIFY(f.controller->window()->isVisible());

    // The panel's own close button closes it too.
    f.clickRow(0);
    f.view->detailView()->closeButton()->click();
    QVERIFY(!f.view->isShowingDetail());
}

void HistoryWindowTest::copyWritesAndConfirmsOnlyWhatTook()
{
    {
        Fixture f;
        f.add(1, {{"inputText", "Rewrite this"}, {"outputText", ""}});
        f.open();
        QVERIFY(f.waitRows(1));
        f.clickRow(0);
        PromptHistoryDetailView *detail = f.view->detailView();
        QVERIFY(waitUntil([&] { return detail->isContentReady(); }));
        // Nothing to copy: no button to press, no "Copied".
        QVERIFY(!detail->copyOutputButton()->isEnabled());

        detail->copyInputButton()->click();
        // The fixture's own pasteboard received the input text.
        QCOMPARE(f.ownPasteboard.text(), QStringLiteral("Rewrite this"));
        QVERIFY(detail->isShowingCopyConfirmation());
        QCOMPARE(detail->copyConfirmation()->text(), "Copied to clipboard");
        // The confirmation goes away on its own.
        QVERIFY(waitUntil([&] { return !detail->isShowingCopyConfirmation(); }));
    }
    {
        // Declared before the fixture, so the pasteboard outlives the services that point to it.
        LosingPasteboard losing;
        Fixture f(&losing);
        f.add(1, {{"inputText", "Rewrite this"}});
        f.open();
        QVERIFY(f.waitRows(1));
        f.clickRow(0);
        PromptHistoryDetailView *detail = f.view->detailView();
        QVERIFY(waitUntil([&] { return detail->isContentReady(); }));
        detail->copyInputButton()->click();
        QVERIFY(detail->isShowingCopyConfirmation());
        // The confirmation still appears, but reports copied() as false and shows the failure
        // text.
        QVERIFY(!detail->copyConfirmation()->copied());
        QCOMPARE(detail->copyConfirmation()->text(), "Could not copy to the clipboard");
    }
}

void HistoryWindowTest::hidingActsOnTheRunShownInTheRow()
{
    Fixture f;
    const QString a = f.add(1, {{"model", "z-model"}});
    const QString b = f.add(2, {{"model", "a-model"}});
    const QString c = f.add(3, {{"model", "m-model"}});
    f.open();
    QVERIFY(f.waitRows(3));
    QCOMPARE(f.view->header()->totalCard()->value(), "3");
    // After a re-sort the first row shows another run than when the rows were made.
    f.clickHeader(Model::ModelColumn);
    QCOMPARE(f.shownIds().first(), b);

    // removeButtonRect(0) is the remove button in the first row. It must act on b, the run shown
    // there now, not on a, which the row first showed.
    QTest::mouseClick(f.table()->viewport(), Qt::LeftButton, {}, f.table()->removeButtonRect(0).center());
    QVERIFY(f.waitRows(2));
    QVERIFY(f.world.backend().module<StandInHistory>().isHidden(f.user, b));
    QVERIFY(!f.world.backend().module<StandInHistory>().isHidden(f.user, a));
    QCOMPARE(f.shownIds(), (QStringList{c, a}));
    // The total card drops to 2 along with the rows.
    QCOMPARE(f.view->header()->totalCard()->value(), "2");
    // The remove button opens nothing.
    QVERIFY(!f.view->isShowingDetail());

    // A refused hide keeps the row.
    RouteOverride refuse;
    refuse.status = 500;
    refuse.body = QByteArray("{}");
    // The override makes the hide endpoint answer 500 with an empty object.
    f.world.backend().overrideRoute("PUT", QStringLiteral("/v2/prompt-history/:id/hide"), refuse);
    // Captures the lines logged from here on, so the failure message can be awaited.
    ConsoleCapture console;
    QTest::mouseClick(f.table()->viewport(), Qt::LeftButton, {}, f.table()->removeButtonRect(0).center());
    QVERIFY(waitUntil([&] {
        const QStringList lines = console.lines();
        return std::any_of(lines.begin(), lines.end(), [](const QString &l) { return l.startsWith("Failed to remove record: "); });
    }));
    QCOMPARE(f.shownIds(), (QStringList{c, a}));
    // ... and the window says why, as it does when the answer does not confirm the hiding.
    const auto alertText = [&] {
        QMessageBox *box = f.view->window()->findChild<QMessageBox *>();
        return box && box->isVisible() ? box->text() : QString();
    };
    QVERIFY(waitUntil([&] { return alertText() == QStringLiteral("Failed to delete record: HTTP error: 500"); }));
    // The alert is dismissed before the next try, so alertText sees only the next box.
    f.view->window()->findChild<QMessageBox *>()->accept();
    QVERIFY(waitUntil([&] { return alertText().isEmpty(); }));
    refuse.status = 200;
    refuse.body = QByteArray("[]");
    // A 200 whose body is an empty array does not confirm the hide, so the row stays and a
    // different alert explains why.
    f.world.backend().overrideRoute("PUT", QStringLiteral("/v2/prompt-history/:id/hide"), refuse);
    QTest::mouseClick(f.table()->viewport(), Qt::LeftButton, {}, f.table()->removeButtonRect(0).center());
    QVERIFY(waitUntil([&] { return alertText().contains(QStringLiteral("did not confirm it; the record is kept")); }));
    QCOMPARE(f.shownIds(), (QStringList{c, a}));
}

void HistoryWindowTest::keysActOnTheCurrentRun_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("menuItem");
    QTest::addColumn<bool>("hides");
    QTest::newRow("Delete hides") << int(Qt::Key_Delete) << int(Qt::NoModifier) << QString() << true;
    QTest::newRow("Shift+F10, Hide this run") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << "Hide this run" << true;
    QTest::newRow("Menu key, Hide this run") << int(Qt::Key_Menu) << int(Qt::NoModifier) << "Hide this run" << true;
    QTest::newRow("Shift+F10, Show Details") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << "Show Details" << false;
    QTest::newRow("Return shows the details") << int(Qt::Key_Return) << int(Qt::NoModifier) << QString() << false;
}

void HistoryWindowTest::keysActOnTheCurrentRun()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, menuItem);
    QFETCH(bool, hides);
    Fixture f;
    f.addMany(3);
    f.open();
    QVERIFY(f.waitRows(3));
    f.view->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.view->window()));
    // Tab into the table chooses its first row; the arrow moves to the second.
    f.table()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(f.table(), Qt::Key_Down);
    const QString second = f.shownIds().at(1);
    QCOMPARE(f.table()->currentIndex().row(), 1);

    if (key == Qt::Key_Menu) {
        // The Menu key reaches a widget as a context-menu request from the keyboard.
        QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(), QPoint());
        QApplication::sendEvent(f.table()->viewport(), &request);
    } else {
        QTest::keyClick(f.table(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    }
    if (!menuItem.isEmpty()) {
        // The run's menu is found as a child of the table.
        auto *menu = f.table()->findChild<QMenu *>();
        QVERIFY2(menu && menu->isVisible(), "no menu for the run");
        QAction *item = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == menuItem)
                item = action;
        QVERIFY(item);
        // As a chosen item does: the menu closes, then the item acts.
        menu->close();
        item->trigger();
    }
    if (hides) {
        // The second run is hidden and the list shrinks to two.
        QVERIFY(f.waitRows(2));
        QVERIFY(f.world.backend().module<StandInHistory>().isHidden(f.user, second));
        QVERIFY(!f.shownIds().contains(second));
        QVERIFY(!f.view->isShowingDetail());
        // The keyboard stays on the table, on the run now in that place.
        // (The window's own focus: a closed popup hands the activation back only on a desktop.)
        QCOMPARE(f.view->window()->focusWidget(), f.table());
        QVERIFY(f.table()->currentIndex().isValid());
    } else {
        QVERIFY(f.view->isShowingDetail());
        // No hide request went out for the second run.
        QCOMPARE(f.world.backend().countOf("PUT", QStringLiteral("/vantrel-api/v2/prompt-history/%1/hide").arg(second)), 0);
        QCOMPARE(f.model()->recordCount(), 3);
    }
}

void HistoryWindowTest::keysOnLoadMoreLoadTheNextPage_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void HistoryWindowTest::keysOnLoadMoreLoadTheNextPage()
{
    QFETCH(int, key);
    Fixture f;
    f.addMany(60);
    f.open();
    QVERIFY(f.waitRows(50));
    f.view->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.view->window()));
    f.table()->setFocus(Qt::TabFocusReason);
    // The arrows reach the Load More row like any other; the table stays the one Tab stop.
    QTest::keyClick(f.table(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(f.table()->currentIndex().row(), f.model()->loadMoreRow());
    // The button takes no focus, so the table stays the single Tab stop.
    QCOMPARE(f.table()->loadMoreView()->button()->focusPolicy(), Qt::NoFocus);
    const qsizetype before = listRequests(f.world).size();

    QTest::keyClick(f.table(), Qt::Key(key));
    QVERIFY(f.waitRows(60));
    QCOMPARE(listRequests(f.world).size(), before + 1);
    // The cursor is the 50th record's id, as with a mouse click.
    QCOMPARE(param(listRequests(f.world).last(), "startAfter"), f.history()->records().at(49).id);
}

void HistoryWindowTest::statisticsSheet()
{
    Fixture f;
    // Two successes out of three runs, and credits 1.5 + 0.25 = 1.75. The canceled run counts as
    // not successful.
    f.add(1, {{"status", "success"}, {"creditsCharged", 1.5}, {"model", "gemini-2.5-pro"}});
    f.add(2, {{"status", "success"}, {"creditsCharged", 0.25}});
    f.add(3, {{"status", "canceled"}});
    f.open();
    QVERIFY(f.waitRows(3));

    f.view->header()->statisticsButton()->click();
    PromptHistoryStatsView *sheet = f.view->statisticsSheet();
    QVERIFY(sheet && sheet->isVisible());
    // Window-modal: it blocks only the history window, not the whole application.
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    QVERIFY(waitUntil([&] { return sheet->state() == PromptHistoryStatsView::State::Content; }));
    QCOMPARE(sheet->findChild<QLabel *>("summarySentence")->text(), "You've executed 3 prompts with a 66% success rate.");
    QCOMPARE(sheet->findChild<QLabel *>("creditsLine")->text(), "Total credits used: 1.75");
    sheet->close();

    // A failing answer shows the error; "Retry" asks again.
    RouteOverride failing;
    failing.status = 500;
    failing.body = QByteArray(R"({"error":"internal","message":"Statistics are down"})");
    // times = 1 fails only the next statistics call, so Retry reaches the normal route.
    failing.times = 1;
    f.world.backend().overrideRoute("GET", QStringLiteral("/v2/prompt-history/stats"), failing);
    f.view->header()->statisticsButton()->click();
    sheet = f.view->statisticsSheet();
    QVERIFY(waitUntil([&] { return sheet->state() == PromptHistoryStatsView::State::Error; }));
    // The description begins with the fetch-failure prefix.
    QVERIFY(sheet->errorView()->description().startsWith("Failed to fetch history: "));
    sheet->errorView()->retryButton()->click();
    QVERIFY(waitUntil([&] { return sheet->state() == PromptHistoryStatsView::State::Content; }));
}

void HistoryWindowTest::statesFollowTheService()
{
    Fixture f;
    RouteOverride slow;
    slow.delayMs = 300;
    // A single 300 ms delay keeps the first load pending long enough to see the loading view right
    // after opening.
    slow.times = 1;
    f.world.backend().overrideRoute("GET", QStringLiteral("/v2/prompt-history"), slow);
    f.addMany(2);
    f.open();
    QCOMPARE(f.view->currentContent(), f.view->loadingView());
    QVERIFY(f.waitRows(2));
    QCOMPARE(f.view->currentContent(), f.table());

    RouteOverride failing;
    failing.status = 500;
    failing.body = QByteArray(R"({"error":"internal","message":"History is down"})");
    failing.times = 1;
    f.world.backend().overrideRoute("GET", QStringLiteral("/v2/prompt-history"), failing);
    f.view->filterBar()->applyButton()->click();
    // A failed reload switches the content to the error view once the manager settles.
    QVERIFY(waitUntil([&] { return f.view->currentContent() == f.view->errorView() && f.settled(); }));
    QVERIFY(!f.view->errorView()->description().isEmpty());
    f.view->errorView()->retryButton()->click();
    QVERIFY(waitUntil([&] { return f.view->currentContent() == f.table() && f.settled(); }));
    // Retry reloads through the restored route, bringing back both rows.
    QCOMPARE(f.model()->recordCount(), 2);
}

void HistoryWindowTest::closeIsReportedOncePerClose()
{
    Fixture f;
    f.open();
    QSignalSpy closed(f.controller.get(), &PromptHistoryWindowController::windowClosed);
    QWidget *window = f.controller->window();

    // The view's "Close" asks its controller.
    static_cast<QAbstractButton *>(f.view->closeButton())->click();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!window->isVisible());
    window->close();   // Qt sends another close event to a closed window
    f.controller->close();
    Q_EMIT f.view->closeRequested();
    // Neither the controller's close nor a repeated closeRequested reports a second close while
    // the window is already closed.
    QCOMPARE(closed.count(), 1);

    f.controller->show();
    window->close();
    // Showing the window again re-arms the report, so closing once more brings the count to 2.
    QCOMPARE(closed.count(), 2);

    // A controller freed with deleteLater from its own signal, its view's "Close" starting it:
    // a second controller's window is not its to close.
    auto *owned = new PromptHistoryWindowController(f.services);
    QPointer<PromptHistoryWindowController> guard(owned);
    connect(owned, &PromptHistoryWindowController::windowClosed, owned, &QObject::deleteLater);
    owned->show();
    f.controller->show();
    static_cast<QAbstractButton *>(owned->view()->closeButton())->click();
    // Waits for the deleteLater to run. The fixture's window must still be visible and its count
    // unchanged.
    QVERIFY(waitUntil([&] { return guard.isNull(); }));
    QVERIFY(window->isVisible());
    QCOMPARE(closed.count(), 2);
}

void HistoryWindowTest::frameIsKeptAndFitsTheScreen()
{
    Fixture f;
    f.open();
    QWidget *window = f.controller->window();
    // The screen's room: its available part less the window frame's margin.
    const QRect room = ScreenFit::room(window);
    QVERIFY(window->screen()->availableGeometry().contains(room));
    // The minimum is 1200 by 800 unless the screen's room is smaller; boundedTo then shrinks it to
    // fit.
    QCOMPARE(window->minimumSize(), QSize(1200, 800).boundedTo(ScreenFit::room(window->screen()).size()));
    QVERIFY(room.contains(window->geometry()));

    // A frame at the room's corner offset by (2,1), at minimum size, is saved under frameKey when
    // the window closes.
    window->setGeometry(QRect(room.topLeft() + QPoint(2, 1), window->minimumSize()));
    const QRect moved = window->geometry();
    f.controller->close();
    QVERIFY(f.world.env().settings()->contains(PromptHistoryWindowController::frameKey));

    PromptHistoryWindowController again(f.services);
    again.show();
    // A new controller brings back the saved size.
    QCOMPARE(again.window()->geometry().size(), moved.size());
    QVERIFY(room.contains(again.window()->geometry()));

    // A frame saved on a larger screen comes back inside this one.
    again.window()->setGeometry(QRect(room.topLeft() + QPoint(300, 200), room.size()));
    again.close();
    PromptHistoryWindowController third(f.services);
    third.show();
    QVERIFY(room.contains(third.window()->geometry()));
}

void HistoryWindowTest::columnsFillTheWidthAndNeverScrollSideways_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("narrowing");
    // The design's widths with the texts' share of the rest; a 1024-pixel window; a 1440x900
    // screen at twice the scale; narrower still.
    QTest::newRow("wide") << 1400 << "none";
    QTest::newRow("design") << 1110 << "none";
    // Here only the growing text columns narrow, staying between compact and design width.
    QTest::newRow("1024 screen") << 980 << "texts";
    // Growing columns are at compact width; the others narrow, staying between compact and design.
    QTest::newRow("scale 2") << 690 << "others";
    // Every column is below its compact width.
    QTest::newRow("tiny") << 300 << "all";
}

void HistoryWindowTest::columnsFillTheWidthAndNeverScrollSideways()
{
    QFETCH(int, width);
    QFETCH(QString, narrowing);
    const int columns = Model::ColumnCount;
    const QList<int> widths = PromptHistoryTableView::columnWidths(width, columns);
    QCOMPARE(widths.size(), columns);
    // The widths always add up to exactly the given width.
    QCOMPARE(std::accumulate(widths.begin(), widths.end(), 0), width);
    for (int column = 0; column < columns; ++column) {
        const int design = PromptHistoryTableView::defaultColumnWidth(column);
        const int compact = PromptHistoryTableView::compactColumnWidth(column);
        const bool grows = PromptHistoryTableView::columnGrows(column);
        QVERIFY(widths[column] > 0);
        if (narrowing == "none")
            QVERIFY2(grows ? widths[column] >= design : widths[column] == design, qPrintable(QString::number(column)));
        else if (narrowing == "texts")
            QVERIFY2(grows ? widths[column] >= compact && widths[column] < design : widths[column] == design,
                     qPrintable(QString::number(column)));
        else if (narrowing == "others")
            // The Output column takes what rounding leaves over.
            QVERIFY2(grows ? widths[column] == compact || (column == Model::OutputColumn && widths[column] - compact < 8)
                           : widths[column] >= compact && widths[column] <= design,
                     qPrintable(QString::number(column)));
        else
            QVERIFY2(widths[column] < compact, qPrintable(QString::number(column)));
    }

    // The table itself: as wide as its viewport, with nothing to scroll across.
    PromptHistoryTableModel model;
    PromptHistoryTableView table;
    table.setModel(&model);
    // Adds the frame on both sides, so the viewport is exactly width pixels wide.
    table.resize(width + 2 * table.frameWidth(), 300);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    QCOMPARE(table.viewport()->width(), width);
    QCOMPARE(table.horizontalHeader()->length(), width);
    // A scroll maximum of 0 means there is nothing to scroll sideways.
    QCOMPARE(table.horizontalScrollBar()->maximum(), 0);
}

void HistoryWindowTest::metricCardsGrowUnderThePointer()
{
    Fixture f;
    f.open();
    QVERIFY(QTest::qWaitForWindowExposed(f.controller->window()));
    StatCard *total = f.view->header()->totalCard();
    StatCard *success = f.view->header()->successCard();
    QVERIFY(total->growth() && success->growth());
    QCOMPARE(total->growth()->scale()->animation()->duration(), 200);
    const QRect totalAtRest = total->geometry();
    const QRect successAtRest = success->geometry();
    // Finds the card's label showing its value text, or returns null when none does.
    const auto valueLabel = [](StatCard *card) {
        for (QLabel *label : card->findChildren<QLabel *>())
            if (label->text() == card->value())
                return label;
        return static_cast<QLabel *>(nullptr);
    };
    QVERIFY(valueLabel(total));

    // In: the card grows by 2 % about its middle, easing; its neighbour stays as it is.
    QHoverEvent in(QEvent::HoverEnter, QPointF(5, 5), QPointF(5, 5), QPointF(-1, -1));
    QApplication::sendEvent(total, &in);
    QVERIFY(total->growth()->scale()->isAnimating());
    QTRY_COMPARE_WITH_TIMEOUT(total->growth()->scale()->scale(), StatCard::hoveredScale, 2000);
    const QRect grown = total->geometry();
    // Lifted: the shared shadow colour at a fifth of its opacity, blur 10, 6 down.
    QCOMPARE(total->shadow()->look().radius, 10.0);
    QCOMPARE(total->shadow()->look().y, 6.0);
    // The alpha is within 0.005 of one fifth of the card shadow's alpha.
    QVERIFY(qAbs(total->shadow()->look().color.alphaF() - ShadowSpec::card().color.alphaF() * 0.2) < 0.005);
    QCOMPARE(grown.center(), totalAtRest.center());
    // The 2% growth splits evenly around the centre: each side gains 1% of the resting size,
    // rounded, so a 200-pixel card becomes 204.
    QCOMPARE(grown.width(), totalAtRest.width() + 2 * qRound(totalAtRest.width() * 0.01));
    QCOMPARE(grown.height(), totalAtRest.height() + 2 * qRound(totalAtRest.height() * 0.01));
    QVERIFY(grown.width() > totalAtRest.width());
    // The neighbouring card keeps its resting geometry.
    QCOMPARE(success->geometry(), successAtRest);
    // What it holds is laid out again in the grown card (it is not a picture scaled up), and the
    // card still lies inside the room its layout keeps.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(total->layout()->geometry(), total->rect());
    QVERIFY(total->rect().contains(valueLabel(total)->geometry()));
    QVERIFY(total->parentWidget()->rect().contains(grown));

    // Out: back to its own size; and the layout keeps it there after a relayout.
    QHoverEvent out(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(5, 5));
    QApplication::sendEvent(total, &out);
    QTRY_COMPARE_WITH_TIMEOUT(total->geometry(), totalAtRest, 2000);
    // At rest the shadow has no blur and no opacity.
    QCOMPARE(total->shadow()->look().radius, 0.0);
    QCOMPARE(total->shadow()->look().color.alpha(), 0);
    f.controller->window()->resize(f.controller->window()->size() + QSize(40, 0));
    // Widening the window lays the header out again. The resting geometry the growth keeps follows
    // it and matches the card's own size.
    QTRY_COMPARE(total->growth()->restingGeometry().size(), total->geometry().size());
}

QTEST_MAIN(HistoryWindowTest)
#include "tst_history_window.moc"
