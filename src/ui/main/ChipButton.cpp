/*
 * Paints a chip button: a rounded tile of the window colour with a separator-coloured edge, a
 * symbol and a title fitted to the remaining width. The constructor, setSymbol and setInteractive
 * keep the state that paintEvent and sizeHint read.
 */
#include "ui/main/ChipButton.h"

#include "ui/design/IconRegistry.h"
#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"
#include "ui/design/TextFit.h"
#include "ui/design/TypeScale.h"

#include <QPainter>

namespace vantrel {

ChipButton::ChipButton(const QString &title, Symbol symbol, QWidget *parent)
    : DesignButton(parent)
    , m_symbol(symbol)
{
    setText(title);
    setFont(TypeScale::weighted(TypeScale::body(), QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void ChipButton::setSymbol(Symbol symbol, const QColor &color)
{
    m_symbol = symbol;
    m_symbolColor = color;
    update();
}

void ChipButton::setInteractive(bool interactive)
{
    m_interactive = interactive;
    setFocusPolicy(interactive ? Qt::TabFocus : Qt::NoFocus);
    // A non-interactive chip lets mouse events through to the widget beneath, so it never becomes
    // hovered or down.
    setAttribute(Qt::WA_TransparentForMouseEvents, !interactive);
    setCursor(interactive ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QSize ChipButton::sizeHint() const
{
    // Padding on both sides, then symbol, gap and text: 2·16 + 18 + 8 = 58 px plus the title's
    // width, so a 60 px title gives 118.
    return QSize(2 * horizontalPadding + symbolSize + spacing + TextFit::width(font(), text()), height);
}

void ChipButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    const QRectF box(rect());
    const QPainterPath shape = RoundedShape::path(box, cornerRadius);
    p.fillPath(shape, Palette::bg(pal));
    // Press is tested before hover, so a pressed chip gets the stronger 0.12 shade rather than
    // 0.06.
    if (m_interactive && isDown())
        p.fillPath(shape, Palette::withOpacity(Palette::textPrimary(pal), 0.12));
    else if (m_interactive && isHovered())
        p.fillPath(shape, Palette::withOpacity(Palette::textPrimary(pal), 0.06));
    p.setPen(QPen(Palette::separator(pal), 1));
    p.drawPath(RoundedShape::innerStroke(box, cornerRadius));
    if (showsFocusRing()) {
        p.setPen(QPen(Palette::accent(pal), 1.5));
        p.drawPath(RoundedShape::innerStroke(box, cornerRadius, 1.5));
    }
    const QColor symbolColor = m_symbolColor.isValid() ? m_symbolColor : Palette::textPrimary(pal);
    int x = horizontalPadding;
    // The symbol is centred on the fixed 40 px height: (40 − 18) / 2 = 11 px from the top.
    p.drawPixmap(QPoint(x, (height - symbolSize) / 2), IconRegistry::pixmap(m_symbol, symbolSize, symbolColor, devicePixelRatioF()));
    x += symbolSize + spacing;
    p.setFont(font());
    p.setPen(Palette::textPrimary(pal));
    // Text starts at x = 16 + 18 + 8 = 42.
    p.drawText(QRect(x, 0, width() - x - horizontalPadding + 1, QWidget::height()), Qt::AlignLeft | Qt::AlignVCenter,
               TextFit::fitted(font(), text(), width() - x - horizontalPadding + 1));
}

} // namespace vantrel
