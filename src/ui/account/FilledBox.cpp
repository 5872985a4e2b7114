/*
 * Paints a rounded box filled with its palette tint at a fixed opacity, plus an optional one-pixel
 * outline in the same tint; the tint is looked up from the widget's palette on each paint.
 */
#include "ui/account/FilledBox.h"

#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"

#include <QPainter>

namespace vantrel {

FilledBox::FilledBox(TokenLabel::Token tint, qreal fillOpacity, int cornerRadius, QWidget *parent)
    : QWidget(parent)
    , m_tint(tint)
    , m_fillOpacity(fillOpacity)
    , m_radius(cornerRadius)
{
}

void FilledBox::setOutlineOpacity(qreal opacity)
{
    m_outlineOpacity = opacity;
    // Schedules a repaint so a changed opacity shows without waiting for another paint.
    update();
}

void FilledBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tint = m_tint(palette());
    const QRectF box(rect());
    p.fillPath(RoundedShape::path(box, m_radius), Palette::withOpacity(tint, m_fillOpacity));
    // Any opacity of zero or below draws no outline, so the default leaves only the fill.
    if (m_outlineOpacity > 0) {
        p.setPen(QPen(Palette::withOpacity(tint, m_outlineOpacity), 1));
        p.drawPath(RoundedShape::innerStroke(box, m_radius));
    }
}

} // namespace vantrel
