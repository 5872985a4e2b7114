/*
 * Builds the animations that loading views share as QVariantAnimations parented to `owner`, so
 * each is deleted with it. Callers start them, and current() reads their value, falling back to
 * `rest` when stopped or paused.
 */
#include "ui/design/Motion.h"

namespace vantrel {

QVariantAnimation *Motion::turning(QObject *owner)
{
    auto *turning = new QVariantAnimation(owner);
    turning->setStartValue(0.0);
    turning->setEndValue(360.0);
    turning->setDuration(1000);
    // A loop count of -1 repeats until stopped.
    turning->setLoopCount(-1);
    turning->setEasingCurve(QEasingCurve::Linear);
    return turning;
}

QVariantAnimation *Motion::entrance(QObject *owner, int durationMs)
{
    auto *entrance = new QVariantAnimation(owner);
    entrance->setStartValue(0.0);
    entrance->setEndValue(1.0);
    entrance->setDuration(durationMs);
    entrance->setEasingCurve(QEasingCurve::InOutQuad);
    return entrance;
}

qreal Motion::current(const QVariantAnimation *animation, qreal rest)
{
    return animation->state() == QAbstractAnimation::Running ? animation->currentValue().toReal() : rest;
}

} // namespace vantrel
