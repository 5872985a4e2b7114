#pragma once

#include <QPainterPath>
#include <QRectF>

namespace vantrel {

// Rounded rectangles with continuous corners: the curve eases into the straight edges instead
// of meeting them at a circle's tangent, so large radii read as soft rather than "stamped".
class RoundedShape
{
public:
    static QPainterPath path(const QRectF &rect, qreal radius);
    // The path of a 1-px stroke drawn inside rect (half a pixel in from each edge).
    static QPainterPath innerStroke(const QRectF &rect, qreal radius, qreal width = 1.0);
};

} // namespace vantrel
