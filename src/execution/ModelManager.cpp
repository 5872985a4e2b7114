/*
 * Holds one editor's available models and its current choice. The constructor selects the built-in
 * default; fetchModels replaces the list with the backend's enabled models and re-applies the
 * selection rule: keep a choice whose id is still listed, else the default id, else the first
 * model, else none. isLoading and error bracket each fetch.
 */
#include "execution/ModelManager.h"

#include "billing/BillingV3Client.h"
#include "core/Console.h"

#include <QPointer>

namespace vantrel {

ModelManager::ModelManager(BillingV3Client *billingClient, QObject *parent)
    : QObject(parent)
    , m_billingClient(billingClient)
{
    loadDefaultModel();
}

ModelManager::~ModelManager() = default;

void ModelManager::loadDefaultModel()
{
    setSelectedModel(ModelInfo::defaultModel());
}

QCoro::Task<void> ModelManager::fetchModels()
{
    // Checked after each suspension, because the manager may be destroyed while the request is
    // pending; billing is copied before suspending.
    QPointer<ModelManager> self(this);
    setIsLoading(true);
    // Clears the previous failure, so a retry starts without a stale error.
    setError(std::nullopt);
    BillingV3Client *billing = m_billingClient;
    try {
        const BillingV3Client::ModelsResponse response = co_await billing->getModels();
        if (!self)
            co_return;
        QList<ModelInfo> models;
        for (const auto &m : response.models)
            if (auto entry = ModelInfo::fromBackend(m.id, m.display_name, m.multiplier_in, m.max_tokens_per_request, m.enabled,
                                                    m.pricing_notes))
                models.append(*entry);
        setAvailableModels(models);
        applySelectionRule();
        setIsLoading(false);
    } catch (...) {
        if (!self)
            co_return;
        const QString text = errorText(std::current_exception());
        setError(QStringLiteral("Failed to load models: ") + text);
        Console::line(QStringLiteral("ModelManager: Failed to fetch models - ") + text);
        setIsLoading(false);
    }
}

void ModelManager::applySelectionRule()
{
    // A choice whose id is not in the new list falls through; when the list holds defaultModelId,
    // that entry is chosen.
    if (m_selectedModel) {
        for (const auto &m : std::as_const(m_availableModels))
            if (m.id == m_selectedModel->id)
                return; // the earlier value stays, not the list's entry
    }
    for (const auto &m : std::as_const(m_availableModels)) {
        if (m.id == defaultModelId) {
            setSelectedModel(m);
            return;
        }
    }
    // An empty list clears the selection to nullopt.
    setSelectedModel(m_availableModels.isEmpty() ? std::nullopt : std::optional<ModelInfo>(m_availableModels.first()));
}

void ModelManager::selectModel(const ModelInfo &model)
{
    setSelectedModel(model);
}

QMap<ModelCategory, QList<ModelInfo>> ModelManager::getModelsByCategory() const
{
    QMap<ModelCategory, QList<ModelInfo>> out;
    // Every category gets a key, so callers see empty lists for categories that have no models.
    for (ModelCategory c : wire::cases<ModelCategory>())
        out.insert(c, {});
    for (const auto &m : m_availableModels)
        out[m.category].append(m);
    return out;
}

double ModelManager::estimateCost(const ModelInfo &model, qint64 inputTokens, qint64 outputTokens) const
{
    // 2,000 input tokens at 0.3 and 1,000 output tokens at 2.5 give 0.002×0.3 + 0.001×2.5 =
    // 0.0031.
    return (double(inputTokens) / 1000000.0) * model.inputTokenCost + (double(outputTokens) / 1000000.0) * model.outputTokenCost;
}

} // namespace vantrel
