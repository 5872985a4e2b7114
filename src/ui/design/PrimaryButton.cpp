/*
 * Draws a filled accent button with an optional symbol before its title. sizeHint and paintEvent
 * measure the same content: text width plus symbol and spacing, so what is drawn centred matches
 * the size asked for. The fill darkens when pressed and lightens on hover. Changing the symbol or
 * the font makes layouts ask for the size again.
 */
#include "ui/design/PrimaryButton.h"

#include "ui/design/IconRegistry.h"
#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"
#include "ui/design/TextFit.h"
#include "ui/design/TypeScale.h"

#include <QEvent>
#include <QPainter>

namespace vantrel {

PrimaryButton::PrimaryButton(const QString &title, QWidget *parent)
    : PrimaryButton(title, Symbol(), parent)
{
}

PrimaryButton::PrimaryButton(const QString &title, Symbol systemImage, QWidget *parent)
    : DesignButton(parent)
    , m_symbol(systemImage)
{
    setText(title);
    setFont(TypeScale::weighted(TypeScale::callout(), QFont::DemiBold));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void PrimaryButton::setSystemImage(Symbol symbol)
{
    m_symbol = symbol;
    // The symbol changes both the size hint and the drawing, so geometry and paint are both
    // refreshed.
    updateGeometry();
    update();
}

int PrimaryButton::symbolSize() const
{
    // The symbol is 1.15 times the font's pixel size from TypeScale::pixelSize, rounded: 14 px
    // gives 16.1, so 16.
    return qRound(TypeScale::pixelSize(font()) * 1.15);
}

QSize PrimaryButton::sizeHint() const
{
    const QFontMetrics fm(font());
    int width = TextFit::width(font(), text());
    int height = fm.height();
    if (!m_symbol.isNull()) {
        // The spacing is added only when both a symbol and a title are present.
        width += symbolSize() + (text().isEmpty() ? 0 : symbolSpacing);
        height = std::max(height, symbolSize());
    }
    // Padding goes on the left and right only; the height never drops below minimumHeight.
    return QSize(width + 2 * horizontalPadding, std::max(height, minimumHeight));
}

QSize PrimaryButton::minimumSizeHint() const
{
    // Together with the Maximum horizontal policy, layouts keep the button at exactly its
    // content's width.
    return sizeHint();
}

void PrimaryButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    const bool pressable = looksPressable();
    // A button that does not look pressable is drawn whole at 0.45 opacity.
    const qreal opacity = pressable ? 1.0 : 0.45;
    p.setOpacity(opacity);

    QColor fill = Palette::accent(pal);
    // darker(118) divides the colour's value by 1.18, and lighter(108) multiplies it by 1.08.
    if (isDown())
        fill = fill.darker(118);
    else if (isHovered())
        fill = fill.lighter(108);
    const QRectF box = rect();
    p.fillPath(RoundedShape::path(box, cornerRadius), fill);
    // An unavailable button can hold the focus: its ring is drawn whole, in the accent along the
    // edge, since a ring in the fill's text colour fades into the faded fill.
    p.setOpacity(1.0);
    paintFocusRing(p, box, cornerRadius, pressable ? Ground::Filled : Ground::Surface);
    p.setOpacity(opacity);

    const QColor foreground = Palette::onAccent(pal);
    const QFontMetrics fm(font());
    const int textWidth = TextFit::width(font(), text());
    const bool hasSymbol = !m_symbol.isNull();
    const int contentWidth = textWidth + (hasSymbol ? symbolSize() + (text().isEmpty() ? 0 : symbolSpacing) : 0);
    // Centres the content: a width of 120 and content of 80 start it at x = 20.
    int x = (width() - contentWidth) / 2;
    if (hasSymbol) {
        const QPixmap pm = IconRegistry::pixmap(m_symbol, symbolSize(), foreground, devicePixelRatioF());
        p.drawPixmap(QPoint(x, (height() - symbolSize()) / 2), pm);
        x += symbolSize() + symbolSpacing;
    }
    p.setPen(foreground);
    // The title is fitted by TextFit::fitted to the room left after the symbol and right padding,
    // never below zero.
    const QString shown = TextFit::fitted(font(), text(), std::max(0, width() - x - horizontalPadding));
    p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

void PrimaryButton::changeEvent(QEvent *event)
{
    // The size hint depends on the font, so a font change asks layouts to measure again; the base
    // class still handles the event.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    DesignButton::changeEvent(event);
}

} // namespace vantrel
