#include "AccountTesting.h"
#include "StandInAccounts.h"
#include "StandInBilling.h"
#include "TestEnvironment.h"

#include "account/AccountServices.h"
#include "account/AuthContext.h"
#include "account/SessionSupervisor.h"
#include "account/FirebaseAuthManager.h"
#include "app/AppServices.h"
#include "core/Launch.h"
#include "history/PromptHistoryManager.h"
#include "platform/fake/MemorySecretStore.h"
#include "shortcuts/ActionCounters.h"
#include "shortcuts/CloudShortcutStoreV2.h"
#include "shortcuts/ContentServices.h"
#include "ui/account/CreditPoolIndicator.h"
#include "ui/account/ModernAccountCard.h"
#include "ui/account/ModernActionsCard.h"
#include "ui/account/ModernCreditsCard.h"
#include "ui/account/ModernGeneralTabView.h"
#include "ui/account/ModernProfileTabView.h"
#include "ui/account/ModernSettingsHeader.h"
#include "ui/account/ModernSettingsView.h"
#include "ui/account/ModernTabNavigation.h"
#include "ui/account/PlanStatusRow.h"
#include "ui/account/SettingsFormat.h"
#include "ui/account/TabButton.h"
#include "ui/design/CompactButton.h"
#include "ui/design/StatusPill.h"

#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace vantrel;
using namespace vantrel::testing;

// Registers RouteOverride with Qt's metatype system so it can serve as a QTest data column in
// failedAccountDeletionKeepsTheUser_data.
Q_DECLARE_METATYPE(vantrel::testing::RouteOverride)

namespace {

// total_credits is monthly plus the fixed 12500 permanent pool: monthly 250 gives 12750, which the
// account card shows as "12,750". The yearly pool is always 0.
QJsonObject walletBody(qint64 monthly, const QJsonArray &plans = {})
{
    return {{"monthly_pool", monthly}, {"yearly_pool", 0}, {"permanent_pool", 12500}, {"total_credits", monthly + 12500},
            {"eligibility_this_month", true}, {"active_plans", plans},
            {"subscription_options", QJsonObject{{"monthly", 9.99}, {"yearly", 99}}},
            {"buy_more_options", QJsonObject{{"credits", 500}, {"price_usd", 4.99}}}};
}

// Test fixture. Declaration order matters: world is built before services binds to it, and owner,
// declared last, is destroyed first, taking the sheets parented to it before the world goes.
struct Settings {
    TestEnvironment world;
    AppServices &services = world.services();
    QString userId;
    // Stands in for the main window: each sheet is created as its child and sized against it.
    QWidget owner;

    explicit Settings(bool signIn = true)
    {
        // US English makes numbers group with commas and dates read like "Jan 5, 2026". The
        // destructor restores the C locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // As the program does at launch: the store follows sign-ins from here on.
        services.content().shortcuts()->start();
        if (signIn) {
            // The store follows sign-ins once started, as the application starts it.
            services.content().start();
            // userId stays empty when signIn is false, and the destructor uses that to skip
            // waiting for the store.
            userId = signInWithoutShortcuts(world).userId;
            // The list reloaded after the seeding may still be on its way, and would replace a
            // list a test stages: a read asked for now lands last (an older answer is dropped).
            await(services.content().shortcuts()->refreshShortcuts());
            // The store loads the new user's list and counters after a sign-in: that lands
            // first, or it would replace the list a test stages.
            if (!waitUntil([this] { return storeSettled(); }))
                throw std::runtime_error("Settings: the store never loaded the signed-in user's list and counters");
        }
        owner.resize(900, 800);
        owner.show();
    }
    // Waits for the store's sign-in answers and ignores a timeout, since no test result depends on
    // it here.
    ~Settings()
    {
        // The store reads its counters after a sign-in; its answer lands before the world goes.
        if (!userId.isEmpty() && !waitUntil([this] { return storeSettled(); })) {
            // Best effort: the test is over, and an answer still on its way goes with the world.
        }
        // Delivers events still queued before the members are torn down.
        QCoreApplication::processEvents();
        QLocale::setDefault(QLocale::c());
    }

    // True once the backend has seen at least one GET of the usage analytics route and the
    // shortcut store is no longer loading.
    bool storeSettled()
    {
        // Kept once seen: a test may clear the backend's record of requests afterwards.
        countersAsked = countersAsked || world.backend().countOf("GET", QStringLiteral("/v3/analytics/usage")) >= 1;
        return countersAsked && !services.content().shortcuts()->isLoading();
    }
    // Latch for storeSettled: once set it stays true, even if a test later clears the backend's
    // request log.
    bool countersAsked = false;

    // A sheet as the main window opens it.
    ModernSettingsView *open()
    {
        // SettingsServices::from builds the sheet's service bundle from the application services.
        auto *sheet = new ModernSettingsView(SettingsServices::from(services), &owner);
        // close() then deletes the sheet, which is why tests watch a QPointer to learn when it has
        // gone.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->show();
        // The General tab's counters are on their way: let them land before anything else, so
        // no answer is still awaited when the test's world goes.
        QPointer<ModernSettingsView> guard(sheet);
        // The guard ends the wait if the sheet was deleted meanwhile, instead of touching a
        // dangling pointer. A timeout throws, because this helper runs outside QVERIFY.
        if (!waitUntil([guard] { return !guard || (guard->generalTab() && !guard->generalTab()->isLoadingStats()); }))
            throw std::runtime_error("Settings::open: the General tab's counters never arrived");
        return sheet;
    }
    // Switches the sheet to its Profile tab by clicking the tab button, then waits until that tab
    // has finished loading. A timeout throws.
    ModernProfileTabView *openProfile(ModernSettingsView *sheet)
    {
        sheet->tabBar()->profileButton()->click();
        ModernProfileTabView *tab = sheet->profileTab();
        if (!waitUntil([tab] { return !tab->isLoading(); }))
            throw std::runtime_error("Settings::openProfile: the Profile tab never finished loading");
        return tab;
    }
    // Applies a route override to GET /v3/wallet. The tests use the override's status, body,
    // delayMs and times fields.
    void overrideWallet(RouteOverride how) { world.backend().overrideRoute("GET", QStringLiteral("/v3/wallet"), how); }
};

} // namespace

// QTest runs each private slot as a test. A slot with a _data suffix supplies the rows for the
// slot of the same name.
class SettingsSheetTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void creditCountsTakeTheirPluralForm_data();
    void creditCountsTakeTheirPluralForm();
    void opensOnGeneralAndRebuildsTabs();
    void generalTabCounters_data();
    void generalTabCounters();
    void profileShowsWalletPlansAndSignsOut();
    void walletFailureOffersRetry();
    void newestWalletLoadWins();
    void eitherSourceMaySaySignedIn();
    void planRows_data();
    void planRows();
    void accountDeletionSignsOutThroughTheSessionManager();
    void failedAccountDeletionKeepsTheUser_data();
    void failedAccountDeletionKeepsTheUser();
};

// Checks the sheet's defaults, and that switching tabs destroys the old tab view and builds a
// fresh one.
void SettingsSheetTest::opensOnGeneralAndRebuildsTabs()
{
    Settings s;
    // The list the store asked for at the sign-in lands first: arriving later, it would replace
    // the one set here.
    QVERIFY(waitUntil([&] { return s.services.content().shortcuts()->lastSyncTime().has_value() && !s.services.content().shortcuts()->isLoading(); }));
    // Two default shortcuts, so "Total Shortcuts:" should read 2.
    s.services.content().shortcuts()->setShortcuts({Shortcut(), Shortcut()});
    ModernSettingsView *sheet = s.open();
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    QCOMPARE(sheet->minimumSize(), QSize(700, 600));
    // Index 1 is the General tab, as the button states checked below confirm.
    QCOMPARE(sheet->selectedTab(), 1);
    QVERIFY(sheet->tabBar()->generalButton()->isSelected());
    QVERIFY(!sheet->tabBar()->profileButton()->isSelected());
    QVERIFY(sheet->generalTab() && !sheet->profileTab());
    QCOMPARE(sheet->generalTab()->rowValue(QStringLiteral("Total Shortcuts:")), QStringLiteral("2"));
    QCOMPARE(sheet->generalTab()->rowValue(QStringLiteral("Platform:")), QStringLiteral("Linux"));
    QCOMPARE(sheet->generalTab()->rowValue(QStringLiteral("Version:")), s.world.env().applicationVersion);
    QVERIFY(waitUntil([&] { return !sheet->generalTab()->isLoadingStats(); }));

    // The count is read when the sheet opens; a change while it is open waits for the next one.
    s.services.content().shortcuts()->setShortcuts({Shortcut(), Shortcut(), Shortcut()});
    // Watches the first General tab so the test can see it destroyed once Profile is shown and
    // General is rebuilt.
    QPointer<ModernGeneralTabView> first = sheet->generalTab();
    sheet->tabBar()->profileButton()->click();
    QVERIFY(sheet->profileTab() && !sheet->generalTab());
    sheet->tabBar()->generalButton()->click();
    QVERIFY(waitUntil([&] { return !first; })); // the old tab went with its state
    // Still "2" even though the store now holds three, because the count is read when the sheet
    // opens.
    QCOMPARE(sheet->generalTab()->rowValue(QStringLiteral("Total Shortcuts:")), QStringLiteral("2"));
    QVERIFY(sheet->generalTab()->isLoadingStats()); // the new one loads afresh
    QVERIFY(waitUntil([&] { return !sheet->generalTab()->isLoadingStats(); }));

    QPointer<ModernSettingsView> guard(sheet);
    // The Done button closes the sheet. With WA_DeleteOnClose it is then deleted and guard becomes
    // null.
    QTest::mouseClick(sheet->header()->doneButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !guard; }));
    ModernSettingsView *again = s.open();
    QCOMPARE(again->selectedTab(), 1);
    // A newly opened sheet reads the three shortcuts staged above.
    QCOMPARE(again->generalTab()->rowValue(QStringLiteral("Total Shortcuts:")), QStringLiteral("3"));
    again->close();
}

void SettingsSheetTest::generalTabCounters_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<int>("analyticsStatus");
    QTest::addColumn<QString>("today");
    QTest::addColumn<QString>("total");
    // The stand-in counts 0 and 0 for the user; the store holds 3 and 40.
    QTest::newRow("backend figures win, even zero") << true << 200 << "0" << "0";
    // A 500 from the usage analytics route makes the tab fall back to the store's counts, 3 and
    // 40.
    QTest::newRow("analytics fail: the store's counts") << true << 500 << "3" << "40";
    // Without a sign-in the expected figures are also the store's, even though the route itself
    // answers 200.
    QTest::newRow("nobody signed in: the store's counts") << false << 200 << "3" << "40";
}

void SettingsSheetTest::generalTabCounters()
{
    QFETCH(bool, signedIn);
    QFETCH(int, analyticsStatus);
    QFETCH(QString, today);
    QFETCH(QString, total);
    Settings s(signedIn);
    // The store's counters are set before the sheet opens, so the fallback rows have 3 and 40 to
    // show.
    s.services.content().actionCounters()->setActionsToday(3);
    s.services.content().actionCounters()->setTotalActions(40);
    if (analyticsStatus != 200)
        s.world.backend().overrideRoute("GET", QStringLiteral("/v3/analytics/usage"), {.status = analyticsStatus});
    ModernSettingsView *sheet = s.open();
    ModernGeneralTabView *tab = sheet->generalTab();
    QVERIFY(waitUntil([tab] { return !tab->isLoadingStats(); }));
    QCOMPARE(tab->rowValue(QStringLiteral("Shortcuts Executed Today:")), today);
    QCOMPARE(tab->rowValue(QStringLiteral("Total Shortcuts Executed:")), total);
    sheet->close();
}

void SettingsSheetTest::profileShowsWalletPlansAndSignsOut()
{
    Settings s;
    // Wallet with a monthly pool of 250 and one active monthly_ad_hoc plan. The account card's
    // total is 250 + 12,500 = 12,750.
    s.overrideWallet({.body = QJsonDocument(walletBody(250, {QJsonObject{{"type", "monthly_ad_hoc"},
                                                                          {"status", "active"},
                                                                          {"term_end", "2026-01-05T10:00:00.000Z"},
                                                                          {"subscription_pool", 1200}}}))
                                   .toJson()});
    ModernSettingsView *sheet = s.open();
    ModernProfileTabView *tab = s.openProfile(sheet);
    QVERIFY(tab->isAuthenticated());
    QCOMPARE(tab->userEmail(), std::optional<QString>(kTestEmail));
    QCOMPARE(tab->accountCard()->shownTexts(), (QStringList{QStringLiteral("Email"), kTestEmail, QStringLiteral("Total Credits"),
                                                            QStringLiteral("12,750")}));
    ModernCreditsCard *credits = tab->creditsCard();
    QCOMPARE(credits->shown(), ModernCreditsCard::Shown::Wallet);
    // Pool amounts in the order monthly, yearly, permanent.
    QCOMPARE(credits->poolAmounts(), (QStringList{QStringLiteral("250"), QStringLiteral("0"), QStringLiteral("12,500")}));
    QCOMPARE(credits->planRows().size(), 1);
    QCOMPARE(credits->planRows().first()->expiry(), QStringLiteral("Expires: Jan 5, 2026"));
    QVERIFY(tab->actionsCard()->isVisible());

    QSignalSpy signedOut(tab, &ModernProfileTabView::signedOut);
    // Signing out must clear both the authentication context and the auth manager, empty the
    // shortcut store, and hide the credits and actions cards.
    QTest::mouseClick(tab->actionsCard()->signOutButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return signedOut.count() == 1; }));
    QVERIFY(!s.services.account().authContext()->isAuthenticated());
    QVERIFY(!s.services.account().auth()->isAuthenticated());
    QVERIFY(s.services.content().shortcuts()->shortcuts().isEmpty());
    QVERIFY(!tab->isAuthenticated() && !tab->userEmail() && !tab->walletStatus());
    QCOMPARE(tab->accountCard()->shownTexts(), QStringList{QStringLiteral("Not signed in")});
    QVERIFY(!tab->creditsCard()->isVisible() && !tab->actionsCard()->isVisible());
    sheet->close();
}

void SettingsSheetTest::walletFailureOffersRetry()
{
    Settings s;
    // times = 1: only the first wallet request answers 503.
    s.overrideWallet({.status = 503, .times = 1});
    ModernSettingsView *sheet = s.open();
    ModernProfileTabView *tab = s.openProfile(sheet);
    ModernCreditsCard *credits = tab->creditsCard();
    QCOMPARE(credits->shown(), ModernCreditsCard::Shown::BillingError);
    QVERIFY(!tab->walletStatus());
    QCOMPARE(tab->accountCard()->shownTexts().size(), 2); // no "Total Credits" without a wallet

    // The 200 ms delay keeps the retry in flight long enough to check the retrying state and the
    // disabled button right after the click.
    s.overrideWallet({.delayMs = 200, .times = 1});
    QTest::mouseClick(credits->retryButton(), Qt::LeftButton);
    QVERIFY(credits->isRetrying());
    QVERIFY(!credits->retryButton()->isEnabled());
    QVERIFY(waitUntil([&] { return credits->shown() == ModernCreditsCard::Shown::Wallet; }));
    QVERIFY(waitUntil([&] { return !credits->isRetrying(); }));

    // A reload that fails after a success keeps the wallet it had.
    s.overrideWallet({.status = 500, .times = 1});
    // Awaited so the failed reload has fully landed before the wallet is checked.
    await(tab->loadWalletStatus());
    QVERIFY(tab->walletStatus());
    QCOMPARE(credits->shown(), ModernCreditsCard::Shown::Wallet);
    sheet->close();
}

// Two wallet loads overlap. The older one, delayed 400 ms, answers monthly 1 after the newer one
// has answered 2, and the tab must keep 2.
void SettingsSheetTest::newestWalletLoadWins()
{
    Settings s;
    ModernSettingsView *sheet = s.open();
    ModernProfileTabView *tab = s.openProfile(sheet);
    // The older load answers last, with other figures.
    s.world.backend().clearRequests();
    s.overrideWallet({.body = QJsonDocument(walletBody(1)).toJson(), .delayMs = 400, .times = 1});
    auto older = tab->loadWalletStatus();
    // Waits until the older request has reached the backend before the override is replaced, so
    // that request gets the delayed body of 1.
    QVERIFY(s.world.backend().waitForRequest("GET", QStringLiteral("/v3/wallet")).has_value());
    s.overrideWallet({.body = QJsonDocument(walletBody(2)).toJson(), .times = 1});
    await(tab->loadWalletStatus());
    QCOMPARE(tab->walletStatus()->monthly_pool, 2);
    // The stale answer arrives. The figure stays 2 and the tab no longer reports loading.
    await(std::move(older));
    QCOMPARE(tab->walletStatus()->monthly_pool, 2);
    QVERIFY(!tab->isLoading());
    sheet->close();
}

void SettingsSheetTest::eitherSourceMaySaySignedIn()
{
    // The session manager says signed in, the authentication state does not. (One world at a
    // time: a second environment replaces the first one's services.)
    {
        Settings s;
        // Marks the authentication state signed out while the session record remains.
        AuthStateWriter::signedOut(s.world);
        ModernSettingsView *sheet = s.open();
        ModernProfileTabView *tab = s.openProfile(sheet);
        QVERIFY(tab->isAuthenticated());
        QCOMPARE(tab->userEmail(), std::optional<QString>(kTestEmail)); // from the session record
        sheet->close();
    }

    // Nobody at all: only the account card, saying so.
    Settings nobody(false);
    ModernSettingsView *empty = nobody.open();
    ModernProfileTabView *none = nobody.openProfile(empty);
    QVERIFY(!none->isAuthenticated());
    QCOMPARE(none->accountCard()->shownTexts(), QStringList{QStringLiteral("Not signed in")});
    QVERIFY(!none->creditsCard()->isVisible());
    // With nobody signed in, no wallet request is made at all.
    QCOMPARE(nobody.world.backend().countOf("GET", QStringLiteral("/v3/wallet")), 0);
    empty->close();
}

// Name comes from type, and the pill text from status with its first letter capitalized. The pill
// is Active only for an exact lowercase "active". Expiry is shown as a formatted date when the
// term end parses, and as given otherwise.
void SettingsSheetTest::planRows_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("termEnd");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pill");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("expiry");
    QTest::newRow("monthly, active") << "monthly_ad_hoc" << "active" << "2026-01-05T10:00:00Z" << "Monthly Plan" << "Active" << true
                                     << "Expires: Jan 5, 2026";
    QTest::newRow("milliseconds are a date too") << "yearly" << "trialing" << "2026-01-05T10:00:00.000Z" << "Yearly Plan"
                                                 << "Trialing" << false << "Expires: Jan 5, 2026";
    // A capitalized "Active" still gives an inactive pill. An empty type is named "Yearly Plan". A
    // date without a time is shown unchanged.
    QTest::newRow("status compared exactly") << "" << "Active" << "2026-01-05" << "Yearly Plan" << "Active" << false
                                             << "Expires: 2026-01-05";
    // In these rows only "monthly_ad_hoc" gives "Monthly Plan": plain "monthly" falls to "Yearly
    // Plan". An empty term end leaves "Expires: " with its trailing space.
    QTest::newRow("no end date") << "monthly" << "past_due" << "" << "Yearly Plan" << "Past_due" << false << "Expires: ";
}

void SettingsSheetTest::planRows()
{
    QFETCH(QString, type);
    QFETCH(QString, status);
    QFETCH(QString, termEnd);
    QFETCH(QString, name);
    QFETCH(QString, pill);
    QFETCH(bool, active);
    QFETCH(QString, expiry);
    // This test builds a PlanStatusRow directly, without the fixture, so it sets and restores the
    // locale itself.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    billingv3::ActivePlan plan;
    plan.type = type;
    plan.status = status;
    plan.term_end = termEnd;
    PlanStatusRow row(plan);
    QCOMPARE(row.planName(), name);
    QCOMPARE(row.statusPill()->text(), pill);
    QCOMPARE(row.statusPill()->kind(), active ? StatusPill::Kind::Active : StatusPill::Kind::Inactive);
    QCOMPARE(row.expiry(), expiry);
    QLocale::setDefault(QLocale::c());
}

void SettingsSheetTest::accountDeletionSignsOutThroughTheSessionManager()
{
    Settings s;
    ModernSettingsView *sheet = s.open();
    QPointer<ModernSettingsView> guard(sheet);
    ModernProfileTabView *tab = s.openProfile(sheet);
    // Precondition: a session check is scheduled, so the later check that none remains shows the
    // deletion cleared it.
    QVERIFY(s.services.account().session()->isSessionCheckScheduled());
    QSignalSpy finished(tab, &ModernProfileTabView::accountDeletionFinished);
    // Launched without being awaited, so the test can find and answer the alert while the deletion
    // is still under way. finished is counted only after Ok is clicked.
    launch(tab->deleteAccount(), tab);
    QMessageBox *alert = nullptr;
    // The assignment inside the lambda keeps the found alert for the checks that follow.
    QVERIFY(waitUntil([&] { return (alert = tab->findChild<QMessageBox *>()) != nullptr; }));
    QCOMPARE(alert->text(), QStringLiteral("Your account has been successfully deleted. You will now be signed out."));
    QCOMPARE(s.world.backend().countOf("DELETE", QStringLiteral("/v2/user/account")), 1);
    alert->button(QMessageBox::Ok)->click();
    QVERIFY(waitUntil([&] { return !guard; })); // the sheet closes
    QCOMPARE(finished.count(), 1);
    // Signed out the session manager's way: no session, no timers, nothing kept.
    QVERIFY(!s.services.account().auth()->isAuthenticated());
    QVERIFY(!s.services.account().auth()->currentUser());
    QVERIFY(!s.services.account().session()->isSessionCheckScheduled());
    QVERIFY(!s.services.account().authContext()->isAuthenticated());
    // No secrets are left in the store after the session manager's sign-out.
    QCOMPARE(s.world.secretStore()->itemCount(), 0);
    QVERIFY(s.services.content().shortcuts()->shortcuts().isEmpty());
    QVERIFY(s.services.content().history()->records().isEmpty());
}

void SettingsSheetTest::failedAccountDeletionKeepsTheUser_data()
{
    QTest::addColumn<testing::RouteOverride>("how");
    QTest::addColumn<QString>("text");
    QTest::newRow("server error") << testing::RouteOverride{.status = 500}
                                  << "Failed to delete your account: Server error: 500. Please try again or contact support.";
    // The failure's own full stop is not doubled.
    QTest::newRow("connection lost") << testing::RouteOverride{.drop = true}
                                     << "Failed to delete your account: The network connection was lost. Please try again or contact support.";
}

void SettingsSheetTest::failedAccountDeletionKeepsTheUser()
{
    QFETCH(testing::RouteOverride, how);
    Settings s;
    s.world.backend().overrideRoute("DELETE", QStringLiteral("/v2/user/account"), how);
    ModernSettingsView *sheet = s.open();
    ModernProfileTabView *tab = s.openProfile(sheet);
    QSignalSpy finished(tab, &ModernProfileTabView::accountDeletionFinished);
    // Awaited to completion. The failure alert then remains findable as a child of the tab.
    await(tab->deleteAccount());
    QCOMPARE(finished.count(), 1);
    // The only emission carries false as its first argument.
    QCOMPARE(finished.first().first().toBool(), false);
    auto *alert = tab->findChild<QMessageBox *>();
    QVERIFY(alert);
    // QTEST compares the alert's text against the current row's "text" column.
    QTEST(alert->text(), "text");
    QVERIFY(!tab->isDeletingAccount());
    QVERIFY(s.services.account().auth()->isAuthenticated());
    QVERIFY(tab->isAuthenticated());
    sheet->close();
}

void SettingsSheetTest::creditCountsTakeTheirPluralForm_data()
{
    QTest::addColumn<qint64>("credits");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << qint64(0) << "0 credits";
    QTest::newRow("one") << qint64(1) << "1 credit";
    QTest::newRow("grouped") << qint64(12500) << "12,500 credits";
    // Five billion exceeds a 32-bit int, so this row shows creditCount takes a qint64 and still
    // groups and pluralizes it.
    QTest::newRow("beyond a plural rule's range") << qint64(5'000'000'000) << "5,000,000,000 credits";
}

void SettingsSheetTest::creditCountsTakeTheirPluralForm()
{
    QFETCH(qint64, credits);
    QFETCH(QString, text);
    // creditCount is static, so no row widget is needed.
    QCOMPARE(PlanStatusRow::creditCount(credits), text);
}

// QTEST_MAIN creates the application object and runs the slots. The moc include is needed because
// the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(SettingsSheetTest)
#include "tst_settings_sheet.moc"
