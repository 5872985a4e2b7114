#include "ui/design/ScaleEffect.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

#include <cmath>

namespace vantrel {

ScaleEffect::ScaleEffect(QWidget *target, int durationMs)
    : QGraphicsEffect(target)
    , m_animation(new QVariantAnimation(this))
{
    m_animation->setDuration(durationMs);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    m_animation->setStartValue(1.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { setScale(value.toReal()); });
    target->setGraphicsEffect(this);
}

qreal ScaleEffect::targetScale() const
{
    return m_animation->endValue().toReal();
}

bool ScaleEffect::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void ScaleEffect::animateTo(qreal scale)
{
    m_animation->stop();
    m_animation->setStartValue(m_scale);
    m_animation->setEndValue(scale);
    if (m_animation->duration() <= 0 || qFuzzyCompare(m_scale, scale)) {
        setScale(scale);
        return;
    }
    m_animation->start();
}

void ScaleEffect::setScale(qreal scale)
{
    if (qFuzzyCompare(scale, m_scale))
        return;
    // The area drawn grows and shrinks with the scale.
    m_scale = scale;
    updateBoundingRect();
    update();
}

QRectF ScaleEffect::boundingRectFor(const QRectF &rect) const
{
    if (m_scale <= 1.0)
        return rect;
    const qreal dx = std::ceil(rect.width() * (m_scale - 1.0) / 2.0) + 1;
    const qreal dy = std::ceil(rect.height() * (m_scale - 1.0) / 2.0) + 1;
    return rect.adjusted(-dx, -dy, dx, dy);
}

void ScaleEffect::draw(QPainter *painter)
{
    if (qFuzzyCompare(m_scale, 1.0)) {
        drawSource(painter);
        return;
    }
    // The source draws itself through the painter's transform: text and shapes stay sharp.
    const QPointF centre = sourceBoundingRect(Qt::LogicalCoordinates).center();
    painter->save();
    painter->translate(centre);
    painter->scale(m_scale, m_scale);
    painter->translate(-centre);
    drawSource(painter);
    painter->restore();
}

} // namespace vantrel
