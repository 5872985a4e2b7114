#include "ui/design/SurfaceCard.h"

#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"

#include <QPainter>

namespace vantrel {

SurfaceCard::SurfaceCard(QWidget *parent)
    : Card(parent)
{
}

SurfaceCard::SurfaceCard(QWidget *content, QWidget *parent)
    : Card(parent)
{
    setContent(content);
}

void SurfaceCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    p.fillPath(RoundedShape::path(QRectF(rect()), cornerRadius), Palette::surface(pal));
    // On dark palettes the shadow all but vanishes: a faint edge keeps the card's outline.
    if (Palette::isDark(pal)) {
        p.setPen(QPen(Palette::withOpacity(Qt::white, 0.06), 1));
        p.drawPath(RoundedShape::innerStroke(QRectF(rect()), cornerRadius));
    }
}

} // namespace vantrel
