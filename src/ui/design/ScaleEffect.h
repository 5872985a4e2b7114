#pragma once

#include <QGraphicsEffect>

class QVariantAnimation;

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

    qreal scale() const { return m_scale; }
    qreal targetScale() const;
    bool isAnimating() const;
    // Eases from the scale drawn now to `scale`, easing in and out.
    void animateTo(qreal scale);
    QVariantAnimation *animation() const { return m_animation; }

    QRectF boundingRectFor(const QRectF &rect) const override;

protected:
    void draw(QPainter *painter) override;

private:
    void setScale(qreal scale);

    qreal m_scale = 1.0;
    QVariantAnimation *m_animation;
};

} // namespace vantrel
