/*
 * Tests ServiceLocator: registering instances and factories, resolving with and without a
 * fallback, and how type keys are named, including two types whose unqualified names collide. It
 * also checks LogLevel wire words, LoggingService error text and the compiled-in AppConfiguration
 * values.
 */
#include "core/AppConfiguration.h"
#include "core/AppError.h"
#include "core/CoreServices.h"
#include "core/ServiceLocator.h"
#include "TestEnvironment.h"

#include <QTest>

using namespace vantrel;

namespace other {
// Same unqualified name as vantrel's AppConfiguration but a different type, used to show that keys
// ignore namespaces.
struct AppConfiguration {
    int marker = 7;
};
}

class ServiceLocatorTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void coreServices();
    void instancesAndFactories();
    void sameNameSharesOneKey();
    void levelsAndErrorText();
    void configuration();
};

void ServiceLocatorTest::coreServices()
{
    testing::TestEnvironment world(false);
    auto *locator = world.core().locator();
    QVERIFY(!locator->resolve<AppConfiguration>());
    // registerCoreServices fills the empty locator with an AppConfiguration and the given logging
    // service, which resolves to that same object.
    locator->registerCoreServices(world.core().logging());
    QVERIFY(locator->resolve<AppConfiguration>());
    QCOMPARE(locator->resolve<LoggingService>().get(), world.core().logging().get());
    locator->clear();
    QVERIFY(!locator->resolve<LoggingService>());
}

void ServiceLocatorTest::instancesAndFactories()
{
    ServiceLocator locator;
    int made = 0;
    locator.registerInstance(std::make_shared<int>(1));
    // The factory replaces the instance: the first resolve yields 1 from ++made, and the next
    // yields 2.
    locator.registerFactory<int>([&made] { return std::make_shared<int>(++made); });
    QCOMPARE(*locator.resolve<int>(), 1);
    QCOMPARE(*locator.resolve<int>(), 2); // a factory is called on every resolve
    locator.remove<int>();
    // Removing an absent key again is accepted; resolve then returns the fallback it is given,
    // here 42.
    locator.remove<int>();
    QCOMPARE(*locator.resolve<int>(std::make_shared<int>(42)), 42);
}

void ServiceLocatorTest::sameNameSharesOneKey()
{
    ServiceLocator locator;
    // The key is the bare type name, so the second registration below overwrites the first, and
    // resolving vantrel's type finds the other one and yields nothing.
    QCOMPARE(ServiceLocator::key<AppConfiguration>(), QStringLiteral("AppConfiguration"));
    locator.registerInstance(std::make_shared<AppConfiguration>());
    locator.registerInstance(std::make_shared<other::AppConfiguration>());
    QVERIFY(!locator.resolve<AppConfiguration>());
    QCOMPARE(locator.resolve<other::AppConfiguration>()->marker, 7);
}

void ServiceLocatorTest::levelsAndErrorText()
{
    // Parsing accepts only the exact lower-case word: a capital or a leading space gives nullopt.
    QCOMPARE(wire::parse<LogLevel>(QStringLiteral("warning")), std::optional<LogLevel>(LogLevel::Warning));
    QVERIFY(!wire::parse<LogLevel>(QStringLiteral("Warning")));
    QVERIFY(!wire::parse<LogLevel>(QStringLiteral(" info")));
    QCOMPARE(wire::word(wire::cases<LogLevel>().first()), QStringLiteral("debug"));
    const AppError notFound = AppError::notFound();
    // An error adds " - " and its description to the message; a null error leaves the message as
    // it is.
    QCOMPARE(LoggingService::composeErrorText(QStringLiteral("m"), &notFound), QStringLiteral("m - Resource not found"));
    QCOMPARE(LoggingService::composeErrorText(QStringLiteral("m"), nullptr), QStringLiteral("m"));
}

void ServiceLocatorTest::configuration()
{
    QCOMPARE(AppConfiguration::version(), QStringLiteral(VANTREL_VERSION));
    QCOMPARE(AppConfiguration::buildNumber(), QStringLiteral("1"));
    // The compiled-in address is the one the application's environment starts from.
    QCOMPARE(AppConfiguration::baseURL(), Environment::productionEndpoints().backendBaseUrl.toString());
    QVERIFY(!(AppConfiguration::isDebug && AppConfiguration::isProduction));
    QCOMPARE(LoadingConfig::loadingDelayMs, 150);
}

QTEST_GUILESS_MAIN(ServiceLocatorTest)
#include "tst_service_locator.moc"
