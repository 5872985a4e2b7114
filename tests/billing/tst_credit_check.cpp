/*
 * Tests the credit-check service: its prompt cost estimates, the yes-or-no credit check over the
 * /v3/preflight route, and the wallet balance lookup. Every path that refuses a check must print
 * exactly one insufficient-credits warning block. That block holds a reason, the balance, the
 * cost, a UTC timestamp and the user, and the tests split it into lines to compare each field. The
 * tests set verdicts, wallets or failing routes on the test backend before calling, then check the
 * result, what was sent and the console.
 */
#include "AccountTesting.h"
#include "StandInBilling.h"
#include "TestEnvironment.h"

#include "billing/CreditCheckService.h"
#include "core/Console.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace vantrel;
using namespace vantrel::testing;

namespace {
const QString preflightRoute = QStringLiteral("/v3/preflight");

// The warning is one console entry with embedded newlines, found by its header line. When there is
// not exactly one, the helper returns a "<n warning blocks>" marker, so any later comparison fails
// and shows the count.
QString warningBlock(const ConsoleCapture &console)
{
    const QStringList blocks = console.lines().filter(QStringLiteral("💳 INSUFFICIENT_CREDITS_WARNING:\n"));
    return blocks.size() == 1 ? blocks.first() : QStringLiteral("<%1 warning blocks>").arg(blocks.size());
}
}

class CreditCheckTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void estimates_data();
    void estimates();
    void sufficientCredits_data();
    void sufficientCredits();
    void signedOutIsAFailedCheck();
    void refusedVerdicts_data();
    void refusedVerdicts();
    void preflightErrorIsAFailedCheck();
    void unusableRequiredCredits_data();
    void unusableRequiredCredits();
    void walletBalance();
};

void CreditCheckTest::estimates_data()
{
    QTest::addColumn<int>("characters");
    QTest::addColumn<double>("credits");
    // Pairs of character count and expected credits: even empty text costs 1 credit, 6 characters
    // still cost 1, 7 cost 2, and 3500 cost 1400.
    const QList<QPair<int, double>> table{{0, 1},   {1, 1},   {3, 1},     {4, 1},     {6, 1},    {7, 2},    {10, 2},
                                          {13, 4},  {14, 5},  {20, 7},    {35, 14},   {100, 39}, {350, 140}, {1000, 399},
                                          {3500, 1400}};
    for (const auto &[n, c] : table)
        QTest::newRow(qPrintable(QString::number(n))) << n << c;
}

void CreditCheckTest::estimates()
{
    QFETCH(int, characters);
    QFETCH(double, credits);
    TestEnvironment world;
    auto *service = world.content().creditCheck();
    // Both the real model name and "any model at all" must give the same estimate.
    QCOMPARE(service->estimateCreditsForPrompt(QString(characters, QLatin1Char('x')), "gemini-2.5-flash"), credits);
    // User-perceived characters: a family emoji of several code points counts as one.
    const QString family = QStringLiteral("👨‍👩‍👧");
    QString emoji;
    // Each family emoji is several code points but must count as one character; at most 50 are
    // built, and only rows of 50 or fewer are compared.
    for (int i = 0; i < characters && i < 50; ++i)
        emoji += family;
    if (characters <= 50)
        QCOMPARE(service->estimateCreditsForPrompt(emoji, "any model at all"), credits);
}

void CreditCheckTest::sufficientCredits_data()
{
    QTest::addColumn<double>("required");
    QTest::addColumn<qint64>("sent");
    QTest::addColumn<QString>("printed");
    // The required credits go out as expected_max_tokens cut toward zero (2.9 becomes 2, 0.0001
    // becomes 0). The log prints the value with a fractional part, in fixed form up to 100000.0
    // and in exponent form at 1e16.
    QTest::newRow("39.0") << 39.0 << qint64(39) << "required: 39.0";
    QTest::newRow("2.9") << 2.9 << qint64(2) << "required: 2.9";
    QTest::newRow("100000.0 stays fixed") << 100000.0 << qint64(100000) << "required: 100000.0";
    QTest::newRow("0.0001 stays fixed") << 0.0001 << qint64(0) << "required: 0.0001";
    QTest::newRow("1e16 in exponent form") << 1e16 << qint64(10000000000000000) << "required: 1e+16";
}

void CreditCheckTest::sufficientCredits()
{
    QFETCH(double, required);
    QFETCH(qint64, sent);
    QFETCH(QString, printed);
    TestEnvironment world;
    signInTestUser(world);
    // Forces an accepting verdict, so only the conversion and logging of the amount are under
    // test.
    world.backend().module<StandInBilling>().forcedVerdict = QStringLiteral("OK");
    world.backend().clearRequests();
    ConsoleCapture console;
    QVERIFY(await(world.content().creditCheck()->checkUserCredits(required, "gemini-2.5-flash", "sid-1")));
    QCOMPARE(world.backend().requestsTo("POST", preflightRoute).value(0).json().value("expected_max_tokens").toInteger(), sent);
    QCOMPARE(console.lines().value(0),
             QStringLiteral("💳 CreditCheckService: Checking credits for model: gemini-2.5-flash, ") + printed);
    QVERIFY(console.contains(QStringLiteral("💳 CreditCheckService: Sufficient credits available")));
    // A passing check prints no warning block at all.
    QCOMPARE(console.count(QStringLiteral("INSUFFICIENT_CREDITS_WARNING")), 0);
}

// Signed out, the check resolves to false without any request, and the block marks balance, cost
// and user as unknown.
void CreditCheckTest::signedOutIsAFailedCheck()
{
    TestEnvironment world;
    ConsoleCapture console;
    QVERIFY(!await(world.content().creditCheck()->checkUserCredits(10, "gemini-2.5-flash", "sid")));
    QVERIFY(console.contains(QStringLiteral("💳 CreditCheckService: No authenticated user email")));
    const QStringList block = warningBlock(console).split(QLatin1Char('\n'));
    // There are six lines: the header, the reason, the balance, the cost, the timestamp and the
    // user.
    QCOMPARE(block.size(), 6);
    QCOMPARE(block[1], QStringLiteral("- Reason: No authenticated user"));
    QCOMPARE(block[2], QStringLiteral("- Wallet Balance: unknown"));
    QCOMPARE(block[3], QStringLiteral("- Estimated Cost: unknown"));
    // The timestamp is UTC to the second with a trailing Z, so it is matched by shape, not by
    // value.
    QVERIFY(QRegularExpression(QStringLiteral("^- Timestamp: \\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$")).match(block[4]).hasMatch());
    QCOMPARE(block[5], QStringLiteral("- User: unknown"));
    QCOMPARE(world.backend().requests().size(), 0);
}

// Every verdict other than the accepting one refuses the check, including the older
// "SuggestSwitchModel" and a plain "ERROR".
void CreditCheckTest::refusedVerdicts_data()
{
    QTest::addColumn<QString>("verdict");
    QTest::newRow("insufficient") << "INSUFFICIENT_CREDITS";
    QTest::newRow("suggest") << "SuggestSwitchModel";
    QTest::newRow("error") << "ERROR";
}

void CreditCheckTest::refusedVerdicts()
{
    QFETCH(QString, verdict);
    TestEnvironment world;
    const FirebaseUser user = signInTestUser(world);
    auto &billing = world.backend().module<StandInBilling>();
    billing.forcedVerdict = verdict;
    // With the monthly bucket at 5 and the permanent one at 0, the block must report a balance of
    // 5.
    auto &w = billing.wallet(user.userId);
    w.monthly = 5;
    w.permanent = 0;
    ConsoleCapture console;
    // 1200 tokens at multiplier 1: an estimated cost of 12 credits.
    QVERIFY(!await(world.content().creditCheck()->checkUserCredits(1200, "gemini-2.5-flash", "sid")));
    QVERIFY(console.contains(QStringLiteral("💳 CreditCheckService: Insufficient credits - status: ") + verdict));
    const QStringList block = warningBlock(console).split(QLatin1Char('\n'));
    QCOMPARE(block.value(1), QStringLiteral("- Reason: Preflight check failed with status: ") + verdict);
    QCOMPARE(block.value(2), QStringLiteral("- Wallet Balance: 5"));
    QCOMPARE(block.value(3), QStringLiteral("- Estimated Cost: 12"));
    QCOMPARE(block.value(5), QStringLiteral("- User: ") + user.email);
}

// A server error on preflight is a failed check, and the block's reason repeats the error text.
void CreditCheckTest::preflightErrorIsAFailedCheck()
{
    TestEnvironment world;
    signInTestUser(world);
    world.backend().overrideRoute("POST", preflightRoute, RouteOverride{.status = 500});
    ConsoleCapture console;
    QVERIFY(!await(world.content().creditCheck()->checkUserCredits(10, "gemini-2.5-flash", "sid")));
    QVERIFY(console.contains(QStringLiteral("💳 CreditCheckService: Error during credit check: Server error: 500")));
    QCOMPARE(warningBlock(console).split(QLatin1Char('\n')).value(1), QStringLiteral("- Reason: Credit check failed: Server error: 500"));
}

// None of these can be held as a 64-bit token count: NaN, both infinities, 1e19, and 2^63, which
// is one past the largest qint64.
void CreditCheckTest::unusableRequiredCredits_data()
{
    QTest::addColumn<double>("required");
    QTest::newRow("nan") << std::nan("");
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity();
    QTest::newRow("beyond int64") << 1e19;
    QTest::newRow("2^63") << 9223372036854775808.0;
}

void CreditCheckTest::unusableRequiredCredits()
{
    QFETCH(double, required);
    TestEnvironment world;
    signInTestUser(world);
    world.backend().clearRequests();
    ConsoleCapture console;
    // The check fails before any preflight is sent, yet it still prints its warning block.
    QVERIFY(!await(world.content().creditCheck()->checkUserCredits(required, "gemini-2.5-flash", "sid")));
    QCOMPARE(world.backend().countOf("POST", preflightRoute), 0);
    QVERIFY(warningBlock(console).contains(QStringLiteral("- Reason: Credit check failed: ")));
}

void CreditCheckTest::walletBalance()
{
    TestEnvironment world;
    const FirebaseUser user = signInTestUser(world);
    // Raising the yearly bucket to 20 lifts the reported balance to 170.
    world.backend().module<StandInBilling>().wallet(user.userId).yearly = 20;
    QCOMPARE(await(world.content().creditCheck()->getWalletBalance()), std::optional<qint64>(170));

    world.backend().overrideRoute("GET", QStringLiteral("/v3/wallet"), RouteOverride{.status = 503});
    ConsoleCapture console;
    // A failed wallet read yields an empty optional and exactly one console line with the error
    // text, not a warning block.
    QCOMPARE(await(world.content().creditCheck()->getWalletBalance()), std::optional<qint64>());
    QCOMPARE(console.lines(), QStringList{QStringLiteral("💳 CreditCheckService: Failed to get wallet balance: Server error: 503")});
}

QTEST_GUILESS_MAIN(CreditCheckTest)
#include "tst_credit_check.moc"
