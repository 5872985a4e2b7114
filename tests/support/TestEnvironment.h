#pragma once

#include "StandInBackend.h"
#include "WaitUntil.h"

#include "account/AccountServices.h"
#include "account/FirebaseUser.h"
#include "app/AppServices.h"
#include "app/DesktopServices.h"
#include "core/CoreServices.h"
#include "core/Environment.h"
#include "execution/ExecutionServices.h"
#include "shortcuts/ContentServices.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>


namespace vantrel::platform {
class FakeAccessibility;
class FakeScreenReaderPresence;
class FakeAccessibleSelection;
class FakeFocusReturn;
class FakeFloatingPanels;
class FakeHotKeyCenter;
class FakeKeyPoster;
class FakeKeyTap;
class FakePasteboard;
class FakePathMonitor;
class FakeSystemEvents;
class FakeWindowFocus;
class MemorySecretStore;
}

namespace vantrel::testing {

// Which desktop a test runs against: fakes for every layer, or (the tst_x11_* programs) the real
// X11 input layers, with the desktop's own clipboard deadlines. Keyring, network path and sleep
// events stay fakes either way.
enum class Desktop { Fakes, X11 };

// One test's world: a fresh environment (temporary settings, short intervals, fake desktop
// layers) pointed at a started stand-in backend, and the application's own composition over it.
// A test reaches the layers it needs (account(), content(), ...); each is made, with the layers
// below it, on first use, exactly as the application makes it, and not started. The services
// die with the world.
class TestEnvironment
{
public:
    explicit TestEnvironment(bool startBackend = true, Desktop desktop = Desktop::Fakes);
    ~TestEnvironment();

    Environment &env() { return *m_env; }
    StandInBackend &backend() { return *m_backend; }
    platform::FakePathMonitor *pathMonitor() const { return m_pathMonitor; }
    platform::MemorySecretStore *secretStore() const { return m_secretStore; }
    platform::FakeSystemEvents *systemEvents() const { return m_systemEvents; }
    // The fake input layers; null when the test runs against the real desktop.
    platform::FakeHotKeyCenter *hotKeys() const { return m_hotKeys; }
    platform::FakeKeyTap *keyTap() const { return m_keyTap; }
    platform::FakeKeyPoster *keyPoster() const { return m_keyPoster; }
    platform::FakePasteboard *pasteboard() const { return m_pasteboard; }
    platform::FakePasteboard *primarySelection() const { return m_primarySelection; }
    platform::FakeWindowFocus *windowFocus() const { return m_windowFocus; }
    platform::FakeAccessibility *accessibility() const { return m_accessibility; }
    platform::FakeFocusReturn *focusReturn() const { return m_focusReturn; }
    platform::FakeFloatingPanels *floatingPanels() const { return m_floatingPanels; }
    platform::FakeScreenReaderPresence *screenReader() const { return m_screenReader; }
    platform::FakeAccessibleSelection *accessibleSelection() const { return m_accessibleSelection; }
    QString dataDir() const { return m_dir.path(); }

    // The application's composition root over this environment, made on first use and not
    // started: a test calls start() when it wants the start-up order.
    AppServices &services();
    CoreServices &core() { return services().core(); }
    AccountServices &account() { return services().account(); }
    ContentServices &content() { return services().content(); }
    ExecutionServices &execution() { return services().execution(); }
    DesktopServices &desktop() { return services().desktop(); }

    // Signs the address in through the session manager, as the sign-in view would; the account
    // is made in the stand-in first when it has none. Returns the adopted session.
    FirebaseUser signInAs(const QString &email);

    // Timers shrink to milliseconds so tests do not wait.
    static Intervals shortIntervals();

private:
    std::unique_ptr<Environment> m_ownedEnv;
    QTemporaryDir m_dir;
    std::unique_ptr<StandInBackend> m_backend;
    Environment *m_env = nullptr;
    std::unique_ptr<AppServices> m_services;
    platform::FakePathMonitor *m_pathMonitor = nullptr;
    platform::MemorySecretStore *m_secretStore = nullptr;
    platform::FakeSystemEvents *m_systemEvents = nullptr;
    platform::FakeHotKeyCenter *m_hotKeys = nullptr;
    platform::FakeKeyTap *m_keyTap = nullptr;
    platform::FakeKeyPoster *m_keyPoster = nullptr;
    platform::FakePasteboard *m_pasteboard = nullptr;
    platform::FakePasteboard *m_primarySelection = nullptr;
    platform::FakeWindowFocus *m_windowFocus = nullptr;
    platform::FakeAccessibility *m_accessibility = nullptr;
    platform::FakeFocusReturn *m_focusReturn = nullptr;
    platform::FakeFloatingPanels *m_floatingPanels = nullptr;
    platform::FakeScreenReaderPresence *m_screenReader = nullptr;
    platform::FakeAccessibleSelection *m_accessibleSelection = nullptr;
};

// Thrown by await() when the task outlives its deadline.
class AwaitTimedOut : public std::runtime_error
{
public:
    AwaitTimedOut() : std::runtime_error("testing::await: the task did not finish before its deadline") {}
};

// Runs a task to completion on the event loop and returns its value; an exception thrown by
// the task is rethrown here (QCoro::waitFor would wait forever on one). A task still running at
// the deadline throws AwaitTimedOut; when it ends later, it finds nobody waiting.
template<typename T>
T await(QCoro::Task<T> &&task, std::chrono::milliseconds deadline = std::chrono::seconds(30))
{
    struct State {
        QEventLoop *loop = nullptr;
        bool done = false;
        std::exception_ptr error;
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    };
    auto state = std::make_shared<State>();
    QEventLoop loop;
    state->loop = &loop;
    auto runner = [](QCoro::Task<T> inner, std::shared_ptr<State> s) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await inner;
                s->result.emplace(true);
            } else {
                s->result.emplace(co_await inner);
            }
        } catch (...) {
            s->error = std::current_exception();
        }
        s->done = true;
        if (s->loop)
            s->loop->quit();
    };
    auto running = runner(std::move(task), state);
    if (!state->done) {
        QTimer::singleShot(deadline, &loop, &QEventLoop::quit);
        loop.exec();
    }
    state->loop = nullptr;
    if (!state->done)
        throw AwaitTimedOut();
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->result);
}

} // namespace vantrel::testing
