// The main window with 500 shortcuts: how long one refresh of the list takes to reach the
// screen (the store publishes a new list; the table, the counters and the hot-key notice
// follow; the shown rows repaint). Offscreen, 1280 x 860. Prints the median and the worst of
// 30 refreshes.
#include "TestEnvironment.h"

#include "app/AppServices.h"
#include "shortcuts/CloudShortcutStoreV2.h"
#include "ui/main/ContentView.h"
#include "ui/main/MainWindowServices.h"
#include "ui/main/ShortcutListView.h"
#include "ui/main/ShortcutTable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QTextStream>

#include <algorithm>

using namespace vantrel;

namespace {

QList<Shortcut> shortcuts(int count, int generation)
{
    static const QStringList keys{QStringLiteral("⌘+⇧+K"), QStringLiteral("Control+⌥+J"), QStringLiteral("⌘+Return"),
                                  QStringLiteral("⇧+Key(96)"), QStringLiteral("⌘+K, ⌘+C")};
    QList<Shortcut> out;
    out.reserve(count);
    for (int n = 0; n < count; ++n) {
        Shortcut s;
        s.id = QStringLiteral("shortcut-%1").arg(n);
        s.name = QStringLiteral("Shortcut %1 (%2)").arg(n).arg(generation);
        s.promptTemplate = QStringLiteral("Rewrite the selected text %1 so that it reads clearly, keeps every figure and "
                                          "matches the tone of a short business e-mail.").arg(n);
        s.llmModel = n % 7 ? QStringLiteral("gemini-2.5-flash") : QString();
        s.action = n % 3 ? OutputAction::Popup : OutputAction::Clipboard;
        s.keySequence = keys[n % keys.size()];
        out.append(s);
    }
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::TestEnvironment world(false);
    MainWindowServices services = MainWindowServices::from(world.services());
    ContentView view(services);
    view.resize(1280, 860);
    view.show();
    QCoreApplication::processEvents();
    QListView *list = view.table()->view();

    QList<double> figures;
    for (int round = 0; round < 31; ++round) {
        QElapsedTimer timer;
        timer.start();
        services.store->setShortcuts(shortcuts(500, round));
        list->viewport()->repaint();
        QCoreApplication::processEvents();
        if (round > 0) // the first round warms caches (fonts, icons)
            figures.append(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(figures.begin(), figures.end());
    QTextStream(stdout) << QStringLiteral("main window, 500 shortcuts, one refresh: median %1 ms, worst %2 ms (%3 rows)\n")
                               .arg(figures.at(figures.size() / 2), 0, 'f', 2)
                               .arg(figures.last(), 0, 'f', 2)
                               .arg(list->model()->rowCount());
    return 0;
}
