#pragma once

#include "ui/design/EasedScale.h"

#include <QGraphicsEffect>

namespace vantrel {

// Draws a widget, with everything inside it, scaled about its centre, and eases the scale to
// each new target: a button shrinking while pressed, a card growing under the pointer. A
// larger scale draws past the widget's edges, over its surroundings, without changing its
// place in the layout. At 1 the widget is drawn as it is, untouched.
class ScaleEffect : public QGraphicsEffect
{
    Q_OBJECT
public:
    ScaleEffect(QWidget *target, int durationMs);

    qreal scale() const { return m_scale->scale(); }
    qreal targetScale() const { return m_scale->targetScale(); }
    bool isAnimating() const { return m_scale->isAnimating(); }
    // Eases from the scale drawn now to `scale`, easing in and out.
    void animateTo(qreal scale) { m_scale->animateTo(scale); }
    QVariantAnimation *animation() const { return m_scale->animation(); }

    QRectF boundingRectFor(const QRectF &rect) const override;

protected:
    void draw(QPainter *painter) override;

private:
    EasedScale *m_scale;
};

} // namespace vantrel
