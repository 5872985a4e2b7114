#include "billing/BillingV3Client.h"
#include "core/Console.h"
#include "core/Json.h"
#include "execution/ModelManager.h"
#include "AccountTesting.h"
#include "StandInBilling.h"
#include "TestEnvironment.h"

#include <QTest>

using namespace vantrel;
using testing::StandInBilling;
using testing::TestEnvironment;

namespace {
// Builds one entry in the backend's wire shape; only the id, enabled flag and input multiplier
// vary between tests, and disabled entries are expected to be dropped by the manager.
QJsonObject backendModel(const QString &id, bool enabled, double multiplierIn = 1.0)
{
    return {{"id", id}, {"display_name", id.toUpper()}, {"multiplier_in", multiplierIn}, {"multiplier_out", 8.0},
            {"max_tokens_per_request", 4096}, {"enabled", enabled}};
}

// Reduces models to their ids so a comparison checks both membership and order.
QStringList ids(const QList<ModelInfo> &models)
{
    QStringList out;
    for (const auto &m : models)
        out << m.id;
    return out;
}
}

class ModelsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void categories_data();
    void categories();
    void conversion();
    void jsonForm();
    void freshCatalogue();
    void fetchKeepsEnabledInOrderAndDefaultChoice();
    void selectionRule_data();
    void selectionRule();
    void failedFetchKeepsStateAndNextClearsError();
};

// Rows pin the classification rules: "pro" wins over "mini", matching is case-sensitive so
// "GEMINI-PRO" falls through to flash, and the "mini" inside "gemini" alone does not make a model
// lite.
void ModelsTest::categories_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("category");
    QTest::newRow("pro") << "gemini-1.5-pro" << "pro";
    QTest::newRow("flash lite") << "gemini-2.5-flash-lite" << "lite";
    QTest::newRow("mini") << "gpt-4o-mini" << "lite";
    QTest::newRow("nano") << "some-nano" << "lite";
    QTest::newRow("flash") << "gemini-2.5-flash" << "flash";
    QTest::newRow("gpt-4o") << "gpt-4o" << "flash";
    QTest::newRow("pro wins over mini") << "pro-mini" << "pro";
    QTest::newRow("upper case") << "GEMINI-PRO" << "flash";
    QTest::newRow("gemini is not mini") << "gemini-exp" << "flash";
    QTest::newRow("gemini mini") << "gemini-mini" << "lite";
}

void ModelsTest::categories()
{
    QFETCH(QString, id);
    QTEST(wire::word(ModelCategories::forModelId(id)), "category");
    // Wire words are lowercase, so a capitalised category word must not parse.
    QVERIFY(!wire::parse<ModelCategory>("Pro"));
    QCOMPARE(ModelCategories::displayName(ModelCategory::Lite), QString("Lite"));
    QCOMPARE(ModelCategories::description(ModelCategory::Pro), QString("Advanced reasoning and analysis"));
}

void ModelsTest::conversion()
{
    const auto m = ModelInfo::fromBackend("x-pro", "X Pro", 2.0, 4096, true, std::nullopt);
    QVERIFY(m);
    // Input cost is multiplier × 0.3 × 0.001, so 2.0 gives 0.0006; the output cost equals it, as
    // fromBackend takes no output multiplier.
    QCOMPARE(m->inputTokenCost, 2.0 * 0.3 * 0.001);
    QCOMPARE(m->outputTokenCost, m->inputTokenCost);
    QCOMPARE(m->description, QString("AI model for text generation"));
    QCOMPARE(m->name, QString("X Pro"));
    QCOMPARE(m->category, ModelCategory::Pro);
    // An empty description is kept as given; only a missing one gets the default text.
    QCOMPARE(ModelInfo::fromBackend("a", "A", 1, 1, true, QString(""))->description, QString(""));
    // A disabled backend model yields no ModelInfo at all.
    QVERIFY(!ModelInfo::fromBackend("a", "A", 1, 1, false, std::nullopt));
}

void ModelsTest::jsonForm()
{
    const ModelInfo m = ModelInfo::defaultModel();
    QCOMPARE(ModelInfo::fromJson(m.toJson()), m);
    // Nine keys in the JSON form; the next checks show a wrongly cased category or a missing
    // "available" key makes decoding throw rather than fall back.
    QCOMPARE(m.toJson().keys().size(), 9);
    QJsonObject bad = m.toJson();
    bad.insert("category", "Flash");
    QVERIFY_THROWS_EXCEPTION(JsonDecodeError, ModelInfo::fromJson(bad));
    bad = m.toJson();
    bad.remove("available");
    QVERIFY_THROWS_EXCEPTION(JsonDecodeError, ModelInfo::fromJson(bad));
    QCOMPARE(ModelsResponse::fromJson(ModelsResponse{{m}}.toJson()).models, QList<ModelInfo>{m});
}

void ModelsTest::freshCatalogue()
{
    TestEnvironment world;
    ModelManager manager(world.content().billing());
    QVERIFY(manager.availableModels().isEmpty());
    // Before any fetch the default model is already selected, with a 1,000,000-token limit.
    QCOMPARE(manager.selectedModel(), std::optional(ModelInfo::defaultModel()));
    QCOMPARE(manager.selectedModel()->maxTokens, 1000000);
    QCOMPARE(manager.selectedModel()->outputTokenCost, 2.5);
    QVERIFY(!manager.isLoading());
    QVERIFY(!manager.error());
    const auto byCategory = manager.getModelsByCategory();
    // All three categories appear as keys even when no models are loaded.
    QCOMPARE(byCategory.size(), 3);
    for (const auto &list : byCategory)
        QVERIFY(list.isEmpty());
    // One million input tokens and no output tokens cost 0.3 with the default model.
    QCOMPARE(manager.estimateCost(ModelInfo::defaultModel(), 1000000, 0), 0.3);
}

void ModelsTest::fetchKeepsEnabledInOrderAndDefaultChoice()
{
    TestEnvironment world;
    testing::signInTestUser(world);
    world.backend().module<StandInBilling>().models = QJsonArray{
        backendModel("gemini-1.5-pro", true), backendModel("gemini-2.5-flash", true), backendModel("gpt-4o-mini", false)};
    ModelManager manager(world.content().billing());
    QSignalSpy loading(&manager, &ModelManager::isLoadingChanged);
    testing::await(manager.fetchModels());
    QCOMPARE(ids(manager.availableModels()), (QStringList{"gemini-1.5-pro", "gemini-2.5-flash"}));
    QCOMPARE(manager.selectedModel(), std::optional(ModelInfo::defaultModel())); // kept, not the list's entry
    // One emission turning loading on and one turning it off.
    QCOMPARE(loading.count(), 2);
    QVERIFY(!manager.isLoading());
    const auto byCategory = manager.getModelsByCategory();
    QCOMPARE(ids(byCategory.value(ModelCategory::Pro)), QStringList{"gemini-1.5-pro"});
    QCOMPARE(ids(byCategory.value(ModelCategory::Flash)), QStringList{"gemini-2.5-flash"});
    QVERIFY(byCategory.value(ModelCategory::Lite).isEmpty());
}

// When the current selection is missing from the fetched list, the default model's id is chosen if
// listed, else the first entry, else nothing.
void ModelsTest::selectionRule_data()
{
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("selected"); // empty: none
    QTest::newRow("default listed") << QStringList{"a", "gemini-2.5-flash"} << "gemini-2.5-flash";
    QTest::newRow("first entry") << QStringList{"b", "c"} << "b";
    QTest::newRow("empty list") << QStringList{} << "";
}

void ModelsTest::selectionRule()
{
    QFETCH(QStringList, listed);
    QFETCH(QString, selected);
    TestEnvironment world;
    testing::signInTestUser(world);
    QJsonArray models;
    for (const auto &id : listed)
        models.append(backendModel(id, true));
    world.backend().module<StandInBilling>().models = models;
    ModelManager manager(world.content().billing());
    // Selects a model the backend never lists, so every row exercises the replacement rule.
    manager.selectModel(*ModelInfo::fromBackend("gone", "Gone", 1, 1, true, std::nullopt));
    testing::await(manager.fetchModels());
    QCOMPARE(manager.selectedModel() ? manager.selectedModel()->id : QString(), selected);
    QVERIFY(!manager.error());
}

void ModelsTest::failedFetchKeepsStateAndNextClearsError()
{
    TestEnvironment world;
    ConsoleCapture console;
    ModelManager manager(world.content().billing());
    // The fetch fails for lack of sign-in; the error carries the "Failed to load models: " prefix
    // while the list and selection stay untouched.
    testing::await(manager.fetchModels()); // nobody signed in
    QCOMPARE(manager.error(), std::optional<QString>("Failed to load models: Authentication required"));
    QVERIFY(console.contains("ModelManager: Failed to fetch models - Authentication required"));
    QVERIFY(manager.availableModels().isEmpty());
    QCOMPARE(manager.selectedModel(), std::optional(ModelInfo::defaultModel()));
    QVERIFY(!manager.isLoading());

    testing::signInTestUser(world);
    // After sign-in the models route answers 500, so the second fetch fails for a different
    // reason.
    world.backend().overrideRoute("GET", "/v2/billing/models", testing::RouteOverride{500, QByteArray("{}")});
    bool clearedAtStart = false;
    connect(&manager, &ModelManager::isLoadingChanged, this, [&](bool v) {
        if (v)
            clearedAtStart = true;
    });
    // Any clearing of the old error must come after loading has turned on, i.e. the error is reset
    // at the start of a fetch.
    connect(&manager, &ModelManager::errorChanged, this, [&] {
        if (!manager.error())
            QVERIFY(clearedAtStart);
    });
    testing::await(manager.fetchModels());
    QCOMPARE(manager.error(), std::optional<QString>("Failed to load models: Server error: 500"));
}

QTEST_GUILESS_MAIN(ModelsTest)
#include "shortcuts/ContentServices.h"
#include "tst_models.moc"
