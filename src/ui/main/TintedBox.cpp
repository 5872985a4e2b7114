/*
 * Paints a rounded box in the colour its Tint function gives for the current palette: a fill at
 * 10% opacity and a 1-pixel inner edge at 30%. Children go in a horizontal row with 16 by 10
 * margins. The Tint is called on each paint, so palette changes show at once.
 */
#include "ui/main/TintedBox.h"

#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"

#include <QHBoxLayout>
#include <QPainter>

namespace vantrel {

TintedBox::TintedBox(Tint tint, int cornerRadius, QWidget *parent)
    : QWidget(parent)
    , m_tint(tint)
    , m_cornerRadius(cornerRadius)
    , m_row(new QHBoxLayout(this))
{
    m_row->setContentsMargins(16, 10, 16, 10);
    m_row->setSpacing(8);
}

void TintedBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = m_tint(palette());
    const QRectF box(rect());
    p.fillPath(RoundedShape::path(box, m_cornerRadius), Palette::withOpacity(color, 0.1));
    p.setPen(QPen(Palette::withOpacity(color, 0.3), 1));
    p.drawPath(RoundedShape::innerStroke(box, m_cornerRadius));
}

} // namespace vantrel
