#pragma once

#include <QObject>

class QVariantAnimation;

namespace vantrel {

// A scale that eases, in and out, from where it is to each new target over a fixed time: the
// pressed and hovered growth of buttons and cards.
class EasedScale : public QObject
{
    Q_OBJECT
public:
    EasedScale(int durationMs, QObject *parent);

    qreal scale() const { return m_scale; }
    qreal targetScale() const;
    bool isAnimating() const;
    // Eases from the scale now to `scale`; at once when there is no time to ease over.
    void animateTo(qreal scale);
    QVariantAnimation *animation() const { return m_animation; }

Q_SIGNALS:
    void scaleChanged(qreal scale);

private:
    void setScale(qreal scale);

    qreal m_scale = 1.0;
    QVariantAnimation *m_animation;
};

} // namespace vantrel
