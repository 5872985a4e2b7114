/*
 * Tests PremiumPromptHistoryTableCoordinator, which acts as a model over a
 * PromptHistoryTableModel. It gives some cells texts of its own, such as the status words and the
 * remove tooltip, and passes the other cells and the Load More row through from the model.
 * attach() sets up a PromptHistoryTableView. Column widths the user drags are written to a
 * QSettings and given back to the next table attached. Rows then emit removeRequested,
 * recordActivated and loadMoreRequested as the main table does. Each test keeps its settings file
 * in a fresh temporary directory, so widths saved by one test cannot reach another.
 */
#include "ui/history/LoadMoreView.h"
#include "ui/history/PremiumPromptHistoryTableCoordinator.h"
#include "ui/history/PromptHistoryTableModel.h"
#include "ui/history/PromptHistoryTableView.h"

#include <QHeaderView>
#include "ui/design/CompactButton.h"

#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vantrel;

namespace {
using Model = PromptHistoryTableModel;

// All runs share one shortcut and one creation time, so only id, status and model differ; sorting
// by model therefore decides their order.
PromptHistoryRecord run(const QString &id, PromptStatus status, const QString &model = QStringLiteral("gemini-2.5-flash"))
{
    PromptHistoryRecord r;
    r.id = id;
    r.shortcutId = QStringLiteral("shortcut-1");
    r.inputText = QStringLiteral("input of ") + id;
    r.outputText = QStringLiteral("output of ") + id;
    r.status = status;
    r.model = model;
    r.createdAt = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
    return r;
}
}

class HistoryTableCoordinatorTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void ownTextsOverTheSameRows();
    void columnWidthsAreKeptAndGivenBack();
    void rowsActAsTheMainTableDoes();
};

void HistoryTableCoordinatorTest::ownTextsOverTheSameRows()
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath("settings.ini"), QSettings::IniFormat);
    Model model;
    model.setRecords({run("a", PromptStatus::Success), run("b", PromptStatus::Error), run("c", PromptStatus::Canceled)});
    model.setHasMore(true);
    PremiumPromptHistoryTableCoordinator coordinator(&model, &settings);

    QStringList statuses;
    for (int row = 0; row < 3; ++row)
        statuses.append(coordinator.index(row, Model::StatusColumn).data().toString());
    // The coordinator's own status words cover the same rows the model holds.
    QCOMPARE(statuses, (QStringList{"Success", "Error", "Canceled"}));
    // For the same row the model itself still says "Failed": the coordinator changes what it shows
    // without touching the model.
    QCOMPARE(model.index(1, Model::StatusColumn).data().toString(), "Failed");
    QCOMPARE(coordinator.index(0, Model::ActionsColumn).data(Qt::ToolTipRole).toString(), "Remove this record");
    // The rest is the model's own: the same previews, credits and Load More row.
    QCOMPARE(coordinator.index(0, Model::CreditsColumn).data().toString(), "N/A");
    // Three records plus the Load More row that setHasMore(true) adds.
    QCOMPARE(coordinator.rowCount(), 4);
    QVERIFY(coordinator.index(3, 0).data(Model::LoadMoreRole).toBool());
    QVERIFY(!(coordinator.flags(coordinator.index(3, 0)) & Qt::ItemIsSelectable));
}

void HistoryTableCoordinatorTest::columnWidthsAreKeptAndGivenBack()
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath("settings.ini"), QSettings::IniFormat);
    Model model;
    model.setRecords({run("a", PromptStatus::Success)});
    PremiumPromptHistoryTableCoordinator coordinator(&model, &settings);
    {
        PromptHistoryTableView table;
        coordinator.attach(&table);
        table.resize(1200, 400);
        table.show();
        QCOMPARE(table.horizontalHeader()->sectionResizeMode(Model::ModelColumn), QHeaderView::Interactive);
        // Resizing the section writes its width at once, under a key named after the column; a
        // column never resized gets no key at all (next check).
        table.horizontalHeader()->resizeSection(Model::ModelColumn, 130);
        QCOMPARE(settings.value("PromptHistory.Column.model.width").toInt(), 130);
        QVERIFY(!settings.contains("PromptHistory.Column.shortcut.width"));
    }
    // A stored width that cannot be read as a number must fall back to the view's default for that
    // column, not become a width of zero.
    settings.setValue("PromptHistory.Column.inputPreview.width", "not a number");
    PromptHistoryTableView again;
    coordinator.attach(&again);
    QCOMPARE(again.horizontalHeader()->sectionSize(Model::ModelColumn), 130);
    QCOMPARE(again.horizontalHeader()->sectionSize(Model::InputColumn), PromptHistoryTableView::defaultColumnWidth(Model::InputColumn));
}

void HistoryTableCoordinatorTest::rowsActAsTheMainTableDoes()
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath("settings.ini"), QSettings::IniFormat);
    Model model;
    model.setRecords({run("a", PromptStatus::Success, "z"), run("b", PromptStatus::Success, "a"), run("c", PromptStatus::Error, "m")});
    model.setHasMore(true);
    PremiumPromptHistoryTableCoordinator coordinator(&model, &settings);
    PromptHistoryTableView table;
    coordinator.attach(&table);
    table.resize(1200, 400);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    QSignalSpy removed(&table, &PromptHistoryTableView::removeRequested);
    QSignalSpy activated(&table, &PromptHistoryTableView::recordActivated);
    QSignalSpy more(&table, &PromptHistoryTableView::loadMoreRequested);

    // Removal names the run shown in the row when the button is pressed, after any re-sort.
    model.sort(Model::ModelColumn, Qt::AscendingOrder);
    // Ascending by model puts "a", "m", "z" first to last, so row 0 now shows run b, not a, which
    // was first in the list given.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.removeButtonRect(0).center());
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.first().first().toString(), "b");
    // Pressing the remove button does not also count as opening the row.
    QCOMPARE(activated.count(), 0);

    // After the sort, row 2 is run a (model "z"); a click on its input cell opens it.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.visualRect(coordinator.index(2, Model::InputColumn)).center());
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.first().first().toString(), "a");

    // The Load More row is one button across the table, and cannot be selected.
    QVERIFY(table.loadMoreView());
    // Row 3 follows the three records, and its span covers every column.
    QCOMPARE(table.columnSpan(3, 0), int(Model::ColumnCount));
    table.loadMoreView()->button()->click();
    QCOMPARE(more.count(), 1);
    // A click at the corner of the Load More row opens no record: the activation count stays at 1.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.visualRect(coordinator.index(3, Model::CreditsColumn)).topLeft() + QPoint(2, 2));
    QCOMPARE(activated.count(), 1);
}

QTEST_MAIN(HistoryTableCoordinatorTest)
#include "tst_history_table_coordinator.moc"
