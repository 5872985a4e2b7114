#include "AccountWindowShots.h"

#include "AccountTesting.h"
#include "StandInAccounts.h"
#include "StandInBilling.h"
#include "StandInCoreRoutes.h"
#include "TestEnvironment.h"

#include "account/AccountServices.h"
#include "account/FirebaseAuthManager.h"
#include "account/KeychainManager.h"
#include "account/SessionSupervisor.h"
#include "app/AppServices.h"
#include "core/CoreServices.h"
#include "core/Environment.h"
#include "core/IsoDate.h"
#include "platform/fake/FakeSystemEvents.h"
#include "shortcuts/CloudShortcutStoreV2.h"
#include "shortcuts/ContentServices.h"
#include "ui/account/GracePeriodBanner.h"
#include "ui/account/ModernGeneralTabView.h"
#include "ui/account/ModernProfileTabView.h"
#include "ui/account/ModernSettingsView.h"
#include "ui/account/OfflineBanner.h"
#include "ui/account/UsageEventsView.h"
#include "core/VersionManager.h"
#include "ui/account/CredentialField.h"
#include "ui/account/EmailPasswordAuthView.h"
#include "ui/account/UpdateRequiredModal.h"
#include "ui/account/CapsuleButton.h"
#include "ui/design/PrimaryButton.h"
#include "ui/shell/RootView.h"

#include <QEventLoop>
#include <QLocale>
#include <QVBoxLayout>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

// A nested event loop keeps timers, layouts and paints running for the given time. A plain sleep
// would freeze the widgets being pictured.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class Shooter
{
public:
    Shooter(const QString &dir, const QString &theme) : m_dir(dir), m_theme(theme) {}

    // The 60 ms spin lets pending layout and paint work finish before grab(). With dir "out",
    // state "signin" and theme "dark" the file is "out/account-signin-dark.png".
    bool shoot(QWidget *widget, const QString &state)
    {
        spin(60);
        const QString file = QStringLiteral("%1/account-%2-%3.png").arg(m_dir, state, m_theme);
        if (!widget->grab().save(file)) {
            std::fprintf(stderr, "ui-gallery: cannot write %s\n", qPrintable(file));
            m_failed = true;
            return false;
        }
        ++m_written;
        return true;
    }
    bool fail(const char *why)
    {
        std::fprintf(stderr, "ui-gallery: %s\n", why);
        m_failed = true;
        return false;
    }
    // A single failure makes the result -1, even when other pictures were written.
    int result() const { return m_failed ? -1 : m_written; }

private:
    QString m_dir;
    QString m_theme;
    int m_written = 0;
    bool m_failed = false;
};

bool signInShots(Shooter &shots)
{
    TestEnvironment world;
    AppServices &services = world.services();
    const Environment &env = world.env();
    VersionManager *gate = services.core().versionManager();
    // RootView gets three factories: a bare placeholder, the email/password view and the update
    // modal. RootView picks which one to show from the auth context and the version gate.
    RootView root(services.account().authContext(), gate,
                  {[](QWidget *parent) { return new QWidget(parent); },
                   [&](QWidget *parent) {
                       return new EmailPasswordAuthView({services.account().auth(), env.endpoints.loginPage, env.intervals.sloganRotation},
                                                        parent);
                   },
                   [&](QWidget *parent) {
                       return new UpdateRequiredModal({gate, [] {}, env.intervals.quitAfterUpdateOpened}, parent);
                   }});
    // The account must exist before the wrong-password submit below, so the refusal comes from a
    // bad password rather than an unknown email.
    world.backend().module<StandInAccounts>().createAccount(kTestEmail, kTestPassword);
    root.resize(900, 860);
    root.show();
    // The signed-out start is expected to show the email/password view, which every later step
    // drives through this pointer.
    auto *view = qobject_cast<EmailPasswordAuthView *>(root.currentView());
    if (!shots.shoot(&root, QStringLiteral("signin")))
        return false;

    // A rejected sign-in: the manager's text under the form.
    view->emailField()->edit()->setText(kTestEmail);
    view->passwordField()->edit()->setText(QStringLiteral("wrong-password"));
    view->submitButton()->click();
    // waitUntil polls until the view shows some error text from the rejected attempt.
    if (!waitUntil([&] { return !view->shownError().isEmpty(); }))
        return shots.fail("the rejected sign-in showed no error");
    if (!shots.shoot(&root, QStringLiteral("signin-error")))
        return false;

    // The sign-up values leave visible problems in the form, such as an email with no domain
    // suffix and a confirmation that differs from the password.
    view->modeSwitchButton()->click();
    view->nameField()->edit()->setText(QStringLiteral("Nora Quist"));
    view->emailField()->edit()->setText(QStringLiteral("nora@example"));
    view->passwordField()->edit()->setText(QStringLiteral("Brand1"));
    view->confirmField()->edit()->setText(QStringLiteral("Brand"));
    // The taller window gives room to the sign-up form's extra fields.
    root.resize(900, 1120);
    if (!shots.shoot(&root, QStringLiteral("signup")))
        return false;
    // A form one rule short, its submit reached by Tab: unavailable, and showing the focus.
    view->emailField()->edit()->setText(QStringLiteral("nora@example.com"));
    view->passwordField()->edit()->setText(QStringLiteral("walkwalk"));
    view->confirmField()->edit()->setText(QStringLiteral("walkwalk"));
    // Focus only takes effect in the active window, so the scene waits for activation before
    // giving the submit button tab focus. The focus ring in the picture depends on that.
    root.activateWindow();
    if (!waitUntil([&] { return root.isActiveWindow(); }))
        return shots.fail("the sign-up window did not become active");
    view->submitButton()->setFocus(Qt::TabFocusReason);
    spin(60);
    if (!shots.shoot(&root, QStringLiteral("signup-unavailable")))
        return false;
    // Pressed all the same: the focus goes to the password, and why is written under it.
    QTest::keyClick(view->submitButton(), Qt::Key_Space);
    spin(60);
    if (!shots.shoot(&root, QStringLiteral("signup-refused")))
        return false;

    root.resize(900, 760);
    view->backToSignInButton()->click();
    auto &routes = world.backend().module<StandInCoreRoutes>();
    // A 426 status with an upgrade body makes the version check report that an update is required.
    // Awaiting the check lets RootView switch to the update modal before the picture.
    routes.versionStatus = 426;
    routes.versionBody = QJsonObject{{"status", "upgrade_required"},
                                     {"minimum_version", "2.4.0"},
                                     {"latest_version", "2.6.1"},
                                     {"update_url", "https://vantrel.app/download"},
                                     {"message", "This version of Vantrel is no longer supported. Install the latest version to keep using your shortcuts."}};
    await(gate->performVersionCheck());
    return shots.shoot(&root, QStringLiteral("update-required"));
}

// The sign-in view after the backend stopped accepting the stored session: it says why.
bool expiredSessionShot(Shooter &shots)
{
    TestEnvironment world;
    AppServices &services = world.services();
    const Environment &env = world.env();
    // The user signs in, then the backend revokes that user's tokens. Becoming active makes the
    // session supervisor check the stored session again, which fills signInReason.
    const FirebaseUser user = signInWithoutShortcuts(world);
    world.backend().revokeTokensOf(user.userId);
    world.systemEvents()->simulateBecameActive();
    if (!waitUntil([&] { return !services.account().session()->signInReason().isEmpty(); }))
        return shots.fail("the revoked session left no reason to sign in again");
    // This view also gets the keychain and the session, unlike the one in signInShots, so it can
    // show the reason for signing in again.
    EmailPasswordAuthView view({services.account().auth(), env.endpoints.loginPage, env.intervals.sloganRotation,
                                services.account().keychain(), services.account().session()});
    view.resize(900, 860);
    view.show();
    return shots.shoot(&view, QStringLiteral("signin-expired"));
}

// Builds one debit event from its index. For i = 2 the id is "evt_8197", tokens_used is 180 + 194
// = 374, and created_at is 3600 seconds before at. Only i = 3 is marked refunded, and i = 5 has no
// model key.
QJsonObject usageEvent(int i, const QString &shortcutId, const QDateTime &at)
{
    static const char *models[] = {"gemini-2.5-flash", "gemini-2.5-pro", "gemini-2.5-flash-lite"};
    QJsonObject e{{"id", QStringLiteral("evt_%1").arg(8123 + i * 37)}, {"event_type", "debit"}, {"shortcut_id", shortcutId},
                  {"tokens_used", 180 + (i * 97) % 900}, {"cost", 1.0}, {"status", i == 3 ? "refunded" : "debited"},
                  {"created_at", IsoDate::formatWithMilliseconds(at.addSecs(-i * 1800))}};
    if (i != 5)
        e.insert("model", models[i % 3]);
    return e;
}

bool settingsShots(Shooter &shots)
{
    TestEnvironment world;
    AppServices &services = world.services();
    // The store follows sign-ins from the start, as the application starts it.
    services.content().start();
    const QString user = signInWithDefaultShortcuts(world).userId;
    auto &billing = world.backend().module<StandInBilling>();
    // These wallet amounts and analytics counters are what the General and Profile tabs show once
    // loaded.
    billing.wallet(user).monthly = 1850;
    billing.wallet(user).yearly = 12000;
    billing.wallet(user).permanent = 250;
    billing.analytics(user).shortcutsExecutedToday = 14;
    billing.analytics(user).totalShortcutsExecuted = 1287;
    if (!waitUntil([&] { return !services.content().shortcuts()->shortcuts().isEmpty(); }))
        return shots.fail("the settings' user has no shortcuts");

    QWidget owner;
    owner.resize(1000, 800);
    owner.show();
    // A fixed US English locale makes numbers and dates look the same on every machine. The guard
    // restores the system locale on every return path, including the early failures.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restoreLocale = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
    {
        // The braces end the sheet's life before the usage logs are built on the same owner.
        ModernSettingsView sheet(SettingsServices::from(services), &owner);
        sheet.resize(760, 640);
        sheet.show();
        if (!waitUntil([&] { return sheet.generalTab() && !sheet.generalTab()->isLoadingStats(); }))
            return shots.fail("the General tab's counters never arrived");
        if (!shots.shoot(&sheet, QStringLiteral("settings-general")))
            return false;
        sheet.resize(760, 900);
        sheet.setSelectedTab(0);
        if (!waitUntil([&] { return sheet.profileTab() && !sheet.profileTab()->isLoading(); }))
            return shots.fail("the Profile tab never finished loading");
        if (!shots.shoot(&sheet, QStringLiteral("settings-profile")))
            return false;
        // From here the wallet route answers 503. Switching tabs away and back makes the Profile
        // tab load again, and this time the load fails.
        world.backend().overrideRoute("GET", QStringLiteral("/v3/wallet"), {.status = 503});
        sheet.setSelectedTab(1);
        sheet.setSelectedTab(0);
        sheet.resize(760, 760);
        if (!waitUntil([&] { return sheet.profileTab() && !sheet.profileTab()->isLoading(); }))
            return shots.fail("the Profile tab never finished loading its failing wallet");
        if (!shots.shoot(&sheet, QStringLiteral("settings-billing-error")))
            return false;
        // The overrides are cleared so the usage-log scenes below reach the normal routes.
        world.backend().clearOverrides();
    }

    Shortcut shortcut;
    shortcut.id = QStringLiteral("fix-grammar");
    shortcut.name = QStringLiteral("Fix grammar");
    // Seven events are appended for the shortcut "fix-grammar", one for each index 0 to 6.
    QList<QJsonObject> &events = billing.events(user);
    for (int i = 0; i < 7; ++i)
        events.append(usageEvent(i, shortcut.id, world.env().now()));
    {
        UsageEventsView log(services.content().usageEvents(), shortcut, &owner);
        log.resize(900, 760);
        log.show();
        if (!waitUntil([&] { return log.state() != UsageEventsView::State::Loading; }))
            return shots.fail("the usage log never finished loading");
        if (!shots.shoot(&log, QStringLiteral("usage-log")))
            return false;
        // The usage-events route answers 500 and the log reloads, so the view ends in its Error
        // state.
        world.backend().overrideRoute("GET", QStringLiteral("/v2/billing/usage-events"), {.status = 500});
        log.reload();
        if (!waitUntil([&] { return log.state() == UsageEventsView::State::Error; }))
            return shots.fail("the usage log's failed reload showed no error");
        if (!shots.shoot(&log, QStringLiteral("usage-log-error")))
            return false;
        world.backend().clearOverrides();
    }
    {
        // No events were stored for "translate", so this log finishes loading with nothing to
        // list.
        Shortcut unused;
        unused.id = QStringLiteral("translate");
        unused.name = QStringLiteral("Translate to German");
        UsageEventsView log(services.content().usageEvents(), unused, &owner);
        log.resize(900, 600);
        log.show();
        if (!waitUntil([&] { return log.state() != UsageEventsView::State::Loading; }))
            return shots.fail("the empty usage log never finished loading");
        if (!shots.shoot(&log, QStringLiteral("usage-log-empty")))
            return false;
    }

    // The banners as the main window holds them, above its content.
    VersionManager *gate = services.core().versionManager();
    // The 10 px height is only a start. adjustSize() later fits the height to the banners, and the
    // resize that follows puts the width back to 820.
    QWidget host;
    host.resize(820, 10);
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(new GracePeriodBanner(gate, &host));
    layout->addWidget(new OfflineBanner(gate, world.env().endpoints.downloadPage, &host));
    host.show();
    auto &routes = world.backend().module<StandInCoreRoutes>();
    // An "ok" status with a grace_period_end 30 days ahead is the answer the grace-period banner
    // reacts to.
    routes.versionBody = QJsonObject{{"status", "ok"}, {"minimum_version", "1.0.0"}, {"update_url", "https://vantrel.app/download"},
                                     {"message", "Vantrel 2.6 is available. This version stops working on March 1."},
                                     {"grace_period_end", world.env().now().addDays(30).toUTC().toString(Qt::ISODate)}};
    await(gate->performVersionCheck());
    host.adjustSize();
    host.resize(820, host.height());
    if (!shots.shoot(&host, QStringLiteral("banner-grace-period")))
        return false;
    // A 503 from the version check is the case the offline banner shows. The override stays in
    // place until the environment is destroyed at return.
    world.backend().overrideRoute("GET", QStringLiteral("/v1/version/check"), {.status = 503});
    await(gate->performVersionCheck());
    host.adjustSize();
    host.resize(820, host.height());
    return shots.shoot(&host, QStringLiteral("banner-offline"));
}

} // namespace

int writeAccountWindowShots(const QString &dir, const QString &theme)
{
    Shooter shots(dir, theme);
    // The settings scene runs only when both sign-in scenes succeeded. Its own result is not
    // checked here because any failure is already recorded in shots.
    if (signInShots(shots) && expiredSessionShot(shots))
        settingsShots(shots);
    return shots.result();
}
