#pragma once

#include "ui/design/DesignButton.h"

namespace vantrel {

class ScaleEffect;

// The history's "Retry": a circular arrow and the title in the accent colour on a faint accent
// tile. Under the pointer the tile fills with the accent, the label turns white and the whole
// button grows to 105 % about its centre, easing over 0.2 s both ways.
class RetryButton : public DesignButton
{
    Q_OBJECT
public:
    explicit RetryButton(QWidget *parent = nullptr);

    ScaleEffect *scaleEffect() const { return m_scale; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr qreal hoveredScale = 1.05;
    static constexpr int hoverDurationMs = 200;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    ScaleEffect *m_scale;
};

} // namespace vantrel
