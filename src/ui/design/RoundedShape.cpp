#include "ui/design/RoundedShape.h"

#include <algorithm>

namespace vantrel {

namespace {
// Each corner is one cubic from 1.28 r before the corner to 1.28 r after it, with both
// control points pulled towards the corner: close to the circle of radius r in the middle,
// with curvature that fades out along the edges.
constexpr qreal reach = 1.28;
constexpr qreal pull = 0.36;
}

QPainterPath RoundedShape::path(const QRectF &rect, qreal radius)
{
    QPainterPath p;
    if (rect.isEmpty())
        return p;
    const qreal r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2.0 / reach);
    if (r <= 0) {
        p.addRect(rect);
        return p;
    }
    const qreal e = reach * r;
    const qreal c = pull * r;
    const qreal l = rect.left(), t = rect.top(), rt = rect.right(), b = rect.bottom();
    p.moveTo(l + e, t);
    p.lineTo(rt - e, t);
    p.cubicTo(rt - c, t, rt, t + c, rt, t + e);
    p.lineTo(rt, b - e);
    p.cubicTo(rt, b - c, rt - c, b, rt - e, b);
    p.lineTo(l + e, b);
    p.cubicTo(l + c, b, l, b - c, l, b - e);
    p.lineTo(l, t + e);
    p.cubicTo(l, t + c, l + c, t, l + e, t);
    p.closeSubpath();
    return p;
}

QPainterPath RoundedShape::innerStroke(const QRectF &rect, qreal radius, qreal width)
{
    const qreal inset = width / 2.0;
    return path(rect.adjusted(inset, inset, -inset, -inset), std::max(0.0, radius - inset));
}

} // namespace vantrel
