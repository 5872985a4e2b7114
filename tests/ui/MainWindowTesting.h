#pragma once

#include "AccountTesting.h"
#include "StandInBilling.h"
#include "StandInShortcuts.h"
#include "TestEnvironment.h"

#include "account/AccountServices.h"
#include "app/AppServices.h"
#include "app/HotkeyManager.h"
#include "core/CoreServices.h"
#include "shortcuts/ActionCounters.h"
#include "shortcuts/CloudShortcutStoreV2.h"
#include "ui/main/ContentView.h"
#include "ui/main/MainWindowServices.h"
#include "ui/main/ShortcutRowDelegate.h"
#include "ui/main/ShortcutListView.h"
#include "ui/main/ShortcutTable.h"
#include "ui/main/ShortcutTableModel.h"
#include "ui/shell/RootView.h"
#include "ui/shell/VantrelApp.h"
#include "ui/shell/VantrelWindow.h"

#include <QElapsedTimer>
#include <QListView>
#include <QPointer>
#include <QTest>

#include <memory>

namespace vantrel::testing {

// A signed-in account with the main window's services over the stand-in backend; the test
// adds the shortcuts it needs and opens the window.
class MainWindowFixture
{
public:
    MainWindowFixture()
    {
        services = MainWindowServices::from(world.services());
        // Seeding creates nothing: a second seeding (a restoration under a slow start) would
        // otherwise bring the default shortcuts back in the middle of a test.
        world.backend().overrideRoute("POST", QStringLiteral("/v2/shortcuts/seed-defaults"),
                                      {.status = 200, .body = QByteArray(R"({"success":true,"message":"Default shortcuts seeded","result":{"created":0,"skipped":0,"errors":0}})")});
        user = signInWithoutShortcuts(world).userId;
        QObject::connect(services.hotkeys, &HotkeyManager::registrationRequested, &observer, [this] { ++updates; });
    }

    void add(const QString &name, const QString &keys, const QString &model = QStringLiteral("gemini-2.5-flash"),
             const QString &action = QStringLiteral("popup"))
    {
        world.backend().module<StandInShortcuts>().add(user, name, keys, QStringLiteral("Fix this: %1").arg(name), model, action);
    }
    QStringList backendNames() const
    {
        QStringList out;
        for (const QJsonObject &s : const_cast<TestEnvironment &>(world).backend().module<StandInShortcuts>().shortcutsOf(user))
            out.append(s.value(QStringLiteral("name")).toString());
        return out;
    }

    // Where the view is shown: a window of its own, or the application's main window as the
    // application builds it (the view deep inside it, made by the window's root view).
    enum class Host { OwnWindow, MainWindow };

    // Shows the window and waits for its first list; nothing when it never shows the rows expected.
    [[nodiscard]] ContentView *open(int expectedRows, Host host = Host::OwnWindow)
    {
        if (host == Host::OwnWindow) {
            auto own = std::make_unique<ContentView>(services);
            view = own.get();
            window = std::move(own);
        } else {
            auto main = std::make_unique<VantrelWindow>();
            auto *root = new RootView(world.services().account().authContext(), world.services().core().versionManager(),
                                      VantrelApp::applicationPlaces(world.services()));
            main->setContent(root);
            view = qobject_cast<ContentView *>(root->currentView());
            window = std::move(main);
            if (!view) {
                qWarning("the main window shows no shortcut list");
                return nullptr;
            }
        }
        window->resize(1200, 820);
        window->show();
        const auto shown = [&] { return !store()->isLoading() && rows() == expectedRows; };
        // The shortcuts were added behind the application's back: the sign-in's own load shows
        // them only when it reads after the additions. On a slow machine it read before them,
        // and the application would learn of them at its next sync: read once more now.
        if (!waitUntil(shown, 2000)) {
            if (!waitUntil([&] { return !store()->isLoading(); }, 30000)) {
                qWarning("the window's first list never finished loading");
                return nullptr;
            }
            if (rows() != expectedRows)
                await(store()->refreshShortcuts());
        }
        if (!waitUntil(shown, 30000)) {
            qWarning("the window did not show %d rows (it shows %d)", expectedRows, rows());
            return nullptr;
        }
        return view;
    }
    CloudShortcutStoreV2 *store() const { return services.store; }
    ActionCounters *counters() const { return services.counters; }
    QListView *list() const { return view->table()->view(); }
    ShortcutTableModel *model() const { return view->table()->model(); }
    int rows() const { return view ? model()->rowCount() : 0; }
    QStringList shownNames() const
    {
        QStringList out;
        for (int row = 0; row < rows(); ++row)
            out.append(model()->shortcutAt(row).name);
        return out;
    }
    // Waits until nothing more happens: no reload under way, and no request reaching the backend
    // for a while. False when it goes on for longer than the patience.
    [[nodiscard]] bool settle(int patienceMs = 30000)
    {
        QElapsedTimer clock;
        clock.start();
        qsizetype seen = -1;
        for (int quiet = 0; quiet < 6;) {
            QTest::qWait(50);
            const qsizetype now = world.backend().requests().size();
            quiet = (now == seen && !store()->isLoading()) ? quiet + 1 : 0;
            seen = now;
            if (clock.hasExpired(patienceMs))
                return false;
        }
        return true;
    }
    void clickRowButton(int row, ShortcutRowDelegate::Button button) const
    {
        const QRect item = list()->visualRect(model()->index(row, 0));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, view->table()->delegate()->buttonRect(item, button).center());
    }

    TestEnvironment world;
    MainWindowServices services;
    QString user;
    // The window shown, and the view in it (the same widget when the view is a window of its own).
    std::unique_ptr<QWidget> window;
    QPointer<ContentView> view;
    QObject observer;
    int updates = 0;
};

} // namespace vantrel::testing
