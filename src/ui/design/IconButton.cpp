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
    return m_tint.value_or(Palette::surface(palette()));
}

QSize IconButton::sizeHint() const
{
    return QSize(side, side);
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    if (!isEnabled())
        p.setOpacity(0.45);
    const QPainterPath tile = RoundedShape::path(QRectF(rect()), cornerRadius);
    p.fillPath(tile, tileColor());
    // Shade with the text colour, so hover reads on light and dark tiles alike.
    if (isDown())
        p.fillPath(tile, Palette::withOpacity(Palette::textPrimary(pal), 0.16));
    else if (isHovered())
        p.fillPath(tile, Palette::withOpacity(Palette::textPrimary(pal), 0.08));
    if (showsFocusRing()) {
        p.setPen(QPen(Palette::accent(pal), 1.5));
        p.drawPath(RoundedShape::innerStroke(QRectF(rect()), cornerRadius, 1.5));
    }
    const int symbolSize = std::min(side - 8, qRound(TypeScale::pixelSize(font()) * 1.15));
    const QPixmap pm = IconRegistry::pixmap(m_symbol, symbolSize, Palette::textPrimary(pal), devicePixelRatioF());
    p.drawPixmap(QPoint((width() - symbolSize) / 2, (height() - symbolSize) / 2), pm);
}

} // namespace vantrel
