#include "WindowTour.h"

#include "AccountTesting.h"
#include "StandInCoreRoutes.h"
#include "StandInHistory.h"

#include "account/AccountServices.h"
#include "app/AppServices.h"
#include "core/CoreServices.h"
#include "core/IsoDate.h"
#include "core/VersionManager.h"
#include "history/PromptHistoryManager.h"
#include "shortcuts/CloudShortcutStoreV2.h"
#include "shortcuts/ContentServices.h"
#include "ui/account/EmailPasswordAuthView.h"
#include "ui/account/CapsuleButton.h"
#include "ui/account/ModernProfileTabView.h"
#include "ui/account/ModernSettingsView.h"
#include "ui/history/PromptHistoryDetailView.h"
#include "ui/history/PromptHistoryFilterBar.h"
#include "ui/history/PromptHistoryStatsView.h"
#include "ui/main/AddShortcutView.h"
#include "ui/main/ModelSelector.h"
#include "ui/main/ModelSheet.h"
#include "ui/history/PromptHistoryViewV2.h"
#include "ui/history/PromptHistoryWindowController.h"
#include "ui/main/ContentView.h"
#include "ui/result/AIResultWindowController.h"
#include "ui/result/AIResultWindow.h"
#include "ui/result/AIResultWindowServices.h"
#include "ui/result/NonActivatingWindow.h"
#include "ui/shell/RootView.h"
#include "ui/shell/VantrelApp.h"
#include "ui/shell/VantrelWindow.h"
#include "ui/shell/WindowManager.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

namespace vantrel::testing {

namespace {
// The request passed to every result window the tour opens.
const QString kRequest = QStringLiteral("fix-grammar_1765712000.25");

// Runs a local event loop for a fixed time so that posted events, layouts and timers can settle.
// Nothing ends it early, so each call costs the full ms.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
}

QList<WindowTour::Screen> WindowTour::smallScreens()
{
    return {{QStringLiteral("1024x768"), QSize(1024, 768), 1}, {QStringLiteral("scale2"), QSize(1440, 900), 2}};
}

std::optional<WindowTour::Screen> WindowTour::smallScreen(const QString &tag)
{
    // A linear search by tag; an unknown tag gives nullopt.
    for (const Screen &screen : smallScreens())
        if (screen.tag == tag)
            return screen;
    return std::nullopt;
}

QProcessEnvironment WindowTour::environmentFor(const Screen &screen, const QString &dir)
{
    // One file per screen, named by its tag (for example dir/screen-scale2.json). Runs on both
    // screens can therefore share one dir without overwriting each other's file.
    const QString file = dir + QStringLiteral("/screen-") + screen.tag + QStringLiteral(".json");
    // One screen at the origin with the full pixel size at 96 dpi. The scale comes from
    // QT_SCALE_FACTOR, so scale2 is 1440x900 pixels laid out as 720x450 device-independent pixels.
    const QJsonObject one{{"name", screen.tag}, {"x", 0}, {"y", 0}, {"width", screen.pixels.width()},
                          {"height", screen.pixels.height()}, {"logicalDpi", 96}, {"logicalBaseDpi", 96}};
    QFile out(file);
    // When the file can't be opened nothing is reported, and the environment returned still names
    // that file.
    if (out.open(QIODevice::WriteOnly))
        out.write(QJsonDocument(QJsonObject{{"screens", QJsonArray{one}}}).toJson());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + file);
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(screen.scale));
    return env;
}

QStringList WindowTour::windows()
{
    return {QStringLiteral("main"),    QStringLiteral("editor"),     QStringLiteral("settings"),
            QStringLiteral("usage-log"), QStringLiteral("history"),  QStringLiteral("statistics"),
            QStringLiteral("result"),  QStringLiteral("sign-in"),    QStringLiteral("update-notice")};
}

QStringList WindowTour::keyboardWindows()
{
    return {QStringLiteral("sign-in"),  QStringLiteral("sign-up"),  QStringLiteral("main"),
            QStringLiteral("editor"),   QStringLiteral("model-list"), QStringLiteral("model-sheet"), QStringLiteral("result"),
            QStringLiteral("result-error"), QStringLiteral("history"),  QStringLiteral("history-custom"), QStringLiteral("detail"),
            QStringLiteral("statistics"),
            QStringLiteral("settings"), QStringLiteral("settings-profile"), QStringLiteral("usage-log")};
}

WindowTour::WindowTour() = default;

WindowTour::~WindowTour()
{
    forget();
}

void WindowTour::forget()
{
    // The shown window is closed first. Then the result window, the main window and the
    // environment are destroyed in that order, the same order openMain uses, so windows go before
    // the world they were built on.
    closeCurrent();
    m_result.reset();
    m_window.reset();
    m_world.reset();
}

void WindowTour::closeCurrent()
{
    // The main window is only hidden from this path, never closed, because the next sheet is
    // opened from it. Any other window is closed.
    if (m_current && m_current != m_window.get())
        m_current->close();
    // m_current is a QPointer, so it is already null when its window has been deleted.
    m_current = nullptr;
    // Lets the close deliver its events before the deferred deletions are flushed.
    spin(20);
    // A closed sheet goes now, not on some later turn: the next one opened from the same place
    // must not be its child.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QWidget *WindowTour::openMain(bool signedIn)
{
    // Reuses the main window only when it exists and was built for the same signed-in state.
    // Switching between signed-in and signed-out windows rebuilds everything.
    if (m_window && m_signedIn == signedIn && m_world)
        return m_window.get();
    // One environment at a time: the old one goes with its windows before the new one comes.
    m_result.reset();
    m_window.reset();
    m_world.reset();
    m_world = std::make_unique<TestEnvironment>();
    AppServices &services = m_world->services();
    m_signedIn = signedIn;
    if (signedIn) {
        // Every window is seen with the user's list of shortcuts.
        const QString user = signInWithDefaultShortcuts(*m_world).userId;
        const QDateTime now = m_world->env().now();
        auto &history = m_world->backend().module<StandInHistory>();
        // Twelve records ten minutes apart, from 10 to 120 minutes ago. i % 5 == 3 makes records 3
        // and 8 errors and the rest successes, so history and statistics show both kinds.
        for (int i = 0; i < 12; ++i) {
            history.add(user, {{"shortcutName", "Fix grammar"}, {"inputText", "their going to the meeting tomorow"},
                               {"outputText", "They're going to the meeting tomorrow."}, {"creditsCharged", 0.12},
                               {"status", i % 5 == 3 ? "error" : "success"},
                               {"createdAt", IsoDate::formatWithMilliseconds(now.addSecs(-600 * (i + 1)))}});
        }
    }
    m_window = std::make_unique<VantrelWindow>();
    m_manager = new WindowManager(m_world->env().intervals.windowBoundsCheckDelay, m_window.get());
    auto *root = new RootView(services.account().authContext(), services.core().versionManager(), VantrelApp::applicationPlaces(services));
    m_window->setContent(root);
    m_manager->setWindow(m_window.get());
    m_window->show();
    // Setting the scene, not a measure of speed: the instrumented build on a busy machine has
    // taken more than 5 s for this first read.
    if (signedIn && !waitUntil([&] {
            return !services.content().shortcuts()->shortcuts().isEmpty() && !services.content().shortcuts()->isLoading();
        }, 30000))
        return nullptr;
    spin(80);
    return m_window.get();
}

QWidget *WindowTour::open(const QString &name)
{
    closeCurrent();
    // Sign-in, sign-up and the update notice are reached signed out. Every other window needs the
    // signed-in main window with its seeded history.
    const bool signedIn = name != QLatin1String("sign-in") && name != QLatin1String("sign-up") && name != QLatin1String("update-notice");
    if (!openMain(signedIn))
        return nullptr;
    AppServices &services = m_world->services();
    // content is null when the root shows something other than a ContentView, such as the
    // signed-out view. The signed-in branches below then return null.
    auto *root = static_cast<RootView *>(m_window->centralWidget());
    auto *content = root ? qobject_cast<ContentView *>(root->currentView()) : nullptr;

    if (name == QLatin1String("main") || name == QLatin1String("sign-in")) {
        m_current = m_window.get();
    } else if (name == QLatin1String("sign-up")) {
        auto *auth = m_window->findChild<EmailPasswordAuthView *>();
        if (!auth)
            return nullptr;
        // The form may still be in sign-up mode from an earlier open on the same main window. The
        // mode button is clicked only when it isn't, because a second click would switch back.
        if (!auth->isSignUp())
            auth->modeSwitchButton()->click();
        m_current = m_window.get();
    } else if (name == QLatin1String("update-notice")) {
        auto &routes = m_world->backend().module<StandInCoreRoutes>();
        routes.versionStatus = 426;
        routes.versionBody = QJsonObject{{"status", "upgrade_required"}, {"minimum_version", "2.4.0"},
                                         {"latest_version", "2.6.1"}, {"update_url", "https://vantrel.app/download"},
                                         {"message", "This version of Vantrel is no longer supported. Install the latest "
                                                     "version to keep using your shortcuts."}};
        await(services.core().versionManager()->performVersionCheck());
        if (root && root->updateNotice())
            m_current = m_window.get();
    } else if (!content) {
        return nullptr;
    } else if (name == QLatin1String("editor")) {
        content->addShortcut();
        m_current = content->editor();
    } else if (name == QLatin1String("model-list")) {
        content->addShortcut();
        AddShortcutView *editor = content->editor();
        if (!editor)
            return nullptr;
        // The header is clicked only once the selector has rows, so the list that opens is not
        // empty.
        if (!waitUntil([&] { return !editor->modelSelector()->rows().isEmpty(); }))
            return nullptr;
        editor->modelSelector()->clickHeader();
        m_current = editor;
    } else if (name == QLatin1String("model-sheet")) {
        content->addShortcut();
        if (!content->editor())
            return nullptr;
        spin(80);
        content->editor()->modelSelector()->showSheet();
        m_current = content->editor()->modelSelector()->sheet();
    } else if (name == QLatin1String("settings") || name == QLatin1String("settings-profile")) {
        content->openSettings();
        m_current = content->settingsSheet();
        if (auto *settings = qobject_cast<ModernSettingsView *>(m_current.data()); settings && name == QLatin1String("settings-profile")) {
            settings->setSelectedTab(0);
            // The credits card adds its buttons once the wallet has loaded: a walk that starts
            // before would meet a different set of controls on its way back.
            if (!waitUntil([&] { return settings->profileTab() && !settings->profileTab()->isLoading(); }))
                return nullptr;
        }
    } else if (name == QLatin1String("usage-log")) {
        // Shows the first shortcut's logs; value(0) gives a default-constructed shortcut when the
        // list is empty.
        content->showLogs(services.content().shortcuts()->shortcuts().value(0));
        m_current = content->logsSheet();
    } else if (name == QLatin1String("history") || name == QLatin1String("history-custom") || name == QLatin1String("statistics")
               || name == QLatin1String("detail")) {
        content->openPromptHistoryWindow();
        PromptHistoryWindowController *controller = content->historyController();
        if (!controller)
            return nullptr;
        m_current = controller->window();
        // Waits until the history has loaded, so the list, the statistics and the detail all see
        // the seeded records.
        if (!waitUntil([&] { return !services.content().history()->isLoading(); }))
            return nullptr;
        if (name == QLatin1String("history-custom")) {
            // The custom range's own row of date fields, as choosing "Custom" in the date menu shows it.
            PromptHistoryFilterBar *bar = controller->view()->filterBar();
            PromptHistoryFilterState state = bar->state();
            state.dateRange = DateRangePreset::Custom;
            bar->setState(state);
        } else if (name == QLatin1String("statistics")) {
            spin(80);
            // From here m_current is the statistics view, not the history window, and the next
            // closeCurrent closes that view.
            m_current = controller->view()->openStatistics();
        } else if (name == QLatin1String("detail")) {
            spin(80);
            const auto &records = services.content().history()->records();
            if (records.isEmpty())
                return nullptr;
            // Opens the first record. detail is read once before the wait, so a null detail view
            // makes the wait fail and open return null.
            controller->view()->showDetail(records.front().id);
            PromptHistoryDetailView *detail = controller->view()->detailView();
            if (!waitUntil([&] { return detail && detail->isContentReady(); }))
                return nullptr;
        }
    } else if (name == QLatin1String("result") || name == QLatin1String("result-error")) {
        // The controller lives in m_result rather than under the main window. openMain and forget
        // reset it before the main window goes.
        m_result = std::make_unique<AIResultWindowController>(AIResultWindowServices::from(services), QStringLiteral("Fix grammar"),
                                                              QString(), QStringLiteral("gemini-2.5-flash"), kRequest);
        m_result->show();
        spin(30);
        // "result" passes a corrected sentence with true, and "result-error" passes a network
        // error text with false.
        if (name == QLatin1String("result"))
            m_result->content()->showFirstAnswer(
                QStringLiteral("They're going to the meeting tomorrow, and they want the slides ready by noon."), true);
        else
            m_result->content()->showFirstAnswer(
                QStringLiteral("Network error: The backend could not be reached. Please check your connection and try again."),
                false);
        m_current = m_result->window();
    }
    // A last pause so the chosen window lays out and paints before it is returned. When no branch
    // set m_current, as with an unknown name, null is returned.
    spin(150);
    return m_current;
}

} // namespace vantrel::testing
