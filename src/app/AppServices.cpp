#include "app/AppServices.h"

#include "account/AccountServices.h"
#include "app/DesktopServices.h"
#include "core/CoreServices.h"
#include "core/Environment.h"
#include "execution/ExecutionServices.h"
#include "shortcuts/ContentServices.h"

namespace vantrel {

namespace {
// A layer is made from the one below it the first time it is asked for.
template<typename Layer, typename Below>
Layer &madeOnce(std::unique_ptr<Layer> &layer, Below &below)
{
    if (!layer)
        layer = std::make_unique<Layer>(below);
    return *layer;
}
} // namespace

AppServices::AppServices(Environment &env, QObject *parent)
    : QObject(parent)
    , m_env(env)
{
}

AppServices::~AppServices()
{
    // The upper layers hold on to the lower ones: they go first.
    m_desktop.reset();
    m_execution.reset();
    m_content.reset();
    m_account.reset();
    m_core.reset();
}

CoreServices &AppServices::core() { return madeOnce(m_core, m_env); }
AccountServices &AppServices::account() { return madeOnce(m_account, core()); }
ContentServices &AppServices::content() { return madeOnce(m_content, account()); }
ExecutionServices &AppServices::execution() { return madeOnce(m_execution, content()); }
DesktopServices &AppServices::desktop() { return madeOnce(m_desktop, m_env); }

void AppServices::start()
{
    if (m_started)
        return;
    m_started = true;
    CoreServices &coreLayer = core();
    AccountServices &accountLayer = account();
    ContentServices &contentLayer = content();
    ExecutionServices &executionLayer = execution();
    desktop();
    // Connectivity first: the restoration and the version check ask it.
    coreLayer.startMonitoring();
    // The session: periodic checks, and the stored session restored shortly after start-up.
    accountLayer.start();
    // The shortcut list follows the session from its current state on.
    contentLayer.start();
    executionLayer.start();
    // The version gate: at once, then every interval.
    coreLayer.startVersionChecks();
}

} // namespace vantrel
