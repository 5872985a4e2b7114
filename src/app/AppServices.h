#pragma once

#include <QObject>

#include <memory>

namespace vantrel {

class Environment;
class CoreServices;
class AccountServices;
class ContentServices;
class ExecutionServices;
class DesktopServices;

// The composition root: the layers' builders, each made from the one below it and the
// environment's values, on first use (a test builds only the layers it reaches), and all of them
// by start(), which sets them going in one order. The builders own the services; windows and
// controllers receive them from here as constructor arguments.
class AppServices : public QObject
{
    Q_OBJECT
public:
    explicit AppServices(Environment &env, QObject *parent = nullptr);
    ~AppServices() override;

    // Makes every layer, then starts timers, monitors and the restoration of the stored
    // session; once.
    void start();
    bool isStarted() const { return m_started; }

    Environment &environment() const { return m_env; }

    // The layers, each made (with those below it) when first asked for.
    CoreServices &core();
    AccountServices &account();
    ContentServices &content();
    ExecutionServices &execution();
    DesktopServices &desktop();

private:
    Environment &m_env;
    bool m_started = false;
    // Made bottom-up, destroyed top-down.
    std::unique_ptr<CoreServices> m_core;
    std::unique_ptr<AccountServices> m_account;
    std::unique_ptr<ContentServices> m_content;
    std::unique_ptr<ExecutionServices> m_execution;
    std::unique_ptr<DesktopServices> m_desktop;
};

} // namespace vantrel
