#pragma once

#include "execution/ModelInfo.h"

#include <QDialog>
#include <QPointer>

#include <optional>

class QVBoxLayout;

namespace vantrel {

class ModelManager;
class ModelRowButton;

// The model picker's sheet: every model of the catalogue in one flat list, in catalogue
// order, with the loading state or the catalogue's error and "Retry" in its place.
class ModelSheet : public QDialog
{
    Q_OBJECT
public:
    ModelSheet(ModelManager *catalogue, QWidget *parent = nullptr);

    // The model shown as chosen.
    void setSelectedId(const std::optional<QString> &id);
    QList<ModelRowButton *> rows() const;
    // "Loading models…", "Error: …" or empty while the list shows.
    QString statusText() const;

Q_SIGNALS:
    void picked(const vantrel::ModelInfo &model);
    void retryRequested();

private:
    void rebuild();

    QPointer<ModelManager> m_catalogue;
    std::optional<QString> m_selectedId;
    QVBoxLayout *m_body;
    QWidget *m_content = nullptr;
    QString m_status;
};

} // namespace vantrel
