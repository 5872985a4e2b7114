#include "app/HotkeyRegistrar.h"

#include "account/AuthContext.h"
#include "app/AppDelegate.h"
#include "app/HotkeyManager.h"
#include "core/Console.h"
#include "core/Launch.h"
#include "core/Log.h"
#include "shortcuts/CloudShortcutStoreV2.h"

#include <QGuiApplication>
#include <QScopeGuard>

#include <utility>

namespace vantrel {

HotkeyRegistrar::HotkeyRegistrar(HotkeyManager *hotkeys, CloudShortcutStoreV2 *store, AuthContext *auth,
                                 Timing timing, QObject *parent)
    : QObject(parent)
    , m_hotkeys(hotkeys)
    , m_store(store)
    , m_auth(auth)
    , m_timing(timing)
{
    m_periodic.setInterval(m_timing.period);
    connect(&m_periodic, &QTimer::timeout, this, [this] {
        if (m_auth && m_auth->isAuthenticated())
            registerGlobalHotkeys();
    });
    m_afterAuthChange.setSingleShot(true);
    m_afterAuthChange.setInterval(m_timing.afterAuthChange);
    connect(&m_afterAuthChange, &QTimer::timeout, this, &HotkeyRegistrar::registerGlobalHotkeys);
}

HotkeyRegistrar::~HotkeyRegistrar()
{
}

void HotkeyRegistrar::setup()
{
    Console::line(AppDelegate::consolePrefix + QStringLiteral("Setting up global hotkeys"));
    if (m_hotkeys)
        connect(m_hotkeys, &HotkeyManager::registrationRequested, this, &HotkeyRegistrar::shortcutsUpdated);
    if (m_auth)
        connect(m_auth, &AuthContext::authenticationChanged, this, &HotkeyRegistrar::authenticationChanged);
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                appBecameActive();
        });
    }
    registerGlobalHotkeys();
    m_periodic.start();
}

void HotkeyRegistrar::shortcutsUpdated()
{
    Console::line(AppDelegate::consolePrefix + QStringLiteral("Shortcuts updated, re-registering global hotkeys"));
    registerGlobalHotkeys();
}

void HotkeyRegistrar::authenticationChanged()
{
    Console::line(AppDelegate::consolePrefix + QStringLiteral("Authentication changed, re-registering global hotkeys"));
    // The grabs of a session that ended must not outlive it, not even for the short delay:
    // a press meanwhile would run another account's shortcut or reach a signed-out state.
    const std::optional<QString> account =
        m_auth && m_auth->isAuthenticated() ? m_auth->currentUserEmail() : std::nullopt;
    if (m_registeredFor && m_registeredFor != account)
        unregisterAll();
    m_afterAuthChange.start();
}

void HotkeyRegistrar::appBecameActive()
{
    Console::line(AppDelegate::consolePrefix + QStringLiteral("App became active, checking hotkey registration"));
    registerGlobalHotkeys();
}

void HotkeyRegistrar::registerGlobalHotkeys()
{
    if (!m_auth || !m_auth->isAuthenticated()) {
        qCInfo(Log::app(), "User not authenticated, skipping hotkey registration");
        unregisterAll();
        Q_EMIT registrationSettled();
        return;
    }
    if (m_passRunning) {
        m_passWanted = true;
        return;
    }
    m_passRunning = true;
    const quint64 pass = ++m_pass;
    launch(registerPass(pass, m_auth->currentUserEmail()), this);
}

void HotkeyRegistrar::unregisterAll()
{
    // A pass still waiting for the list must not register after this.
    ++m_pass;
    m_registeredFor.reset();
    m_registeredList.clear();
    if (m_hotkeys)
        m_hotkeys->unregisterAll();
}

bool HotkeyRegistrar::isCurrent(quint64 pass, const std::optional<QString> &account) const
{
    return pass == m_pass && m_auth && m_auth->isAuthenticated() && m_auth->currentUserEmail() == account;
}

QCoro::Task<void> HotkeyRegistrar::registerPass(quint64 pass, std::optional<QString> account)
{
    QPointer<HotkeyRegistrar> self = this;
    const auto next = qScopeGuard([self] {
        if (!self)
            return;
        self->m_passRunning = false;
        if (std::exchange(self->m_passWanted, false))
            self->registerGlobalHotkeys();
    });
    QPointer<CloudShortcutStoreV2> store = m_store;
    // Nobody watches this reload (it runs every period while signed in): what it does not
    // change stays as it is shown.
    if (store)
        co_await store->refreshShortcuts(CloudShortcutStoreV2::Reload::Quiet);
    if (!self)
        co_return;
    // Superseded by a later pass, or the session it was for has ended meanwhile.
    if (!store || !self->m_hotkeys || !self->isCurrent(pass, account)) {
        Q_EMIT self->registrationSettled();
        co_return;
    }

    // From here to the end nothing suspends: the list pass never interleaves with another.
    const QList<Shortcut> shortcuts = store->shortcuts();
    // The last pass registered these very records for this account, every one of them: giving
    // the keys back and taking them again would change nothing, at the cost of a round trip to
    // the display server for each key. A key refused last time is tried again on every pass.
    if (self->m_registeredFor == account && self->m_registeredList == shortcuts && self->m_allRegistered) {
        qCDebug(Log::app(), "Hotkeys unchanged, %lld kept", qint64(shortcuts.size()));
        Q_EMIT self->registrationSettled();
        co_return;
    }
    qCInfo(Log::app(), "Registering %lld global hotkeys", qint64(shortcuts.size()));
    HotkeyManager *hotkeys = self->m_hotkeys;
    // The keys this list still has stay grabbed while it is registered anew.
    hotkeys->beginChanges();
    hotkeys->unregisterAll();
    self->m_registeredFor = account;
    self->m_registeredList = shortcuts;
    self->m_allRegistered = true;
    for (const Shortcut &shortcut : shortcuts) {
        const HotkeyManager::ShortcutKeys keys{shortcut.id, shortcut.keyCode, shortcut.modifiers,
                                               shortcut.keySequence.value_or(QString())};
        const auto registration = hotkeys->registerShortcut(keys, [self, shortcut] {
            if (!self)
                return;
            qCInfo(Log::app(), "Global hotkey triggered: %s", qPrintable(Log::priv(shortcut.name)));
            if (self->m_trigger)
                self->m_trigger(shortcut);
        });
        if (registration == HotkeyManager::Registration::Failed) {
            self->m_allRegistered = false;
            qCCritical(Log::app(), "Failed to register hotkey for %s", qPrintable(Log::priv(shortcut.name)));
        }
    }
    hotkeys->endChanges();
    Q_EMIT self->registrationSettled();
}

} // namespace vantrel
