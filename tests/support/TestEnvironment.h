#pragma once

#include "StandInBackend.h"

#include "core/Environment.h"

#include <QEventLoop>
#include <QTemporaryDir>

#include <QCoroTask>

#include <functional>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace vantrel {
class AppServices;
}

namespace vantrel::platform {
class FakeAccessibility;
class FakeHotKeyCenter;
class FakeKeyPoster;
class FakeKeyTap;
class FakePasteboard;
class FakePathMonitor;
class FakeSystemEvents;
class MemorySecretStore;
}

namespace vantrel::testing {

// Which desktop a test runs against: fakes for every layer, or (the tst_x11_* programs) the real
// X11 input layers. Keyring, network path and sleep events stay fakes either way.
enum class Desktop { Fakes, X11 };

// One test's world: a fresh environment (temporary settings, short intervals, fake desktop
// layers) pointed at a started stand-in backend. Services made through shared() during the
// test die with it.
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
    platform::FakeAccessibility *accessibility() const { return m_accessibility; }
    QString dataDir() const { return m_dir.path(); }

    // The application's composition root over this environment, made on first use and not
    // started: a test calls start() when it wants the start-up order. Call it before any
    // shared(), so every service comes from the root.
    AppServices &services();

    // Timers shrink to milliseconds so tests do not wait.
    static Intervals shortIntervals();

private:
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
    platform::FakeAccessibility *m_accessibility = nullptr;
};

// Waits on the event loop until the predicate holds or the time is up.
bool waitUntil(const std::function<bool()> &predicate, int timeoutMs = 5000);

// Runs a task to completion on the event loop and returns its value; an exception thrown by
// the task is rethrown here (QCoro::waitFor would wait forever on one).
template<typename T>
T await(QCoro::Task<T> &&task)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    auto runner = [&](QCoro::Task<T> inner) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await inner;
                result.emplace(true);
            } else {
                result.emplace(co_await inner);
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner(std::move(task));
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace vantrel::testing
