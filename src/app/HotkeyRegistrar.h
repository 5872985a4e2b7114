#pragma once

#include "shortcuts/Shortcut.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace vantrel {

class AuthContext;
class CloudShortcutStoreV2;
class HotkeyManager;

// Keeps the system-wide hot keys and key sequences in step with the signed-in user's
// shortcuts: at launch, periodically while signed in, on every activation, when the
// shortcut list changes and shortly after the sign-in state changes. Signing out, or signing
// in as someone else, gives every grab of the previous state back at once.
class HotkeyRegistrar : public QObject
{
    Q_OBJECT
public:
    // What a pressed shortcut runs; it receives the record as it was at registration.
    using Trigger = std::function<void(const Shortcut &)>;

    struct Timing {
        std::chrono::milliseconds period{30000};          // re-registration while signed in
        std::chrono::milliseconds afterAuthChange{500};   // lets the store follow the new session first
    };

    HotkeyRegistrar(HotkeyManager *hotkeys, CloudShortcutStoreV2 *store, AuthContext *auth, Timing timing,
                    QObject *parent = nullptr);
    ~HotkeyRegistrar() override;

    void setTrigger(Trigger trigger) { m_trigger = std::move(trigger); }

    // Observes the notifications and the activation, starts the periodic timer and registers.
    void setup();
    // Reloads the list (quietly: nothing is shown that did not change) and registers every
    // shortcut anew, unless the last pass registered the same records for the same account
    // without a refusal; the last of overlapping calls wins.
    void registerGlobalHotkeys();
    void unregisterAll();

    void shortcutsUpdated();
    void authenticationChanged();
    void appBecameActive();

    // The account the current grabs belong to; none when nothing is registered.
    std::optional<QString> registeredAccount() const { return m_registeredFor; }

Q_SIGNALS:
    // After each registration pass, and after a pass was given up (signed out, superseded).
    void registrationSettled();

private:
    QCoro::Task<void> registerPass(quint64 pass, std::optional<QString> account);
    bool isCurrent(quint64 pass, const std::optional<QString> &account) const;

    QPointer<HotkeyManager> m_hotkeys;
    QPointer<CloudShortcutStoreV2> m_store;
    QPointer<AuthContext> m_auth;
    Timing m_timing;
    Trigger m_trigger;
    QTimer m_periodic;
    QTimer m_afterAuthChange;
    quint64 m_pass = 0;                   // moves on every registration and every unregistering
    // One pass at a time: a pass asked for while another waits for the list runs after it, so
    // triggers that come faster than the backend answers still end in a registration.
    bool m_passRunning = false;
    bool m_passWanted = false;
    std::optional<QString> m_registeredFor;
    QList<Shortcut> m_registeredList;     // what the current grabs were made from
    bool m_allRegistered = false;         // none of them was refused
};

} // namespace vantrel
