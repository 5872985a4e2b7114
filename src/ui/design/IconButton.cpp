/*
 * Draws a fixed 28 px square button holding a registry symbol on a rounded tile, which is either
 * tinted or surface-coloured. paintTile is static so other views can draw the same tiles: the
 * fill, a text-colour wash for hover or press, and the centred symbol. The widget itself adds the
 * disabled fade and an accent focus stroke.
 */
#include "ui/design/IconButton.h"

#include "ui/design/IconRegistry.h"
#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"
#include "ui/design/TypeScale.h"

#include <QEvent>
#include <QPainter>

namespace vantrel {

IconButton::IconButton(Symbol systemImage, QWidget *parent)
    : DesignButton(parent)
    , m_symbol(systemImage)
{
    setFixedSize(side, side);
}

IconButton::IconButton(Symbol systemImage, const QColor &tint, QWidget *parent)
    : IconButton(systemImage, parent)
{
    m_tint = tint;
}

void IconButton::setSystemImage(Symbol symbol)
{
    m_symbol = symbol;
    update();
}

void IconButton::setTint(std::optional<QColor> tint)
{
    m_tint = tint;
    update();
}

QColor IconButton::tileColor() const
{
    // Without a tint, the colour is read from the current palette at each paint, so palette
    // changes carry through.
    return m_tint.value_or(Palette::surface(palette()));
}

QSize IconButton::sizeHint() const
{
    return QSize(side, side);
}

void IconButton::paintTile(QPainter &p, const QRectF &box, Symbol symbol, const QColor &tileColor, const QPalette &pal,
                           const QFont &font, qreal devicePixelRatio, Shade shade)
{
    const QPainterPath tile = RoundedShape::path(box, cornerRadius);
    p.fillPath(tile, tileColor);
    // Shade with the text colour, so hover reads on light and dark tiles alike.
    if (shade == Shade::Pressed)
        p.fillPath(tile, Palette::withOpacity(Palette::textPrimary(pal), 0.16));
    else if (shade == Shade::Hover)
        p.fillPath(tile, Palette::withOpacity(Palette::textPrimary(pal), 0.08));
    // The symbol is 1.15 times the font's pixel size, capped at 20 px so 4 px stay free on each
    // side. For example, a 13 px font gives qRound(14.95) = 15 px.
    const int symbolSize = std::min(side - 8, qRound(TypeScale::pixelSize(font) * 1.15));
    const QPixmap pm = IconRegistry::pixmap(symbol, symbolSize, Palette::textPrimary(pal), devicePixelRatio);
    // The centred position is rounded to whole pixels before drawing.
    p.drawPixmap(QPointF(box.x() + (box.width() - symbolSize) / 2, box.y() + (box.height() - symbolSize) / 2).toPoint(), pm);
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    if (!isEnabled())
        p.setOpacity(0.45);
    // Press takes precedence over hover.
    const Shade shade = isDown() ? Shade::Pressed : isHovered() ? Shade::Hover : Shade::None;
    paintTile(p, QRectF(rect()), m_symbol, tileColor(), pal, font(), devicePixelRatioF(), shade);
    if (showsFocusRing()) {
        p.setPen(QPen(Palette::accent(pal), 1.5));
        p.drawPath(RoundedShape::innerStroke(QRectF(rect()), cornerRadius, 1.5));
    }
}

} // namespace vantrel
