// What screen readers are told as the focus moves and as values change: the events Qt's
// accessibility sends (the ones its AT-SPI bridge passes on), recorded as a reader hears them.

#include "AccountTesting.h"
#include "AccessibleWalk.h"
#include "StandInHistory.h"
#include "TestEnvironment.h"

#include "history/PromptHistoryManager.h"
#include "ui/account/ModernGeneralTabView.h"
#include "ui/history/PresetMenuButton.h"
#include "ui/history/PromptHistoryDetailView.h"
#include "ui/history/PromptHistoryTableModel.h"
#include "ui/history/PromptHistoryTableView.h"
#include "ui/history/PromptHistoryViewV2.h"
#include "ui/history/PromptHistoryWindowController.h"
#include "ui/main/AccessibilityStatusText.h"
#include "ui/main/ChipButton.h"
#include "ui/main/MainToolbar.h"
#include "ui/main/ShortcutListView.h"
#include "ui/main/ShortcutTable.h"
#include "ui/main/SyncIndicator.h"

#include <QAccessible>
#include <QApplication>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

// One event as a reader hears it: what it concerns and what that reads at that moment.
struct Heard {
    QAccessible::Event type;
    QPointer<QObject> object;
    int child;
    QString name;
    QString description;
};

QList<Heard> heard;

void hear(QAccessibleEvent *event)
{
    QAccessibleInterface *iface = event->accessibleInterface();
    heard.append({event->type(), event->object(), event->child(), iface ? iface->text(QAccessible::Name) : QString(),
                  iface ? iface->text(QAccessible::Description) : QString()});
}

QList<Heard> focusEvents()
{
    QList<Heard> out;
    for (const Heard &h : std::as_const(heard))
        if (h.type == QAccessible::Focus)
            out.append(h);
    return out;
}

QString describe(const QList<Heard> &events)
{
    QStringList out;
    for (const Heard &h : events)
        out.append(QStringLiteral("%1[%2] '%3'").arg(h.object ? QString::fromLatin1(h.object->metaObject()->className()) : QStringLiteral("?"))
                       .arg(h.child)
                       .arg(h.name));
    return out.join(QStringLiteral(", "));
}

QAccessibleInterface *accessible(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// A window with a field before the view, so that Tab comes to the view as a user's would.
struct TabHost {
    QWidget window;
    QLineEdit *before = new QLineEdit(&window);

    explicit TabHost(QWidget *view)
    {
        auto *layout = new QVBoxLayout(&window);
        before->setAccessibleName(QStringLiteral("Before"));
        layout->addWidget(before);
        layout->addWidget(view);
        window.resize(900, 600);
        window.show();
        QApplication::setActiveWindow(&window);
    }
};

PromptHistoryRecord run(int i)
{
    PromptHistoryRecord r;
    r.id = QStringLiteral("run-%1").arg(i);
    r.shortcutId = QStringLiteral("shortcut-%1").arg(i);
    r.shortcutName = QStringLiteral("Run %1").arg(i);
    r.inputText = QStringLiteral("input %1").arg(i);
    r.outputText = QStringLiteral("output %1").arg(i);
    r.model = QStringLiteral("gemini-2.5-flash");
    // Newest first, as the table lists them: run 1 on the first row.
    r.createdAt = QDateTime(QDate(2025, 1, 10), QTime(12, 30 - i), Qt::UTC);
    return r;
}

Shortcut shortcut(int i)
{
    Shortcut s;
    s.id = QStringLiteral("id-%1").arg(i);
    s.name = QStringLiteral("Shortcut %1").arg(i);
    s.keySequence = QStringLiteral("⌘+%1").arg(i);
    s.promptTemplate = QStringLiteral("Fix this");
    s.llmModel = QStringLiteral("gemini-2.5-flash");
    s.action = OutputAction::Popup;
    return s;
}

} // namespace

class FocusReportsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void detailsAreHeardOnceByName();
    void tableIsReadWithoutNamelessContainers();
    void dateMenuOpensOnTheCheckedRange_data();
    void dateMenuOpensOnTheCheckedRange();
    void tabIntoAListReadsItsCurrentRow_data();
    void tabIntoAListReadsItsCurrentRow();
    void generalTabReadsEachValueWithItsLabel();
    void syncMarkKeepsReadersInStep();
    void accessibilityChipDescribesThisSession();
    void accessibilityTextForEachSession_data();
    void accessibilityTextForEachSession();
};

void FocusReportsTest::initTestCase()
{
    // Qt sends its accessibility events only while a screen reader listens, which its AT-SPI
    // bridge tells it; offscreen there is no bridge, so the test turns the platform's switch.
    QGuiApplicationPrivate::platform_integration->accessibility()->setActive(true);
    QVERIFY(QAccessible::isActive());
    QAccessible::installUpdateHandler(&hear);
}

void FocusReportsTest::init()
{
    heard.clear();
}

// Return on a run's row opens its details; a screen reader hears them named, once, also when
// the sections arrive under the focus a moment later.
void FocusReportsTest::detailsAreHeardOnceByName()
{
    TestEnvironment world;
    PromptHistoryWindowServices services = PromptHistoryWindowServices::from(world.services());
    const QString user = signInTestUser(world).userId;
    services.detailReveal = std::chrono::milliseconds(30);
    // The window opens on the last seven days before its clock.
    services.clock = [] { return QDateTime(QDate(2025, 1, 10), QTime(12, 0), Qt::UTC); };
    world.backend().module<StandInHistory>().add(
        user, {{"createdAt", QStringLiteral("2025-01-10T11:00:00.000Z")}, {"shortcutName", QStringLiteral("Fix grammar")}});
    PromptHistoryWindowController controller(services);
    controller.show();
    PromptHistoryViewV2 *view = controller.view();
    QVERIFY(waitUntil([&] { return !services.history->isLoading() && view->tableModel()->recordCount() == 1; }));
    QApplication::setActiveWindow(view->window());
    QVERIFY(QTest::qWaitForWindowActive(view->window()));
    view->table()->setFocus(Qt::TabFocusReason);
    QTest::qWait(10);

    heard.clear();
    QTest::keyClick(view->table(), Qt::Key_Return);
    QVERIFY(view->isShowingDetail());
    PromptHistoryDetailView *detail = view->findChild<PromptHistoryDetailView *>();
    QVERIFY(detail);
    QVERIFY(waitUntil([&] { return detail->isContentReady(); }));
    QTest::qWait(10);

    const QList<Heard> focus = focusEvents();
    QVERIFY2(focus.size() == 1, qPrintable(describe(focus)));
    QCOMPARE(focus.front().name, QStringLiteral("Prompt details"));
    QVERIFY(detail->isAncestorOf(qobject_cast<QWidget *>(focus.front().object.data())));
    // The sections came in under the focus it already had.
    QVERIFY(QApplication::focusWidget() == focus.front().object);
}

// Coming into the table, a reader says each container it enters that has something to say: one
// it cannot name is only noise ("layered pane") before every visit.
void FocusReportsTest::tableIsReadWithoutNamelessContainers()
{
    TestEnvironment world;
    PromptHistoryWindowServices services = PromptHistoryWindowServices::from(world.services());
    const QString user = signInTestUser(world).userId;
    services.clock = [] { return QDateTime(QDate(2025, 1, 10), QTime(12, 0), Qt::UTC); };
    world.backend().module<StandInHistory>().add(user, {{"createdAt", QStringLiteral("2025-01-10T11:00:00.000Z")}});
    PromptHistoryWindowController controller(services);
    controller.show();
    PromptHistoryViewV2 *view = controller.view();
    QVERIFY(waitUntil([&] { return !services.history->isLoading() && view->tableModel()->recordCount() == 1; }));
    QVERIFY(view->currentContent() == view->table());

    QStringList path;
    for (QAccessibleInterface *iface = accessible(view->table())->parent(); iface && iface->object() != view->window();
         iface = iface->parent()) {
        const QString name = iface->text(QAccessible::Name);
        path.append(QStringLiteral("%1 '%2'").arg(iface->object() ? iface->object()->metaObject()->className() : "?").arg(name));
        QVERIFY2(iface->role() != QAccessible::LayeredPane || !name.isEmpty(), qPrintable(path.join(QStringLiteral(" < "))));
    }
}

void FocusReportsTest::dateMenuOpensOnTheCheckedRange_data()
{
    QTest::addColumn<DateRangePreset>("checked");
    QTest::addColumn<DateRangePreset>("next");
    QTest::newRow("Last 1 day") << DateRangePreset::Last1d << DateRangePreset::Last7d;
    QTest::newRow("Last 7 days") << DateRangePreset::Last7d << DateRangePreset::Last30d;
    QTest::newRow("Last 30 days") << DateRangePreset::Last30d << DateRangePreset::Custom;
}

// Opened by the keyboard, the date menu starts on the range in force: that item is active and
// heard, the popup is named, and Down goes on to the next range.
void FocusReportsTest::dateMenuOpensOnTheCheckedRange()
{
    QFETCH(DateRangePreset, checked);
    QFETCH(DateRangePreset, next);
    auto *button = new PresetMenuButton;
    TabHost host(button);
    button->setPreset(checked);
    button->setFocus(Qt::TabFocusReason);
    heard.clear();
    QTest::keyClick(button, Qt::Key_Space);
    QMenu *menu = button->menu();
    QTRY_VERIFY(menu->isVisible());

    QVERIFY(menu->activeAction());
    QCOMPARE(menu->activeAction()->text(), DateRangePresets::displayName(checked));
    QVERIFY(!accessible(menu)->text(QAccessible::Name).isEmpty());
    const QList<Heard> focus = focusEvents();
    QVERIFY2(!focus.isEmpty(), "the menu's item was never reported");
    QCOMPARE(focus.back().object.data(), menu);
    QCOMPARE(focus.back().name, DateRangePresets::displayName(checked));

    QTest::keyClick(menu, Qt::Key_Down);
    QVERIFY(menu->activeAction());
    QCOMPARE(menu->activeAction()->text(), DateRangePresets::displayName(next));
    QCOMPARE(focusEvents().back().name, DateRangePresets::displayName(next));
    menu->hide();
}

void FocusReportsTest::tabIntoAListReadsItsCurrentRow_data()
{
    QTest::addColumn<bool>("history"); // the history table, else the shortcut list
    QTest::addColumn<int>("current");  // the row current before the focus comes; -1: none yet
    QTest::addColumn<QString>("read");
    QTest::newRow("shortcut list, first visit") << false << -1 << "Shortcut 1";
    QTest::newRow("shortcut list, back to its row") << false << 1 << "Shortcut 2";
    QTest::newRow("history table, first visit") << true << -1 << "Run 1";
    QTest::newRow("history table, back to its row") << true << 2 << "Run 3";
}

// Tab into a list: the last focus event, the one a screen reader reads, is the row the keys now
// act on (the first row when none was chosen yet), not the list.
void FocusReportsTest::tabIntoAListReadsItsCurrentRow()
{
    QFETCH(bool, history);
    QFETCH(int, current);
    QFETCH(QString, read);
    QAbstractItemView *view = nullptr;
    QWidget *shown = nullptr;
    PromptHistoryTableModel model;
    if (history) {
        auto *table = new PromptHistoryTableView;
        model.setRecords({run(1), run(2), run(3)});
        table->setModel(&model);
        view = table;
        shown = table;
    } else {
        auto *table = new ShortcutTable;
        table->setShortcuts({shortcut(1), shortcut(2), shortcut(3)});
        view = table->view();
        shown = table;
    }
    TabHost host(shown);
    QVERIFY(QTest::qWaitForWindowActive(&host.window));
    if (current >= 0)
        view->setCurrentIndex(view->model()->index(current, 0));
    host.before->setFocus(Qt::TabFocusReason);
    QTest::qWait(10);

    heard.clear();
    QTest::keyClick(host.before, Qt::Key_Tab);
    QVERIFY(view->hasFocus());
    QTest::qWait(10);

    const QList<Heard> focus = focusEvents();
    QVERIFY(!focus.isEmpty());
    const Heard &last = focus.back();
    QVERIFY2(last.object == view && last.child >= 0, qPrintable(describe(focus)));
    QVERIFY2(last.name.startsWith(read), qPrintable(describe(focus)));
    QCOMPARE(view->currentIndex().row(), std::max(current, 0));
}

// Settings' General tab: each value is read with its label, never as a bare number.
void FocusReportsTest::generalTabReadsEachValueWithItsLabel()
{
    SettingsServices services;
    services.version = QStringLiteral("1.0.0");
    services.buildNumber = QStringLiteral("42");
    ModernGeneralTabView tab(services, 4);
    tab.resize(600, 500);
    tab.show();
    QTRY_VERIFY(!tab.isLoadingStats());

    const AccessibleWalk walk(&tab);
    QStringList names;
    for (const AccessibleWalk::Element &e : walk.elements())
        names.append(e.name);
    for (const QString &expected : {QStringLiteral("Version: 1.0.0"), QStringLiteral("Build: 42"), QStringLiteral("Platform: Linux"),
                                    QStringLiteral("Total Shortcuts: 4"), QStringLiteral("Shortcuts Executed Today: 0"),
                                    QStringLiteral("Total Shortcuts Executed: 0")})
        QVERIFY2(names.contains(expected), qPrintable(expected + QStringLiteral(" is not read; read: ") + names.join(QStringLiteral(" | "))));
    for (const QString &bare : {QStringLiteral("1.0.0"), QStringLiteral("42"), QStringLiteral("Linux"), QStringLiteral("4"), QStringLiteral("0")})
        QVERIFY2(!names.contains(bare), qPrintable(bare + QStringLiteral(" is read alone")));
}

// A reader keeps what it was told: a name or description it read once changes only when an
// event says so. Through every refresh the sync mark's description keeps pace with its name.
void FocusReportsTest::syncMarkKeepsReadersInStep()
{
    SyncIndicator mark;
    mark.show();
    QAccessibleInterface *iface = accessible(&mark);
    QString name = iface->text(QAccessible::Name);
    QString description = iface->text(QAccessible::Description);
    const QDateTime first(QDate(2025, 3, 1), QTime(14, 5), Qt::LocalTime);
    struct Step {
        bool loading;
        std::optional<QString> error;
        std::optional<QDateTime> lastSync;
    };
    const QList<Step> steps = {{true, {}, {}},           {false, {}, first},         {true, {}, first},
                               {false, {}, first.addSecs(120)}, {false, QStringLiteral("down"), first.addSecs(120)},
                               {false, {}, first.addSecs(300)}};
    for (const Step &step : steps) {
        heard.clear();
        mark.setSyncState(step.loading, step.error, step.lastSync);
        for (const Heard &h : std::as_const(heard)) {
            if (h.object != &mark)
                continue;
            if (h.type == QAccessible::NameChanged)
                name = h.name;
            if (h.type == QAccessible::DescriptionChanged)
                description = h.description;
        }
        QCOMPARE(name, iface->text(QAccessible::Name));
        QCOMPARE(description, iface->text(QAccessible::Description));
        // The description adds to the name: it does not repeat it.
        QVERIFY(description != name);
    }
}

// "Accessibility: Granted" says what holds in this session, not how Wayland refuses.
void FocusReportsTest::accessibilityChipDescribesThisSession()
{
    MainToolbar toolbar;
    toolbar.show();
    QAccessibleInterface *chip = accessible(toolbar.accessibilityChip());
    heard.clear();
    toolbar.setAccessibilityGranted(true);
    QCOMPARE(chip->text(QAccessible::Name), QStringLiteral("Accessibility: Granted"));
    const QString granted = chip->text(QAccessible::Description);
    QVERIFY(!granted.isEmpty());
    QVERIFY2(!granted.contains(QStringLiteral("Wayland")) && !granted.contains(QStringLiteral("need")), qPrintable(granted));
    // Readers are told the description changed with the status.
    QVERIFY(std::any_of(heard.cbegin(), heard.cend(), [&](const Heard &h) {
        return h.type == QAccessible::DescriptionChanged && h.object == toolbar.accessibilityChip() && h.description == granted;
    }));
    toolbar.setAccessibilityGranted(false);
    QVERIFY(chip->text(QAccessible::Description) != granted);
}

void FocusReportsTest::accessibilityTextForEachSession_data()
{
    using Session = AccessibilityStatusText::Session;
    QTest::addColumn<bool>("granted");
    QTest::addColumn<Session>("session");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("says");
    QTest::addColumn<QString>("never");
    QTest::newRow("granted on X11") << true << Session::X11 << "Accessibility: Granted" << "copy the text" << "Wayland";
    QTest::newRow("refused on X11") << false << Session::X11 << "Accessibility: Not Granted" << "XTEST" << "Wayland";
    QTest::newRow("refused elsewhere") << false << Session::Other << "Accessibility: Not Granted" << "Wayland" << "XTEST";
}

void FocusReportsTest::accessibilityTextForEachSession()
{
    QFETCH(bool, granted);
    QFETCH(AccessibilityStatusText::Session, session);
    QFETCH(QString, label);
    QFETCH(QString, says);
    QFETCH(QString, never);
    const AccessibilityStatusText text = AccessibilityStatusText::forStatus(granted, session);
    QCOMPARE(text.label, label);
    QVERIFY2(text.description.contains(says), qPrintable(text.description));
    QVERIFY2(!text.description.contains(never), qPrintable(text.description));
}

QTEST_MAIN(FocusReportsTest)
#include "tst_focus_reports.moc"
