/*
 * Tests PromptHistoryTableModel: cell texts, sorting, the Load More row, and how a new list of
 * records reaches attached views. setRecords() with a list that extends, shrinks or repeats the
 * shown one is expected to emit only row insertions or removals, never a reset, and to show
 * records from the very list it was given. aNewQueryResets instead expects a reset when the list
 * is emptied and again when a fresh one arrives. follow() ties the model to a
 * PromptHistoryRecordList, whose in-place append and removeId are expected to reach views as
 * insertions and removals of just the affected rows. Most tests run QAbstractItemModelTester
 * alongside, which fails the test when the signals and the contents fall out of step.
 */
#include "ui/history/PromptHistoryTableModel.h"

#include "history/PromptHistoryRecordList.h"

#include <QAbstractItemModelTester>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace vantrel;

namespace {
using Model = PromptHistoryTableModel;

// Several fields grow with n. The input is zero-padded to five digits so text order matches number
// order: "input 00009" sorts before "input 00010". The creation time is n seconds after a fixed
// midnight, so higher n is newer. Credits are n / 2, and the shortcut cycles over three values by
// n % 3.
PromptHistoryRecord run(int n, const QString &model = QStringLiteral("gemini-2.5-flash"))
{
    PromptHistoryRecord r;
    r.id = QStringLiteral("ph_%1").arg(n);
    r.shortcutId = QStringLiteral("shortcut-%1").arg(n % 3);
    r.shortcutName = QStringLiteral("Shortcut %1").arg(n % 3);
    r.inputText = QStringLiteral("input %1").arg(n, 5, 10, QLatin1Char('0'));
    r.outputText = QStringLiteral("output %1").arg(n);
    r.model = model;
    r.creditsCharged = n * 0.5;
    r.createdAt = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC).addSecs(n);
    return r;
}

// Newest first, as the backend pages them.
QList<PromptHistoryRecord> runs(int from, int to)
{
    QList<PromptHistoryRecord> out;
    for (int n = to; n >= from; --n)
        out.append(run(n));
    return out;
}

// Stops at recordCount(), so the Load More row is never listed, only records in display order.
QStringList shownIds(const Model &model)
{
    QStringList out;
    for (int row = 0; row < model.recordCount(); ++row)
        out.append(model.recordAt(row)->id);
    return out;
}

QString cell(const Model &model, int row, int column)
{
    return model.index(row, column).data().toString();
}
}

class HistoryTableModelTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cellTexts_data();
    void cellTexts();
    void pagesAppendWithoutReset();
    void followedPagesInsertOnlyTheirRows_data();
    void followedPagesInsertOnlyTheirRows();
    void followedListIsShownNotCopied();
    void followedRemovalTakesOutOnlyThoseRows();
    void changesShowTheListGivenWithoutCopyingIt_data();
    void changesShowTheListGivenWithoutCopyingIt();
    void loadMoreRowFollowsPagingAndLoading();
    void hidingRemovesOnlyThoseRows();
    void sortingOrdersLoadedRows_data();
    void sortingOrdersLoadedRows();
    void sortKeepsSelectionAndServiceOrderForTies();
    void textsSharingALongStartSortByTheRest();
    void aNewQueryResets();
};

void HistoryTableModelTest::cellTexts_data()
{
    QTest::addColumn<PromptHistoryRecord>("record");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("expected");

    PromptHistoryRecord r = run(1);
    r.shortcutName.reset();
    QTest::newRow("no name shows the shortcut id") << r << int(Model::ShortcutColumn) << "shortcut-1";
    r = run(1);
    r.inputText = QString(100, QLatin1Char('a'));
    QTest::newRow("100 characters whole") << r << int(Model::InputColumn) << QString(100, QLatin1Char('a'));
    // r still holds the 100-character input from the row above; each row builds on the changes
    // made before it.
    r.outputText = QString(101, QLatin1Char('b'));
    // 101 characters are cut to the first 100 plus "...", so 100 is the longest text shown whole.
    QTest::newRow("101 characters cut") << r << int(Model::OutputColumn) << QString(100, QLatin1Char('b')) + "...";
    r.inputText = QStringLiteral("line one\nline two\tend");
    // The newline and the tab each become a single space.
    QTest::newRow("one line per cell") << r << int(Model::InputColumn) << "line one line two end";
    r.creditsCharged.reset();
    QTest::newRow("no credits") << r << int(Model::CreditsColumn) << "N/A";
    r.creditsCharged = 0;
    // Zero credits reads "0.00", kept apart from missing credits, which read "N/A".
    QTest::newRow("zero credits") << r << int(Model::CreditsColumn) << "0.00";
    r.status = PromptStatus::Error;
    QTest::newRow("failed") << r << int(Model::StatusColumn) << "Failed";
    r.status = PromptStatus::Canceled;
    QTest::newRow("cancelled") << r << int(Model::StatusColumn) << "Cancelled";
}

void HistoryTableModelTest::cellTexts()
{
    QFETCH(PromptHistoryRecord, record);
    QFETCH(int, column);
    QFETCH(QString, expected);
    Model model;
    model.setRecords({record});
    QCOMPARE(cell(model, 0, column), expected);
    // Every cell, whatever its column, carries the record's id under RecordIdRole.
    QCOMPARE(model.index(0, column).data(Model::RecordIdRole).toString(), record.id);
}

void HistoryTableModelTest::pagesAppendWithoutReset()
{
    Model model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRecords(runs(51, 100));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);

    // Sorted newest first, an older page lands below as one block.
    model.setRecords(runs(51, 100) + runs(1, 50));
    QCOMPARE(resets.count(), 0);
    QCOMPARE(inserts.count(), 1);
    // The second argument of rowsInserted is the first new row: 50 runs are already above, so the
    // older page starts at row 50.
    QCOMPARE(inserts.first().at(1).toInt(), 50);
    QCOMPARE(shownIds(model).first(), "ph_100");
    QCOMPARE(shownIds(model).last(), "ph_1");

    // Sorted oldest first, the same kind of page lands on top.
    model.sort(Model::CreatedColumn, Qt::AscendingOrder);
    inserts.clear();
    model.setRecords(runs(51, 100) + runs(1, 50) + runs(-49, 0));
    QCOMPARE(resets.count(), 0);
    QCOMPARE(inserts.count(), 1);
    // Oldest first, runs -49 to 0 are older than everything loaded, so they go in at row 0.
    QCOMPARE(inserts.first().at(1).toInt(), 0);
    QCOMPARE(shownIds(model).first(), "ph_-49");
    // 50 + 50 + 50 runs.
    QCOMPARE(model.recordCount(), 150);

    // A page whose runs fall between loaded ones goes in where the sort puts each of them.
    model.sort(Model::ModelColumn, Qt::AscendingOrder);
    QList<PromptHistoryRecord> mixed;
    for (int n = 200; n < 204; ++n)
        mixed.append(run(n, n % 2 ? QStringLiteral("a-model") : QStringLiteral("z-model")));
    model.setRecords(runs(51, 100) + runs(1, 50) + runs(-49, 0) + mixed);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(shownIds(model).mid(0, 2), (QStringList{"ph_201", "ph_203"}));
    QCOMPARE(shownIds(model).mid(152, 2), (QStringList{"ph_200", "ph_202"}));
}

void HistoryTableModelTest::followedPagesInsertOnlyTheirRows_data()
{
    QTest::addColumn<int>("sortColumn");
    QTest::addColumn<int>("sortOrder");
    QTest::addColumn<int>("blocks");   // how many separate runs of rows the page lands in
    QTest::addColumn<bool>("scrollKept");
    QTest::newRow("newest first: one block below") << int(Model::CreatedColumn) << int(Qt::DescendingOrder) << 1 << true;
    QTest::newRow("oldest first: one block on top") << int(Model::CreatedColumn) << int(Qt::AscendingOrder) << 1 << false;
    // Loaded runs alternate b-model and d-model, and the page alternates a-model and c-model.
    // Sorted by model, the a-model runs go above all loaded ones, and the c-model runs go between
    // the b and d runs: two blocks.
    QTest::newRow("by model: between loaded runs") << int(Model::ModelColumn) << int(Qt::AscendingOrder) << 2 << false;
}

// A page the followed list gains in place reaches the rows as the insertion of just its runs:
// no reset, no re-layout, the run the user picked stays picked.
void HistoryTableModelTest::followedPagesInsertOnlyTheirRows()
{
    QFETCH(int, sortColumn);
    QFETCH(int, sortOrder);
    QFETCH(int, blocks);
    QFETCH(bool, scrollKept);

    PromptHistoryRecordList list;
    // Odd positions get b-model and even ones d-model; the page below uses a-model and c-model, so
    // by model each page run falls before or between loaded runs.
    QList<PromptHistoryRecord> loaded = runs(101, 400);
    for (qsizetype i = 0; i < loaded.size(); ++i)
        loaded[i].model = i % 2 ? QStringLiteral("b-model") : QStringLiteral("d-model");
    list.replace(loaded);
    Model model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.follow(&list);
    model.setHasMore(true);
    model.sort(sortColumn, Qt::SortOrder(sortOrder));
    QTableView table;
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setSelectionMode(QAbstractItemView::SingleSelection);
    table.setModel(&model);
    table.resize(600, 300);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    // A run in the middle of 300, so centring it moves the scroll bar off zero, as the check below
    // requires.
    const QString picked = loaded.at(137).id;
    table.setCurrentIndex(model.index(model.rowOf(picked), Model::InputColumn));
    table.scrollTo(table.currentIndex(), QAbstractItemView::PositionAtCenter);
    const int scroll = table.verticalScrollBar()->value();
    QVERIFY(scroll > 0);
    const QStringList before = shownIds(model);

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
    QList<PromptHistoryRecord> page = runs(1, 100);
    for (qsizetype i = 0; i < page.size(); ++i)
        page[i].model = i % 2 ? QStringLiteral("a-model") : QStringLiteral("c-model");
    list.append(page);

    QCOMPARE(resets.count(), 0);
    QCOMPARE(layouts.count(), 0);
    QCOMPARE(removals.count(), 0);
    QCOMPARE(inserts.count(), blocks);
    QStringList inserted;
    // Each rowsInserted gives the first and last row of one block. Collecting the ids of all
    // blocks and sorting both lists checks that exactly the page's runs arrived, whatever order
    // the blocks came in.
    for (const auto &args : inserts) {
        const int first = args.at(1).toInt();
        const int last = args.at(2).toInt();
        for (int row = first; row <= last; ++row)
            inserted.append(model.recordAt(row)->id);
    }
    QStringList expected;
    for (const auto &r : page)
        expected.append(r.id);
    inserted.sort();
    expected.sort();
    QCOMPARE(inserted, expected);
    // The loaded runs keep their order among themselves, and the Load More row stays last.
    QStringList old = shownIds(model);
    old.removeIf([&expected](const QString &id) { return expected.contains(id); });
    QCOMPARE(old, before);
    // 300 loaded + 100 new runs fill rows 0 to 399, so row 400 must be the Load More row.
    QVERIFY(model.index(400, 0).data(Model::LoadMoreRole).toBool());

    QCOMPARE(table.currentIndex().data(Model::RecordIdRole).toString(), picked);
    QCOMPARE(table.selectionModel()->selectedRows().size(), 1);
    QCOMPARE(table.selectionModel()->selectedRows().first().data(Model::RecordIdRole).toString(), picked);
    // The scroll position is checked only where the page lands below the picked row; rows inserted
    // above it may move the view.
    if (scrollKept)
        QCOMPARE(table.verticalScrollBar()->value(), scroll);
}

// The model reads the followed list where it lies: a copy held by the model would make the
// list's next in-place append copy every loaded run.
void HistoryTableModelTest::followedListIsShownNotCopied()
{
    PromptHistoryRecordList list;
    list.replace(runs(1, 100));
    Model model;
    model.follow(&list);
    model.sort(Model::InputColumn, Qt::AscendingOrder);
    list.append(runs(-49, 0));
    // isDetached() true means no other QList shares the list's storage, so the model holds no
    // implicitly shared copy. The pointer check below then shows each shown record lies in that
    // one buffer.
    QVERIFY(list.records().isDetached());
    const PromptHistoryRecord *first = list.records().constData();
    QCOMPARE(model.recordCount(), 150);
    for (int row = 0; row < model.recordCount(); ++row)
        QVERIFY2(model.recordAt(row) >= first && model.recordAt(row) < first + 150, "a copy is shown");

    // A list that goes away leaves no rows behind.
    {
        PromptHistoryRecordList shortLived;
        shortLived.replace(runs(1, 3));
        model.follow(&shortLived);
        QCOMPARE(model.recordCount(), 3);
    }
    // Once shortLived is destroyed, the model shows nothing rather than records that no longer
    // exist.
    QCOMPARE(model.recordCount(), 0);
    // follow() replaced the first list, so its appends no longer reach the model.
    list.append(runs(-52, -50));
    QCOMPARE(model.recordCount(), 0);
}

// A run the followed list drops in place leaves as its own rows; the rows around it keep showing
// their runs throughout (the tester compares them across the removal).
void HistoryTableModelTest::followedRemovalTakesOutOnlyThoseRows()
{
    PromptHistoryRecordList list;
    QList<PromptHistoryRecord> loaded = runs(1, 10);
    loaded.insert(5, run(3));   // the service may hold a run twice; hiding drops both
    list.replace(loaded);
    Model model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.follow(&list);
    model.setHasMore(true);
    model.sort(Model::InputColumn, Qt::AscendingOrder);
    QPersistentModelIndex picked = model.index(model.rowOf("ph_7"), Model::OutputColumn);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);

    // removeId returns how many records it removed: 2, because the run was held twice.
    QCOMPARE(list.removeId("ph_3"), 2);
    QCOMPARE(resets.count(), 0);
    // Sorted by input, the two copies of ph_3 sit next to each other, so they leave in one
    // rowsRemoved.
    QCOMPARE(removals.count(), 1);
    QCOMPARE(shownIds(model), (QStringList{"ph_1", "ph_2", "ph_4", "ph_5", "ph_6", "ph_7", "ph_8", "ph_9", "ph_10"}));
    QCOMPARE(cell(model, 2, Model::InputColumn), "input 00004");
    QVERIFY(model.index(9, 0).data(Model::LoadMoreRole).toBool());
    QCOMPARE(picked.data(Model::RecordIdRole).toString(), "ph_7");
    // ph_7 was at row 7, after ph_1, ph_2, ph_3 twice, ph_4, ph_5 and ph_6; with both ph_3 rows
    // gone it is at row 5.
    QCOMPARE(picked.row(), 5);

    // The keys moved with their runs: a page still lands where the sort puts it.
    list.append({run(0)});
    // run(0) has input "input 00000", which sorts before every other, so a correct sort key places
    // it on top.
    QCOMPARE(shownIds(model).first(), "ph_0");
    // An unknown id removes nothing, and the 9 remaining runs plus ph_0 stay.
    QCOMPARE(list.removeId("ph_404"), 0);
    QCOMPARE(model.recordCount(), 10);
}

// The model shows the service's list itself: a copy of every loaded run on each page made a page
// cost more the more was loaded (a third of a second at 100,000 runs).
void HistoryTableModelTest::changesShowTheListGivenWithoutCopyingIt_data()
{
    QTest::addColumn<int>("sortColumn");
    QTest::addColumn<QList<PromptHistoryRecord>>("next");
    const QList<PromptHistoryRecord> loaded = runs(1, 100);
    QList<PromptHistoryRecord> hidden = loaded;
    hidden.removeAt(40);
    for (int column : {int(Model::CreatedColumn), int(Model::InputColumn)}) {
        // Each change is tried under two sorts: the service's own order and an order by text,
        // which the model has to rearrange.
        const QByteArray by = column == Model::CreatedColumn ? "newest first" : "by input";
        QTest::newRow("a page appended, " + by) << column << loaded + runs(-49, 0);
        QTest::newRow("a run hidden, " + by) << column << hidden;
        QTest::newRow("the same runs again, " + by) << column << loaded;
    }
}

void HistoryTableModelTest::changesShowTheListGivenWithoutCopyingIt()
{
    QFETCH(int, sortColumn);
    // The pointer check below accepts only records inside next's own buffer: a model that built
    // its own list, element by element, would point elsewhere.
    QFETCH(const QList<PromptHistoryRecord>, next);
    Model model;
    // Sorting first means the change is applied under a sort the model keeps itself, not just in
    // the order the list came in.
    model.sort(sortColumn, Qt::AscendingOrder);
    model.setRecords(runs(1, 100));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setRecords(next);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(model.recordCount(), next.size());
    const PromptHistoryRecord *first = next.constData();
    for (int row = 0; row < model.recordCount(); ++row)
        QVERIFY2(model.recordAt(row) >= first && model.recordAt(row) < first + next.size(), "a copy is shown");
}

void HistoryTableModelTest::loadMoreRowFollowsPagingAndLoading()
{
    Model model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRecords(runs(1, 3));
    QCOMPARE(model.rowCount(), 3);
    // -1 means there is no Load More row.
    QCOMPARE(model.loadMoreRow(), -1);

    model.setHasMore(true);
    QCOMPARE(model.rowCount(), 4);
    const QModelIndex more = model.index(3, 0);
    QVERIFY(more.data(Model::LoadMoreRole).toBool());
    QCOMPARE(more.data().toString(), "Load More");
    QVERIFY(!(model.flags(more) & Qt::ItemIsSelectable));

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setLoading(true);
    // setLoading changes only the Load More row's text, announced with one dataChanged.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(more.data().toString(), "Loading...");

    // A page keeps the row last.
    model.setRecords(runs(1, 3) + runs(-2, 0));
    // 3 + 3 records fill rows 0 to 5, so the row moves to 6.
    QCOMPARE(model.loadMoreRow(), 6);
    QVERIFY(model.index(6, 0).data(Model::LoadMoreRole).toBool());
    QVERIFY(!model.index(5, 0).data(Model::LoadMoreRole).toBool());

    // Whatever the loading flag says, without a further page there is no row.
    model.setHasMore(false);
    QCOMPARE(model.rowCount(), 6);
    QCOMPARE(model.loadMoreRow(), -1);
}

void HistoryTableModelTest::hidingRemovesOnlyThoseRows()
{
    Model model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QList<PromptHistoryRecord> list = runs(1, 10);
    list.insert(5, run(3));   // the service may hold a run twice; hiding drops both
    model.setRecords(list);
    model.setHasMore(true);
    model.sort(Model::InputColumn, Qt::AscendingOrder);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);

    QList<PromptHistoryRecord> kept;
    for (const auto &r : list)
        if (r.id != "ph_3")
            kept.append(r);
    model.setRecords(kept);
    QCOMPARE(resets.count(), 0);
    // Sorted by input, the two copies of ph_3 are adjacent, so hiding them is a single removal.
    QCOMPARE(removals.count(), 1);
    QCOMPARE(model.recordCount(), 9);
    QCOMPARE(model.rowOf("ph_3"), -1);
    QCOMPARE(shownIds(model), (QStringList{"ph_1", "ph_2", "ph_4", "ph_5", "ph_6", "ph_7", "ph_8", "ph_9", "ph_10"}));
    // Nine records fill rows 0 to 8; the Load More row follows at 9.
    QVERIFY(model.index(9, 0).data(Model::LoadMoreRole).toBool());
}

void HistoryTableModelTest::sortingOrdersLoadedRows_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("expected");

    // Created offsets are d 0 s, a 10 s, b 20 s and c 30 s.
    QTest::newRow("created, newest first") << int(Model::CreatedColumn) << int(Qt::DescendingOrder)
                                           << QStringList{"c", "b", "a", "d"};
    QTest::newRow("created, oldest first") << int(Model::CreatedColumn) << int(Qt::AscendingOrder)
                                           << QStringList{"d", "a", "b", "c"};
    // Sorting goes by the name, else the id, ignoring case: "Alpha", "beta-id", "zeta", "zeta".
    // The tied a and d keep the order they were given in.
    QTest::newRow("shortcut, name or id, any case") << int(Model::ShortcutColumn) << int(Qt::AscendingOrder)
                                                    << QStringList{"b", "c", "a", "d"};
    // A missing value sorts below any number: none, then 1.0, 2.25 and 9.5.
    QTest::newRow("credits, none first") << int(Model::CreditsColumn) << int(Qt::AscendingOrder)
                                         << QStringList{"c", "a", "d", "b"};
    QTest::newRow("credits, descending") << int(Model::CreditsColumn) << int(Qt::DescendingOrder)
                                         << QStringList{"b", "d", "a", "c"};
    // Not alphabetical by the words shown: both Success runs come first, then Error, then
    // Canceled.
    QTest::newRow("status") << int(Model::StatusColumn) << int(Qt::AscendingOrder) << QStringList{"a", "d", "c", "b"};
    // Ignoring case, "date" > "Cherry" > "banana" > "Apple"; a sort that did not ignore case would
    // give d, b, c, a.
    QTest::newRow("output") << int(Model::OutputColumn) << int(Qt::DescendingOrder) << QStringList{"d", "c", "b", "a"};
}

void HistoryTableModelTest::sortingOrdersLoadedRows()
{
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(QStringList, expected);

    auto make = [](const char *id, std::optional<QString> name, const char *shortcutId, int secs, std::optional<double> credits,
                   PromptStatus status, const char *output) {
        PromptHistoryRecord r;
        r.id = QString::fromLatin1(id);
        r.shortcutName = name;
        r.shortcutId = QString::fromLatin1(shortcutId);
        r.createdAt = QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC).addSecs(secs);
        r.creditsCharged = credits;
        r.status = status;
        r.outputText = QString::fromLatin1(output);
        return r;
    };
    Model model;
    model.setRecords({make("a", QStringLiteral("zeta"), "s1", 10, 1.0, PromptStatus::Success, "Apple"),
                      make("b", QStringLiteral("Alpha"), "s2", 20, 9.5, PromptStatus::Canceled, "banana"),
                      make("c", std::nullopt, "beta-id", 30, std::nullopt, PromptStatus::Error, "Cherry"),
                      make("d", QStringLiteral("zeta"), "s4", 0, 2.25, PromptStatus::Success, "date")});
    model.sort(column, Qt::SortOrder(order));
    QCOMPARE(shownIds(model), expected);
}

void HistoryTableModelTest::sortKeepsSelectionAndServiceOrderForTies()
{
    Model model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QList<PromptHistoryRecord> list = runs(1, 6);
    for (auto &r : list)
        r.model = r.id == "ph_4" ? QStringLiteral("b") : QStringLiteral("a");
    model.setRecords(list);
    QPersistentModelIndex picked = model.index(model.rowOf("ph_4"), Model::InputColumn);

    QSignalSpy sorted(&model, &Model::sortChanged);
    model.sort(Model::ModelColumn, Qt::AscendingOrder);
    // The five tied runs keep the list's newest-first order, 6, 5, 3, 2, 1, and ph_4 goes last.
    QCOMPARE(shownIds(model), (QStringList{"ph_6", "ph_5", "ph_3", "ph_2", "ph_1", "ph_4"}));
    model.sort(Model::ModelColumn, Qt::DescendingOrder);
    // Descending moves ph_4 first but keeps the ties in the list's order instead of reversing
    // them.
    QCOMPARE(shownIds(model), (QStringList{"ph_4", "ph_6", "ph_5", "ph_3", "ph_2", "ph_1"}));
    QCOMPARE(sorted.count(), 2);
    // The persistent index follows ph_4 to row 0 and keeps its column through both sorts.
    QCOMPARE(picked.row(), 0);
    QCOMPARE(picked.column(), int(Model::InputColumn));
    QCOMPARE(picked.data(Model::RecordIdRole).toString(), "ph_4");

    // The Actions column has nothing to sort by.
    model.sort(Model::ActionsColumn, Qt::AscendingOrder);
    // Asking to sort by Actions is ignored: the sort column stays Model, and no sortChanged is
    // emitted.
    QCOMPARE(model.sortColumn(), int(Model::ModelColumn));
    QCOMPARE(sorted.count(), 2);
}

void HistoryTableModelTest::textsSharingALongStartSortByTheRest()
{
    const QString start = QStringLiteral("Please rewrite the following paragraph of the quarterly report: ");
    QList<PromptHistoryRecord> list = runs(1, 3);
    list[0].inputText = start + "Zebra";
    // The same start in upper case, so the texts differ from the first character if case is not
    // ignored.
    list[1].inputText = start.toUpper() + "apple";
    list[2].inputText = start + "mango";
    Model model;
    model.setRecords(list);
    model.sort(Model::InputColumn, Qt::AscendingOrder);
    // The shared start, in whichever case, does not decide the order; the words after it do,
    // ignoring case: apple, mango, Zebra.
    QCOMPARE(shownIds(model), (QStringList{list[1].id, list[2].id, list[0].id}));
}

void HistoryTableModelTest::aNewQueryResets()
{
    Model model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRecords(runs(1, 50));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setRecords({});
    model.setRecords(runs(200, 210));
    // Emptying the list and then giving a new one are two resets, not insertions and removals.
    QCOMPARE(resets.count(), 2);
    QCOMPARE(model.recordCount(), 11);
    // With no sort asked for, the runs stay newest first, so ph_210 leads.
    QCOMPARE(shownIds(model).first(), "ph_210");
}

QTEST_MAIN(HistoryTableModelTest)
#include "tst_history_table_model.moc"
