/*
 * Paints a state view's large symbol: a circle of the tint at 10 % with the symbol centred on it.
 * The constructor fixes the widget to a square of the given diameter, so the circle fills it
 * exactly.
 */
#include "ui/history/StateSymbol.h"

#include "ui/design/IconRegistry.h"
#include "ui/design/Palette.h"

#include <QPainter>

namespace vantrel {

StateSymbol::StateSymbol(Symbol symbol, TokenLabel::Token tint, int diameter, QWidget *parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_tint(tint)
{
    setFixedSize(diameter, diameter);
}

void StateSymbol::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tint = m_tint(palette());
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::withOpacity(tint, 0.1));
    p.drawEllipse(QRectF(rect()));
    // Integer arithmetic. The default 80 px diameter gives a 32 px symbol, drawn at offset 24 on
    // both axes.
    const int side = width() * 2 / 5;
    const QPixmap icon = IconRegistry::pixmap(m_symbol, side, tint, devicePixelRatioF());
    p.drawPixmap(QPoint((width() - side) / 2, (height() - side) / 2), icon);
}

} // namespace vantrel
