#pragma once

#include "execution/ModelInfo.h"
#include "ui/design/DesignButton.h"

namespace vantrel {

// One model in the picker's list: its icon, display name and description (two lines at most),
// and a check mark when it is the chosen one. The expanded list draws the icon on a tile and
// the chosen row tinted; the model sheet draws the bare icon in the accent colour.
class ModelRowButton : public DesignButton
{
    Q_OBJECT
public:
    enum class Look { Tiled, Plain };

    ModelRowButton(const ModelInfo &model, Look look, QWidget *parent = nullptr);

    const ModelInfo &model() const { return m_model; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textBox(int width) const;

    ModelInfo m_model;
    Look m_look;
    bool m_selected = false;
};

} // namespace vantrel
