/*
 * Wraps an EasedScale in a graphics effect installed on the target widget. Each scale step
 * enlarges the painted bounds and repaints. draw() renders the widget and its children as one
 * pixmap, transformed about the pixmap's centre.
 */
#include "ui/design/ScaleEffect.h"

#include <QPainter>
#include <QWidget>

#include <cmath>

namespace vantrel {

ScaleEffect::ScaleEffect(QWidget *target, int durationMs)
    : QGraphicsEffect(target)
    , m_scale(new EasedScale(durationMs, this))
{
    // The area drawn grows and shrinks with the scale.
    connect(m_scale, &EasedScale::scaleChanged, this, [this] {
        updateBoundingRect();
        update();
    });
    target->setGraphicsEffect(this);
}

QRectF ScaleEffect::boundingRectFor(const QRectF &rect) const
{
    if (scale() <= 1.0)
        return rect;
    // Half the growth on each side, rounded up plus one pixel of slack: a 100 px wide widget at
    // scale 1.1 gets dx = 5 + 1 = 6.
    const qreal dx = std::ceil(rect.width() * (scale() - 1.0) / 2.0) + 1;
    const qreal dy = std::ceil(rect.height() * (scale() - 1.0) / 2.0) + 1;
    return rect.adjusted(-dx, -dy, dx, dy);
}

void ScaleEffect::draw(QPainter *painter)
{
    // At (about) 1 the source is drawn directly, with no pixmap and no smoothing.
    if (qFuzzyCompare(scale(), 1.0)) {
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
    painter->scale(scale(), scale());
    painter->translate(-centre);
    painter->drawPixmap(offset, picture);
    painter->restore();
}

} // namespace vantrel
