/*
 * Paints a rounded panel in the surface colour with a 1 px separator edge behind a vertical
 * layout. The layout is inset by the padding on every side, and callers add children through
 * contentLayout().
 */
#include "ui/history/BorderedBox.h"

#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"

#include <QPainter>
#include <QPen>
#include <QVBoxLayout>

namespace vantrel {

BorderedBox::BorderedBox(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(padding, padding, padding, padding);
    m_layout->setSpacing(12);
}

void BorderedBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The shape is taken from the current rect at each paint, so it follows every resize.
    const QRectF box(rect());
    p.fillPath(RoundedShape::path(box, cornerRadius), Palette::surface(palette()));
    p.strokePath(RoundedShape::innerStroke(box, cornerRadius), QPen(Palette::separator(palette()), 1));
}

} // namespace vantrel
