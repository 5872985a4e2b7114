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

namespace vantrel::platform {
class FakePathMonitor;
class FakeSystemEvents;
class MemorySecretStore;
}

namespace vantrel::testing {

// One test's world: a fresh environment (temporary settings, short intervals, fake desktop
// layers) pointed at a started stand-in backend. Services made through shared() during the
// test die with it.
class TestEnvironment
{
public:
    explicit TestEnvironment(bool startBackend = true);
    ~TestEnvironment();

    Environment &env() { return *m_env; }
    StandInBackend &backend() { return *m_backend; }
    platform::FakePathMonitor *pathMonitor() const { return m_pathMonitor; }
    platform::MemorySecretStore *secretStore() const { return m_secretStore; }
    platform::FakeSystemEvents *systemEvents() const { return m_systemEvents; }
    QString dataDir() const { return m_dir.path(); }

    // Timers shrink to milliseconds so tests do not wait.
    static Intervals shortIntervals();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<StandInBackend> m_backend;
    Environment *m_env = nullptr;
    platform::FakePathMonitor *m_pathMonitor = nullptr;
    platform::MemorySecretStore *m_secretStore = nullptr;
    platform::FakeSystemEvents *m_systemEvents = nullptr;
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
