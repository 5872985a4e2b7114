/*
 * Paints a button as a rounded fill of one palette token, with an optional white symbol and a
 * white title centred on it. The fill is adjusted at paint time in a fixed order: first the
 * dark-palette correction, then the press or hover shade, then the disabled fade.
 */
#include "ui/account/TintedButton.h"

#include "ui/design/IconRegistry.h"
#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"
#include "ui/design/TextFit.h"

#include <QPainter>

namespace vantrel {

namespace {
constexpr int tintedSpacing = 8;
}

TintedButton::TintedButton(const QString &title, Symbol symbol, TokenLabel::Token fill, const QFont &font, QMargins padding,
                           int cornerRadius, QWidget *parent)
    : DesignButton(parent)
    , m_symbol(symbol)
    , m_fill(fill)
    , m_padding(padding)
    , m_radius(cornerRadius)
{
    setText(title);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TintedButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The symbol slot is reserved at the full font height plus the spacing, while paintEvent draws
    // the symbol 2 px smaller; a null symbol reserves nothing.
    const int symbolWidth = m_symbol.isNull() ? 0 : metrics.height() + tintedSpacing;
    return {m_padding.left() + symbolWidth + TextFit::width(font(), text()) + m_padding.right(),
            m_padding.top() + metrics.height() + m_padding.bottom()};
}

void TintedButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    QColor fill = m_fill(pal);
    // Dark palettes lighten their named colours for text; under white text they go back down.
    if (Palette::isDark(pal) && m_fill != &Palette::accent && fill.lightness() > 140)
        fill = fill.darker(135);
    if (isDown())
        fill = fill.darker(115);
    else if (isHovered())
        fill = fill.lighter(110);
    // Applied last so the fade also covers a pressed or hovered colour.
    if (!isEnabled())
        fill = Palette::withOpacity(fill, 0.45);
    const QRectF box(rect());
    p.fillPath(RoundedShape::path(box, m_radius), fill);
    paintFocusRing(p, box, m_radius, Ground::Filled);

    const QFontMetrics metrics(font());
    const int symbolSize = metrics.height() - 2;
    const int symbolWidth = m_symbol.isNull() ? 0 : symbolSize + tintedSpacing;
    const int contentWidth = symbolWidth + TextFit::width(font(), text());
    int x = (width() - contentWidth) / 2;
    const QColor ink = Qt::white;
    if (!m_symbol.isNull()) {
        p.drawPixmap(QRect(x, (height() - symbolSize) / 2, symbolSize, symbolSize),
                     IconRegistry::pixmap(m_symbol, symbolSize, ink, devicePixelRatioF()));
        x += symbolWidth;
    }
    p.setPen(ink);
    p.setFont(font());
    // The rect runs from x to the right edge, so a title wider than the button is clipped there.
    p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace vantrel
