/*
 * Holds a scale value and eases it toward each new target along an in-out quadratic curve,
 * emitting scaleChanged for every distinct value on the way. animateTo restarts the animation from
 * the current scale, so a target changed mid-ease continues smoothly from where the value stands.
 */
#include "ui/design/EasedScale.h"

#include <QVariantAnimation>

namespace vantrel {

EasedScale::EasedScale(int durationMs, QObject *parent)
    : QObject(parent)
    , m_animation(new QVariantAnimation(this))
{
    m_animation->setDuration(durationMs);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    m_animation->setStartValue(1.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { setScale(value.toReal()); });
}

qreal EasedScale::targetScale() const
{
    return m_animation->endValue().toReal();
}

bool EasedScale::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void EasedScale::animateTo(qreal scale)
{
    m_animation->stop();
    m_animation->setStartValue(m_scale);
    m_animation->setEndValue(scale);
    // A zero duration or an unchanged target jumps straight there, and setScale emits only if the
    // value actually moved.
    if (m_animation->duration() <= 0 || qFuzzyCompare(m_scale, scale)) {
        setScale(scale);
        return;
    }
    m_animation->start();
}

void EasedScale::setScale(qreal scale)
{
    if (qFuzzyCompare(scale, m_scale))
        return;
    m_scale = scale;
    Q_EMIT scaleChanged(scale);
}

} // namespace vantrel
