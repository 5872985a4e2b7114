/*
 * Fills its rect as a rounded shape in one palette token at a fixed opacity. Once
 * setOutlineOpacity gives a positive value, it also traces a 1 px inner outline in the same
 * colour. The token is resolved from the current palette at every paint, so a palette change needs
 * only a repaint.
 */
#include "ui/account/TintedBox.h"

#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"

#include <QPainter>

namespace vantrel {

TintedBox::TintedBox(TokenLabel::Token tint, qreal fillOpacity, int cornerRadius, QWidget *parent)
    : QWidget(parent)
    , m_tint(tint)
    , m_fillOpacity(fillOpacity)
    , m_radius(cornerRadius)
{
}

void TintedBox::setOutlineOpacity(qreal opacity)
{
    m_outlineOpacity = opacity;
    update();
}

void TintedBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tint = m_tint(palette());
    const QRectF box(rect());
    p.fillPath(RoundedShape::path(box, m_radius), Palette::withOpacity(tint, m_fillOpacity));
    if (m_outlineOpacity > 0) {
        p.setPen(QPen(Palette::withOpacity(tint, m_outlineOpacity), 1));
        p.drawPath(RoundedShape::innerStroke(box, m_radius));
    }
}

} // namespace vantrel
