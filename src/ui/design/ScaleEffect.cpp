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
    // The widget and its children as one picture (at the screen's pixel density), drawn scaled.
    QPoint offset;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (picture.isNull())
        return;
    const QPointF centre = QRectF(offset, picture.deviceIndependentSize()).center();
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(centre);
    painter->scale(m_scale, m_scale);
    painter->translate(-centre);
    painter->drawPixmap(offset, picture);
    painter->restore();
}

} // namespace vantrel
