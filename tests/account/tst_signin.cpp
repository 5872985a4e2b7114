#include "AccountTesting.h"
#include "StandInAccounts.h"
#include "TestEnvironment.h"

#include "account/APIClient.h"
#include "account/AuthContext.h"
#include "account/CredentialRules.h"
#include "account/FirebaseAuthError.h"
#include "account/FirebaseAuthManager.h"
#include "history/PromptHistoryManager.h"
#include "shortcuts/ShortcutsClientV2.h"
#include "account/KeychainManager.h"
#include "app/AppServices.h"
#include "core/Console.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

// Runs the call and gives the manager's errorMessage afterwards (empty when it succeeded).
template<typename Call>
QString failureOf(TestEnvironment &world, Call call)
{
    try {
        // await drives the task to completion, so an Error thrown inside the flow surfaces here as
        // a C++ exception.
        await(call());
        return {};
    } catch (const Error &) {
        // A failure that set no message yields the placeholder, which differs from the success
        // result and from any expected text.
        return world.account().auth()->errorMessage().value_or(QStringLiteral("<none>"));
    }
}

} // namespace

// QtTest runs each slot that has a matching _data slot once per row added there, fetching the
// columns with QFETCH.
class SignInTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void emailRule_data();
    void emailRule();
    void passwordRules_data();
    void passwordRules();
    void signUpAdoptsStoresAndSeeds();
    void signUpRefusals_data();
    void signUpRefusals();
    void signInFailureTexts_data();
    void signInFailureTexts();
    void refusedSignInNeverAdoptsStoredUser();
    void refusalWithSuccessFalse_data();
    void refusalWithSuccessFalse();
    void switchingUserClearsPreviousSession();
    void passwordReset();
};

void SignInTest::emailRule_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "a.b+c@example.co" << true;
    QTest::newRow("upper case") << "A@EXAMPLE.COM" << true;
    QTest::newRow("space") << "a b@example.com" << false;
    QTest::newRow("leading space") << " a@example.com" << false;
    // A one-letter top-level domain is refused, as is one with a digit in it (next row).
    QTest::newRow("one-letter tld") << "a@example.c" << false;
    QTest::newRow("digit in tld") << "a@example.c0m" << false;
    QTest::newRow("non-ascii local part") << "jürgen@example.com" << false;
    QTest::newRow("no at") << "example.com" << false;
}

void SignInTest::emailRule()
{
    QFETCH(QString, email);
    QFETCH(bool, valid);
    const auto problem = CredentialRules::emailProblem(email);
    // An empty optional means accepted, so !problem is true exactly for the rows marked valid.
    QCOMPARE(!problem, valid);
    // Every refused address is reported with the one kind InvalidEmail.
    if (problem)
        QCOMPARE(*problem, FirebaseAuthError::Kind::InvalidEmail);
}

void SignInTest::passwordRules_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("kind"); // -1: accepted
    using K = FirebaseAuthError::Kind;
    // Seven characters, one short of the eight that "Abcdefg1" shows to be enough.
    QTest::newRow("seven") << "Abcdef1" << int(K::PasswordTooShort);
    // "Ab1" plus four e-with-combining-acute pairs is 3 + 8 = 11 UTF-16 code units but 7
    // graphemes; refusing it shows that length counts graphemes.
    QTest::newRow("seven graphemes, more code units") << "Ab1e\u0301e\u0301e\u0301e\u0301" << int(K::PasswordTooShort);
    // Only one rule is reported. "abcdefgh" also lacks a digit, yet the kind is MissingUppercase,
    // so uppercase is checked before digits. The next row shows the same for lowercase.
    QTest::newRow("lower only") << "abcdefgh" << int(K::PasswordMissingUppercase);
    QTest::newRow("upper only") << "ABCDEFGH" << int(K::PasswordMissingLowercase);
    QTest::newRow("no digit") << "Abcdefgh" << int(K::PasswordMissingDigit);
    QTest::newRow("all three") << "Abcdefg1" << -1;
    // É counts as uppercase and U+0663 as a digit, so the rules go by Unicode categories rather
    // than ASCII ranges.
    QTest::newRow("accented upper, arabic-indic digit") << "Ébcdefg\u0663" << -1;
}

void SignInTest::passwordRules()
{
    QFETCH(QString, password);
    QFETCH(int, kind);
    const auto problem = CredentialRules::passwordProblem(password);
    // Folding the optional kind to int lets -1 stand for "accepted" in the same column.
    QCOMPARE(problem ? int(*problem) : -1, kind);
}

void SignInTest::signUpAdoptsStoresAndSeeds()
{
    TestEnvironment world;
    world.content().shortcutsClient()->start(); // started, the content layer seeds on every sign-in
    auto *manager = world.account().auth();
    // The spy counts isLoadingChanged emissions, expected at 2 below: one on, one off.
    QSignalSpy loading(manager, &FirebaseAuthManager::isLoadingChanged);
    await(manager->signUp(QStringLiteral("new@example.com"), QStringLiteral("Secret123"), QStringLiteral("Nia")));
    const auto user = manager->currentUser();
    QVERIFY(user);
    QCOMPARE(user->email, QStringLiteral("new@example.com"));
    QCOMPARE(user->name, std::optional<QString>(QStringLiteral("Nia")));
    QVERIFY(manager->isAuthenticated());
    QVERIFY(!manager->errorMessage());
    // signUp both adopts the user and persists that same user to the keychain.
    QCOMPARE(await(world.account().keychain()->loadSession()), user);
    QCOMPARE(world.account().authContext()->currentUserEmail(), std::optional<QString>(user->email));
    QCOMPARE(loading.size(), 2);
    // Seeding follows the sign-in asynchronously, so the request is polled for, and exactly one is
    // expected.
    QVERIFY(waitUntil([&] { return world.backend().countOf("POST", "/v2/shortcuts/seed-defaults") == 1; }));
    // The seed request must carry the new user's idToken as its bearer token.
    QCOMPARE(world.backend().requestsTo("POST", "/v2/shortcuts/seed-defaults").first().bearer(), user->idToken->toUtf8());
    const QJsonObject sent = world.backend().requestsTo("POST", "/v2/auth/signup").first().json();
    // The signup body holds exactly email, password and the given name.
    QCOMPARE(sent, (QJsonObject{{"email", "new@example.com"}, {"password", "Secret123"}, {"name", "Nia"}}));
}

void SignInTest::signUpRefusals_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("requests");
    QTest::newRow("bad email") << "nope" << "Secret123" << "Please enter a valid email address" << 0;
    // "secret123" lacks an uppercase letter. Like the bad email, it is refused locally, so zero
    // requests are expected.
    QTest::newRow("weak password") << "n@example.com" << "secret123" << "Password must contain at least one uppercase letter" << 0;
    // Only this row reaches the backend, where kTestEmail already exists (created below).
    QTest::newRow("taken") << kTestEmail << "Secret123" << "An account with this email already exists" << 1;
}

void SignInTest::signUpRefusals()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, text);
    QFETCH(int, requests);
    TestEnvironment world;
    world.backend().module<StandInAccounts>().createAccount(kTestEmail, kTestPassword);
    auto *manager = world.account().auth();
    QCOMPARE(failureOf(world, [&] { return manager->signUp(email, password); }), text);
    // The loading flag is reset on failure as well.
    QVERIFY(!manager->isLoading());
    QVERIFY(!manager->isAuthenticated());
    QCOMPARE(world.backend().countOf("POST", "/v2/auth/signup"), requests);
}

void SignInTest::signInFailureTexts_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    // A body that is not JSON, so only the status can decide the text.
    const QByteArray plain = "oops";
    // For 401 the fixed text wins over the body's own message.
    QTest::newRow("401") << 401 << QByteArray(R"({"error":"x","message":"Invalid email or password"})") << "Invalid email or password. Please try again.";
    QTest::newRow("404") << 404 << plain << "Account not found. Please check your email or sign up.";
    QTest::newRow("403") << 403 << plain << "Account access denied. Please contact support.";
    QTest::newRow("503") << 503 << plain << "Server error. Please try again later.";
    QTest::newRow("418") << 418 << plain << "Sign-in failed. Please try again.";
    // For a status with no fixed text, a body message is shown after "Server error: ".
    QTest::newRow("error body") << 400 << QByteArray(R"({"error":"x","message":"Too many attempts"})") << "Server error: Too many attempts";
    // The message is read whatever the code beside it looks like, or without one.
    QTest::newRow("error body, code a number") << 400 << QByteArray(R"({"error":429,"message":"Too many attempts"})")
                                               << "Server error: Too many attempts";
    QTest::newRow("error body, code null") << 400 << QByteArray(R"({"error":null,"message":"Too many attempts"})")
                                           << "Server error: Too many attempts";
    QTest::newRow("error body, refusal without code") << 400 << QByteArray(R"({"success":false,"message":"Too many attempts"})")
                                                      << "Server error: Too many attempts";
    // A 200 whose body has no user counts as a failure, not as a sign-in.
    QTest::newRow("undecodable 200") << 200 << QByteArray("{}") << "Sign-in failed. Please check your credentials and try again.";
}

void SignInTest::signInFailureTexts()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    TestEnvironment world;
    world.backend().overrideRoute("POST", QStringLiteral("/v2/auth/signin"), RouteOverride{status, body});
    auto *manager = world.account().auth();
    // "short" would fail the password rules, yet one signin request is expected, so signIn does
    // not apply them locally.
    QCOMPARE(failureOf(world, [&] { return manager->signIn(kTestEmail, QStringLiteral("short")); }), text);
    QVERIFY(!manager->isLoading());
    QVERIFY(!manager->isAuthenticated());
    QCOMPARE(world.backend().countOf("POST", "/v2/auth/signin"), 1);
}

void SignInTest::refusedSignInNeverAdoptsStoredUser()
{
    // A session of an earlier run is in the keychain; a wrong password must not bring it back
    // through a session recovery, nor send the password a second time.
    TestEnvironment world;
    const QString userId = world.backend().module<StandInAccounts>().createAccount(kTestEmail, kTestPassword);
    // A valid session for the same account, with a freshly issued token, sits in the keychain
    // before the wrong password is tried.
    world.account().keychain()->storeSession(FirebaseUser{userId, kTestEmail, {}, true, world.backend().issueToken(userId), {}});
    auto *manager = world.account().auth();
    QCOMPARE(failureOf(world, [&] { return manager->signIn(kTestEmail, QStringLiteral("Wrong1234")); }),
             QStringLiteral("Invalid email or password. Please try again."));
    QVERIFY(!manager->isAuthenticated());
    QVERIFY(!world.account().authContext()->isAuthenticated());
    QCOMPARE(world.backend().countOf("POST", "/v2/auth/signin"), 1);
    // No validate call means no session recovery was attempted after the refusal.
    QCOMPARE(world.backend().countOf("GET", "/v2/auth/validate"), 0);
}

void SignInTest::refusalWithSuccessFalse_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QJsonValue>("message");   // undefined: none sent
    QTest::addColumn<QString>("text");
    // These fallback texts are expected whenever the message is missing or not a string.
    const QString signInRefused = CredentialRules::signInRefusedText();
    const QString signUpRefused = CredentialRules::signUpRefusedText();
    QTest::newRow("sign-in, a reason") << "signin" << QJsonValue("Account locked") << "Account locked";
    QTest::newRow("sign-up, a reason") << "signup" << QJsonValue("Sign-ups are closed") << "Sign-ups are closed";
    QTest::newRow("sign-in, no reason") << "signin" << QJsonValue(QJsonValue::Undefined) << signInRefused;
    // A reason of another type is left out: the refusal stays one, never an unreadable answer.
    QTest::newRow("sign-in, reason a number") << "signin" << QJsonValue(42) << signInRefused;
    QTest::newRow("sign-in, reason null") << "signin" << QJsonValue(QJsonValue::Null) << signInRefused;
    QTest::newRow("sign-up, reason an object") << "signup" << QJsonValue(QJsonObject{{"text", "no"}}) << signUpRefused;
    QTest::newRow("sign-up, reason an array") << "signup" << QJsonValue(QJsonArray{"no"}) << signUpRefused;
    // A refused reset sent no e-mail: the user is told, not left waiting for one.
    const QString resetRefused = CredentialRules::passwordResetRefusedText();
    QTest::newRow("password reset, a reason") << "password-reset" << QJsonValue("Too many requests") << "Too many requests";
    QTest::newRow("password reset, no reason") << "password-reset" << QJsonValue(QJsonValue::Undefined) << resetRefused;
    QTest::newRow("password reset, reason a number") << "password-reset" << QJsonValue(42) << resetRefused;
    QTest::newRow("password reset, reason an object") << "password-reset" << QJsonValue(QJsonObject{{"text", "no"}}) << resetRefused;
    QTest::newRow("password reset, reason null") << "password-reset" << QJsonValue(QJsonValue::Null) << resetRefused;
}

// "success": false refuses, whatever else came with it (here a usable user): nobody is signed in.
void SignInTest::refusalWithSuccessFalse()
{
    QFETCH(QString, route);
    QFETCH(QJsonValue, message);
    QFETCH(QString, text);
    TestEnvironment world;
    const QString userId = world.backend().module<StandInAccounts>().createAccount(kTestEmail, kTestPassword);
    const QJsonObject user{{"userId", userId}, {"email", kTestEmail}, {"emailVerified", true}, {"idToken", "t"}};
    // The body pairs "success": false with a complete user, so the refusal can only come from that
    // flag.
    QJsonObject body{{"success", false}, {"user", user}};
    // Undefined leaves the key out entirely, whereas the Null rows send an explicit null.
    if (!message.isUndefined())
        body.insert(QStringLiteral("message"), message);
    // Status 200, so the HTTP status alone would not make this a failure.
    world.backend().overrideRoute("POST", QStringLiteral("/v2/auth/") + route, RouteOverride{200, QJsonDocument(body).toJson()});
    auto *manager = world.account().auth();
    // The explicit return type lets all three branches return the same Task<void>.
    const auto call = [&]() -> QCoro::Task<void> {
        if (route == QLatin1String("password-reset"))
            return manager->sendPasswordReset(kTestEmail);
        return route == QLatin1String("signin") ? manager->signIn(kTestEmail, kTestPassword)
                                                : manager->signUp(QStringLiteral("b@example.com"), kTestPassword);
    };
    QCOMPARE(failureOf(world, call), text);
    QVERIFY(!manager->isAuthenticated());
    // A refused call writes nothing to the keychain.
    QVERIFY(!await(world.account().keychain()->loadSession()).has_value());
}

void SignInTest::switchingUserClearsPreviousSession()
{
    TestEnvironment world;
    signInTestUser(world);
    // Calling history() creates the history manager so it is listening before the switch.
    world.content().history(); // history listens for the switch
    QStringList posted;
    QObject context;
    // The receiver context is declared after posted, so it is destroyed first and the connection
    // ends before the captured list goes away.
    QObject::connect(world.account().authContext(), &AuthContext::authenticationChanged, &context, [&] {
        posted.append(world.account().authContext()->isAuthenticated() ? QStringLiteral("in") : QStringLiteral("out"));
    });
    ConsoleCapture console;
    // The same address in another letter case is another user.
    const FirebaseUser second = signInTestUser(world, QStringLiteral("Tester@example.com"));
    // The previous session is reported ended ("out") before the new one is reported ("in").
    QCOMPARE(posted, (QStringList{"out", "in"}));
    QVERIFY(console.contains(QStringLiteral("📚 PromptHistoryManager: Clearing all cached data")));
    // The keychain now holds the second user, not the first.
    QCOMPARE(await(world.account().keychain()->loadSession()), std::optional<FirebaseUser>(second));

    // Signing in again as the current user clears nothing.
    console.clear();
    posted.clear();
    signInTestUser(world, QStringLiteral("Tester@example.com"));
    // Re-signing in as the same user posts only "in", with no "out" before it.
    QCOMPARE(posted, QStringList{"in"});
    QVERIFY(!console.contains(QStringLiteral("PromptHistoryManager")));
}

void SignInTest::passwordReset()
{
    TestEnvironment world;
    auto *manager = world.account().auth();
    // A valid address reaches the backend, which records it in passwordResets.
    await(manager->sendPasswordReset(kTestEmail));
    QCOMPARE(world.backend().module<StandInAccounts>().passwordResets, QStringList{kTestEmail});
    QVERIFY(!manager->isLoading());
    QCOMPARE(failureOf(world, [&] { return manager->sendPasswordReset(QStringLiteral("bad")); }),
             QStringLiteral("Please enter a valid email address"));
    // The count stays at 1 because "bad" was refused before any request.
    QCOMPARE(world.backend().countOf("POST", "/v2/auth/password-reset"), 1);
}

// No widgets are needed, so QTEST_GUILESS_MAIN runs the tests under a QCoreApplication.
QTEST_GUILESS_MAIN(SignInTest)
#include "tst_signin.moc"
