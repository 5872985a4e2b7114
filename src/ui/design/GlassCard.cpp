/*
 * Paints a translucent card: a rounded fill of the surface colour at 55 % opacity on dark palettes
 * or 60 % on light ones. A one-pixel inner edge follows, whose white fades diagonally from 35 % to
 * 5 % opacity.
 */
#include "ui/design/GlassCard.h"

#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"

#include <QLinearGradient>
#include <QPainter>

namespace vantrel {

GlassCard::GlassCard(QWidget *parent)
    : Card(parent)
{
}

GlassCard::GlassCard(QWidget *content, QWidget *parent)
    : Card(parent)
{
    setContent(content);
}

QColor GlassCard::materialColor(const QPalette &palette)
{
    return Palette::withOpacity(Palette::surface(palette), Palette::isDark(palette) ? 0.55 : 0.6);
}

void GlassCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    p.fillPath(RoundedShape::path(box, cornerRadius), materialColor(palette()));

    // The gradient spans the box from corner to corner, so the top-left stretch of the edge is the
    // brightest.
    QLinearGradient edge(box.topLeft(), box.bottomRight());
    edge.setColorAt(0, Palette::withOpacity(Qt::white, edgeStartOpacity));
    edge.setColorAt(1, Palette::withOpacity(Qt::white, edgeEndOpacity));
    QPen pen(QBrush(edge), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    p.setPen(pen);
    p.drawPath(RoundedShape::innerStroke(box, cornerRadius));
}

} // namespace vantrel
