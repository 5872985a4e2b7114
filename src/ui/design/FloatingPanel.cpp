/*
 * Paints a floating panel as a pre-rendered shadow image under a rounded, window-coloured fill
 * with a one-pixel separator edge. The shadow is rendered again only when the shape size or device
 * pixel ratio changes.
 */
#include "ui/design/FloatingPanel.h"

#include "ui/design/DropShadow.h"
#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"

#include <QPainter>

#include <cmath>

namespace vantrel {

QMargins FloatingPanel::shadowRoom() const
{
    const int blur = DropShadow::blurReach(m_shadow);
    const int dx = int(std::ceil(std::abs(m_shadow.x))), dy = int(std::ceil(std::abs(m_shadow.y)));
    return QMargins(blur + dx, blur + dy, blur + dx, blur + dy);
}

void FloatingPanel::paint(QPainter &p, const QRectF &box, const QPalette &palette, qreal dpr)
{
    const QSize shape = box.size().toSize();
    if (m_cache.isNull() || m_cache.devicePixelRatio() != dpr || m_cacheShape != shape) {
        m_cache = DropShadow::render(shape, m_shadow, dpr);
        m_cacheShape = shape;
    }
    // The image carries the same blur reach on each side, so half its extra width is that reach.
    // Drawing back by the reach and then adding the offset lines the shape up with the box.
    const qreal reach = (m_cache.deviceIndependentSize().width() - box.width()) / 2.0;
    p.drawImage(box.topLeft() + QPointF(m_shadow.x - reach, m_shadow.y - reach), m_cache);
    p.fillPath(RoundedShape::path(box, m_shadow.cornerRadius), Palette::bg(palette));
    p.setPen(QPen(Palette::separator(palette), 1));
    p.drawPath(RoundedShape::innerStroke(box, m_shadow.cornerRadius));
}

} // namespace vantrel
