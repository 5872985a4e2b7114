#include "AccountTesting.h"

#include "core/NetworkMonitor.h"

#include "StandInAccounts.h"
#include "StandInShortcuts.h"

#include "account/AuthContext.h"
#include "account/FirebaseAuthManager.h"
#include "account/KeychainManager.h"
#include "shortcuts/ShortcutsClientV2.h"

#include <stdexcept>

namespace vantrel::testing {

namespace {

// Lets the connectivity monitor report its first path before anyone is signed in: its
// "network restored" would otherwise start a restoration in the middle of the test.
void settleNetworkMonitor(TestEnvironment &world)
{
    auto *monitor = world.core().networkMonitor();
    monitor->start();
    if (!waitUntil([monitor] { return monitor->isConnected(); }))
        throw std::runtime_error("signInTestUser: the network monitor never saw the network");
}

} // namespace

FirebaseUser signInTestUser(TestEnvironment &world, const QString &email, const QString &password)
{
    auto &accounts = world.backend().module<StandInAccounts>();
    if (!accounts.hasAccount(email))
        accounts.createAccount(email, password);
    settleNetworkMonitor(world);
    auto *manager = world.account().auth();
    await(manager->signIn(email, password));
    const auto user = manager->currentUser();
    if (!user)
        throw std::runtime_error("signInTestUser: sign-in adopted no user");
    return *user;
}

FirebaseUser signInWithoutShortcuts(TestEnvironment &world, const QString &email)
{
    // The shortcuts client seeds the defaults when a user signs in: it must follow sign-ins by then.
    ShortcutsClientV2 *client = world.content().shortcutsClient();
    client->start();
    // Until the seeding has ended, its defaults may still be written, and the list reloaded after
    // it still be asked for.
    bool ended = false;
    const QMetaObject::Connection seeding =
        QObject::connect(client, &ShortcutsClientV2::defaultShortcutsSeedingEnded, client, [&ended] { ended = true; });
    FirebaseUser user = signInTestUser(world, email);
    const bool seeded = waitUntil([&] { return ended; });
    QObject::disconnect(seeding);
    if (!seeded)
        throw std::runtime_error("signInWithoutShortcuts: the sign-in's seeding never ended");
    auto &shortcuts = world.backend().module<StandInShortcuts>();
    shortcuts.clear(user.userId);
    shortcuts.setEmail(user.userId, email);
    return user;
}

FirebaseUser signInWithDefaultShortcuts(TestEnvironment &world, const QString &email)
{
    auto &accounts = world.backend().module<StandInAccounts>();
    const QString userId = accounts.hasAccount(email) ? accounts.account(email)->userId : accounts.createAccount(email, kTestPassword);
    world.backend().module<StandInShortcuts>().seedDefaults(userId);
    return signInTestUser(world, email);
}

FirebaseUser adoptStoredSession(TestEnvironment &world, const FirebaseUser &record)
{
    settleNetworkMonitor(world);
    await(world.account().keychain()->storeSession(record));
    const QString validate = QStringLiteral("/v2/auth/validate");
    world.backend().overrideRoute("GET", validate, {200, QByteArray(R"({"valid":true})")});
    auto *manager = world.account().auth();
    const bool restored = await(manager->restoreSession());
    world.backend().clearOverride("GET", validate);
    const auto user = manager->currentUser();
    if (!restored || !user)
        throw std::runtime_error("adoptStoredSession: the restoration adopted no session");
    return *user;
}

void AuthStateWriter::signedIn(TestEnvironment &world, const QString &email)
{
    world.account().authContext()->setAuthenticated(email, AuthContext::AuthProvider::Firebase);
}

void AuthStateWriter::signedOut(TestEnvironment &world)
{
    world.account().authContext()->setSignedOut();
}

} // namespace vantrel::testing
