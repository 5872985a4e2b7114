#include "AccountWindowShots.h"

#include "AccountTesting.h"
#include "StandInAccounts.h"
#include "StandInCoreRoutes.h"
#include "TestEnvironment.h"

#include "account/FirebaseAuthManager.h"
#include "app/AppServices.h"
#include "core/Environment.h"
#include "core/VersionManager.h"
#include "ui/account/CredentialField.h"
#include "ui/account/EmailPasswordAuthView.h"
#include "ui/account/UpdateRequiredModal.h"
#include "ui/account/CapsuleButton.h"
#include "ui/design/PrimaryButton.h"
#include "ui/shell/RootView.h"

#include <QEventLoop>
#include <QScopeGuard>
#include <QTimer>

#include <cstdio>
#include <functional>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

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
    VersionManager *gate = services.versionManager();
    RootView root(services.authContext(), gate,
                  {[](QWidget *parent) { return new QWidget(parent); },
                   [&](QWidget *parent) {
                       return new EmailPasswordAuthView({services.auth(), env.endpoints.loginPage, env.intervals.sloganRotation},
                                                        parent);
                   },
                   [&](QWidget *parent) {
                       return new UpdateRequiredModal({gate, [] {}, env.intervals.quitAfterUpdateOpened}, parent);
                   }});
    world.backend().module<StandInAccounts>().createAccount(kTestEmail, kTestPassword);
    root.resize(900, 860);
    root.show();
    auto *view = qobject_cast<EmailPasswordAuthView *>(root.currentView());
    if (!shots.shoot(&root, QStringLiteral("signin")))
        return false;

    // A rejected sign-in: the manager's text under the form.
    view->emailField()->edit()->setText(kTestEmail);
    view->passwordField()->edit()->setText(QStringLiteral("wrong-password"));
    view->submitButton()->click();
    waitUntil([&] { return !view->shownError().isEmpty(); });
    if (!shots.shoot(&root, QStringLiteral("signin-error")))
        return false;

    view->modeSwitchButton()->click();
    view->nameField()->edit()->setText(QStringLiteral("Nora Quist"));
    view->emailField()->edit()->setText(QStringLiteral("nora@example"));
    view->passwordField()->edit()->setText(QStringLiteral("Brand1"));
    view->confirmField()->edit()->setText(QStringLiteral("Brand"));
    root.resize(900, 1120);
    if (!shots.shoot(&root, QStringLiteral("signup")))
        return false;

    root.resize(900, 760);
    view->backToSignInButton()->click();
    auto &routes = world.backend().module<StandInCoreRoutes>();
    routes.versionStatus = 426;
    routes.versionBody = QJsonObject{{"status", "upgrade_required"},
                                     {"minimum_version", "2.4.0"},
                                     {"latest_version", "2.6.1"},
                                     {"update_url", "https://vantrel.app/download"},
                                     {"message", "This version of Vantrel is no longer supported. Install the latest version to keep using your shortcuts."}};
    await(gate->performVersionCheck());
    return shots.shoot(&root, QStringLiteral("update-required"));
}

} // namespace

int writeAccountWindowShots(const QString &dir, const QString &theme)
{
    // The scenes install environments of their own; the gallery's components then get a plain
    // one back.
    const auto restore = qScopeGuard([] {
        if (!Environment::hasCurrent())
            Environment::install(std::make_unique<Environment>());
    });
    Shooter shots(dir, theme);
    signInShots(shots);
    return shots.result();
}
