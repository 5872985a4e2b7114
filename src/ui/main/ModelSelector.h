#pragma once

#include "execution/ModelInfo.h"
#include "ui/main/ModelSheet.h"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <optional>

class QVBoxLayout;

namespace vantrel {

class ModelManager;
class ModelRowButton;
class ModelSelectorHeader;


// Chooses a shortcut's model. Collapsed it shows the chosen model; a click opens the catalogue
// in place, grouped by provider; closing an empty or failed list opens the model sheet
// instead. It keeps the catalogue's choice in step with its own and loads the catalogue when
// it is first shown. The owner holds the choice: it sets it with setSelectedModel() and
// follows selectedModelChanged(); modelSelected() reports each model the user picks.
class ModelSelector : public QWidget
{
    Q_OBJECT
public:
    explicit ModelSelector(ModelManager *catalogue, QWidget *parent = nullptr);

    std::optional<ModelInfo> selectedModel() const { return m_selected; }
    // A change from outside: the catalogue follows it (a change to none is not passed on).
    void setSelectedModel(const std::optional<ModelInfo> &model);

    bool isExpanded() const { return m_expanded; }
    ModelSheet *sheet() const { return m_sheet; }
    ModelSelectorHeader *header() const { return m_header; }
    // The rows of the expanded list, section by section.
    QList<ModelRowButton *> rows() const;
    // The provider headings of the expanded list.
    QStringList sectionTitles() const;
    // What the expanded list shows instead of rows: "Loading models...", "Error: …",
    // "No models available."; empty while rows show.
    QString statusText() const { return m_status; }

    void clickHeader();
    void pick(const ModelInfo &model, bool fromSheet);
    void retry();
    // Opens the model sheet (it opens by itself when an empty or failed list is closed).
    void showSheet();

Q_SIGNALS:
    // The picker set the choice itself (a pick, or the catalogue's choice after a load).
    void selectedModelChanged(const std::optional<vantrel::ModelInfo> &model);
    void modelSelected(const vantrel::ModelInfo &model);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<void> loadThenSync();
    QCoro::Task<void> load();
    void rebuildPanel();
    void setExpanded(bool expanded);
    void setChoice(const std::optional<ModelInfo> &model);
    // Before the list hides or is rebuilt: a focus inside it goes to the header.
    void keepFocusOutOfPanel();
    void chainPanel();

    QPointer<ModelManager> m_catalogue;
    std::optional<ModelInfo> m_selected;
    bool m_expanded = false;
    bool m_appeared = false;
    ModelSelectorHeader *m_header;
    QWidget *m_panel;
    QVBoxLayout *m_panelLayout;
    QWidget *m_panelContent = nullptr;
    QPointer<ModelSheet> m_sheet;
    QString m_status;
};

} // namespace vantrel
