// The history table with many loaded runs (10,000 unless a count is given: history_table 100000):
// how long the service's record list, the model and the shown table take to take in a 50-run
// page, to re-sort every row, and to drop one hidden run. Offscreen.
#include "history/PromptHistoryRecordList.h"
#include "ui/history/PromptHistoryTableModel.h"
#include "ui/history/PromptHistoryTableView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <memory>

using namespace vantrel;

namespace {
PromptHistoryRecord run(int n)
{
    static const QStringList models{"gemini-2.5-flash", "gemini-2.5-pro", "gemini-2.5-flash-lite"};
    PromptHistoryRecord r;
    r.id = QStringLiteral("ph_%1").arg(n);
    r.shortcutId = QStringLiteral("shortcut-%1").arg(n % 17);
    r.shortcutName = QStringLiteral("Shortcut %1").arg((n * 7919) % 23);
    r.inputText = QStringLiteral("Please rewrite paragraph %1 of the quarterly report so it reads more clearly and "
                                 "keeps every figure as it stands.").arg((qint64(n) * 104729) % 10007);
    // Every fifth run gave the same long answer, as repeated runs of one shortcut do.
    r.outputText = n % 5 == 0 ? QStringLiteral("The paragraph already reads clearly; every figure is kept as it stands and "
                                               "nothing needed to change.")
                              : QStringLiteral("Rewritten paragraph %1: the quarter closed with steady growth in every region.")
                                    .arg((qint64(n) * 1299709) % 10009);
    r.model = models[n % models.size()];
    r.status = n % 11 == 0 ? PromptStatus::Error : (n % 29 == 0 ? PromptStatus::Canceled : PromptStatus::Success);
    if (n % 13)
        r.creditsCharged = (n % 97) * 0.25;
    r.createdAt = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC).addSecs(qint64(n) * 37);
    return r;
}

QList<PromptHistoryRecord> page(int newest, int count)
{
    QList<PromptHistoryRecord> out;
    for (int n = newest; n > newest - count; --n)
        out.append(run(n));
    return out;
}

double timed(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    QCoreApplication::processEvents();   // the table's own update runs here
    return double(timer.nsecsElapsed()) / 1e6;
}

struct Figures {
    QList<double> appendNewest, appendSorted, sorts, hides;
};

// Runs every measured change on the model, each made to the record list as the service makes it;
// with `shown`, a 1200 x 700 table shows it and the time includes the table's own update and
// painting.
Figures measure(bool shown, int loaded)
{
    PromptHistoryRecordList list;
    PromptHistoryTableModel model;
    model.follow(&list);
    std::unique_ptr<PromptHistoryTableView> table;
    if (shown) {
        table = std::make_unique<PromptHistoryTableView>();
        table->setModel(&model);
        table->resize(1200, 700);
        table->show();
    }
    list.replace(page(2 * loaded, loaded));
    model.setHasMore(true);
    QCoreApplication::processEvents();

    Figures figures;
    int newest = loaded;
    // Each round leaves its page loaded: ten pages add 500 runs to what is loaded.
    auto appendRounds = [&](QList<double> &into) {
        for (int round = 0; round < 10; ++round) {
            const QList<PromptHistoryRecord> next = page(newest, 50);
            newest -= 50;
            into.append(timed([&] { list.append(next); }));
        }
    };
    // Sorted newest first (the start), a page lands below as one block; sorted by input it
    // scatters over the table.
    appendRounds(figures.appendNewest);
    model.sort(PromptHistoryTableModel::InputColumn, Qt::AscendingOrder);
    QCoreApplication::processEvents();
    appendRounds(figures.appendSorted);

    const QList<std::pair<int, Qt::SortOrder>> sortsToRun{
        {PromptHistoryTableModel::ShortcutColumn, Qt::AscendingOrder},
        {PromptHistoryTableModel::InputColumn, Qt::DescendingOrder},
        {PromptHistoryTableModel::OutputColumn, Qt::DescendingOrder},
        {PromptHistoryTableModel::ModelColumn, Qt::AscendingOrder},
        {PromptHistoryTableModel::StatusColumn, Qt::DescendingOrder},
        {PromptHistoryTableModel::CreditsColumn, Qt::AscendingOrder},
        {PromptHistoryTableModel::CreatedColumn, Qt::AscendingOrder},
        {PromptHistoryTableModel::CreatedColumn, Qt::DescendingOrder}};
    for (int round = 0; round < 3; ++round)
        for (const auto &[column, order] : sortsToRun)
            figures.sorts.append(timed([&] { model.sort(column, order); }));
    model.sort(PromptHistoryTableModel::InputColumn, Qt::AscendingOrder);
    // Spread over the list as it stands (each hide shortens it), whatever was loaded.
    const int hides = 10;
    for (int round = 0; round < hides; ++round) {
        const qsizetype count = list.records().size();
        const QString id = list.records().at(count * (2 * round + 1) / (2 * hides)).id;
        figures.hides.append(timed([&] { list.removeId(id); }));
    }
    return figures;
}

void report(QTextStream &out, const char *what, QList<double> ms)
{
    std::sort(ms.begin(), ms.end());
    out << "  " << what << ": median " << QString::number(ms[ms.size() / 2], 'f', 2) << " ms, worst "
        << QString::number(ms.last(), 'f', 2) << " ms (" << ms.size() << " runs)\n";
}
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    bool valid = true;
    const int loaded = arguments.size() > 1 ? arguments[1].toInt(&valid) : 10000;
    QTextStream out(stdout);
    if (!valid || loaded < 1000 || loaded > 1000000) {
        out << "usage: history_table [loaded runs, 1000 to 1000000]\n";
        return 2;
    }
    for (bool shown : {false, true}) {
        const Figures f = measure(shown, loaded);
        out << (shown ? "model and a shown 1200x700 table, " : "model alone, ") << loaded << " rows:\n";
        report(out, "append a 50-run page, sorted newest first", f.appendNewest);
        report(out, "append a 50-run page, sorted by input", f.appendSorted);
        report(out, "re-sort all rows by a column", f.sorts);
        report(out, "hide one run", f.hides);
    }
    out.flush();
    return 0;
}
