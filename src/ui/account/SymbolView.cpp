/*
 * Draws one tinted symbol centred in a fixed-size box. The box is m_size tall and m_boxWidth wide;
 * setBoxWidth can widen it but never makes it narrower than the symbol.
 */
#include "ui/account/SymbolView.h"

#include "ui/design/IconRegistry.h"

#include <QPainter>

namespace vantrel {

SymbolView::SymbolView(Symbol symbol, TokenLabel::Token tint, int size, QWidget *parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_tint(tint)
    , m_size(size)
    , m_boxWidth(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolView::setSymbol(Symbol symbol)
{
    // Setting the same symbol again skips the repaint.
    if (m_symbol == symbol)
        return;
    m_symbol = symbol;
    update();
}

void SymbolView::setTint(TokenLabel::Token tint)
{
    m_tint = tint;
    update();
}

void SymbolView::setBoxWidth(int width)
{
    // For example, with size 14, a width of 20 gives a 20-wide box, while a width of 10 is raised
    // to 14.
    m_boxWidth = qMax(width, m_size);
    updateGeometry();
}

QSize SymbolView::sizeHint() const
{
    return {m_boxWidth, m_size};
}

void SymbolView::paintEvent(QPaintEvent *)
{
    if (m_symbol.isNull())
        return;
    QPainter p(this);
    // The tint is resolved against the current palette at each paint, so a palette change shows on
    // the next repaint.
    const QColor color = m_tint(palette());
    const QPixmap pixmap = IconRegistry::pixmap(m_symbol, m_size, color, devicePixelRatioF());
    // Centred with integer division: a 20-wide box with a 14-pixel symbol leaves 3 pixels on each
    // side.
    const QRect box((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size);
    p.drawPixmap(box, pixmap);
}

} // namespace vantrel
