#pragma once

#include "core/AssignAndNotify.h"
#include "execution/ModelInfo.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace vantrel {

class BillingV3Client;

// The models a shortcut editor offers: the backend's enabled models, a category for each,
// and the current choice, which falls back to the default model. Each editor makes its own;
// nothing is kept between editors or runs. Every assignment notifies, also of equal values.
class ModelManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
public:
    // The catalogue comes from the billing client.
    explicit ModelManager(BillingV3Client *billingClient, QObject *parent = nullptr);
    ~ModelManager() override;

    QList<ModelInfo> availableModels() const { return m_availableModels; }
    std::optional<ModelInfo> selectedModel() const { return m_selectedModel; }
    bool isLoading() const { return m_isLoading; }
    std::optional<QString> error() const { return m_error; }

    // The picker assigns the choice directly.
    void setSelectedModel(const std::optional<ModelInfo> &model)
    {
        assignAndNotify(this, m_selectedModel, model, &ModelManager::selectedModelChanged);
    }

    // Replaces the list with the backend's enabled models, or records the failure in error().
    // Never throws.
    QCoro::Task<void> fetchModels();
    void selectModel(const ModelInfo &model);
    QMap<ModelCategory, QList<ModelInfo>> getModelsByCategory() const;
    // Costs are amounts per million tokens.
    double estimateCost(const ModelInfo &model, qint64 inputTokens, qint64 outputTokens) const;

Q_SIGNALS:
    void availableModelsChanged();
    void selectedModelChanged();
    void isLoadingChanged(bool value);
    void errorChanged();

private:
    void loadDefaultModel();
    void setAvailableModels(const QList<ModelInfo> &models)
    {
        assignAndNotify(this, m_availableModels, models, &ModelManager::availableModelsChanged);
    }
    void setIsLoading(bool value)
    {
        assignAndNotify(this, m_isLoading, value, &ModelManager::isLoadingChanged);
    }
    void setError(const std::optional<QString> &error)
    {
        assignAndNotify(this, m_error, error, &ModelManager::errorChanged);
    }
    void applySelectionRule();

    QList<ModelInfo> m_availableModels;
    std::optional<ModelInfo> m_selectedModel;
    bool m_isLoading = false;
    std::optional<QString> m_error;
    BillingV3Client *m_billingClient;
};

} // namespace vantrel
