#pragma once

#include "execution/ModelInfo.h"
#include "ui/design/DesignButton.h"

#include <optional>

namespace vantrel {

// The model picker's face: the chosen model's icon tile, display name and one line of its
// description ("Select Model" when none is chosen), and a chevron that points the way the
// list will move.
class ModelSelectorHeader : public DesignButton
{
    Q_OBJECT
public:
    explicit ModelSelectorHeader(QWidget *parent = nullptr);

    void showModel(const std::optional<ModelInfo> &model, bool expanded);
    QString title() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<ModelInfo> m_model;
    bool m_expanded = false;
};

} // namespace vantrel
