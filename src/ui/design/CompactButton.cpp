/*
 * Draws a fixed-size compact button. sizeHint adds the padding, the symbol and the measured text
 * width. paintEvent fills a rounded shape chosen by kind and shades it for hover and press, adds a
 * focus ring, then centres the symbol and title using those same widths.
 */
#include "ui/design/CompactButton.h"

#include "ui/design/IconRegistry.h"
#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"
#include "ui/design/TextFit.h"
#include "ui/design/TypeScale.h"

#include <QEvent>
#include <QPainter>
#include <QPen>

namespace vantrel {

CompactButton::CompactButton(const QString &title, Kind kind, QWidget *parent)
    : CompactButton(title, Symbol(), kind, parent)
{
}

CompactButton::CompactButton(const QString &title, Symbol systemImage, Kind kind, QWidget *parent)
    : DesignButton(parent)
    , m_kind(kind)
    , m_symbol(systemImage)
{
    setText(title);
    setFont(TypeScale::weighted(TypeScale::subheadline(), kind == Kind::Prominent ? QFont::DemiBold : QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CompactButton::sizeHint() const
{
    // The spacing counts only when there is both a symbol and a title. For example, a symbol with
    // a 60 px title gives 28 + 14 + 6 + 60 = 108 wide and 32 high.
    const int symbol = m_symbol.isNull() ? 0 : symbolSize + (text().isEmpty() ? 0 : symbolSpacing);
    return QSize(2 * horizontalPadding + symbol + TextFit::width(font(), text()), height);
}

QSize CompactButton::minimumSizeHint() const
{
    // Equal to sizeHint, so layouts never squeeze the title; with the fixed size policy the button
    // stays at that size.
    return sizeHint();
}

void CompactButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    if (!isEnabled())
        p.setOpacity(0.45);
    const bool hovered = underMouse() && isEnabled();
    const QRectF box(rect());
    QColor fill;
    QColor foreground;
    if (m_kind == Kind::Prominent) {
        fill = Palette::accent(pal);
        // Press darkens the accent and takes precedence over hover, which lightens it.
        fill = isDown() ? fill.darker(118) : (hovered ? fill.lighter(108) : fill);
        foreground = Palette::onAccent(pal);
    } else {
        // Bordered: the text colour is laid over the surface at 12% when pressed, 6% when hovered
        // and not at all at rest.
        const QColor shade = Palette::withOpacity(Palette::textPrimary(pal), isDown() ? 0.12 : (hovered ? 0.06 : 0.0));
        fill = Palette::over(shade, Palette::surface(pal));
        foreground = Palette::textPrimary(pal);
    }
    p.fillPath(RoundedShape::path(box, cornerRadius), fill);
    if (m_kind == Kind::Bordered)
        p.strokePath(RoundedShape::innerStroke(box, cornerRadius), QPen(Palette::separator(pal), 1));
    paintFocusRing(p, box, cornerRadius, m_kind == Kind::Prominent ? Ground::Filled : Ground::Surface);

    const int textWidth = TextFit::width(font(), text());
    const bool hasSymbol = !m_symbol.isNull();
    const int contentWidth = textWidth + (hasSymbol ? symbolSize + (text().isEmpty() ? 0 : symbolSpacing) : 0);
    // The same sum as sizeHint, so at the hinted width x lands on the padding. For example, (108 −
    // 80) / 2 = 14.
    int x = (width() - contentWidth) / 2;
    if (hasSymbol) {
        p.drawPixmap(QPoint(x, (QWidget::height() - symbolSize) / 2), IconRegistry::pixmap(m_symbol, symbolSize, foreground, devicePixelRatioF()));
        x += symbolSize + symbolSpacing;
    }
    p.setPen(foreground);
    p.setFont(font());
    p.drawText(QRect(x, 0, textWidth + 1, QWidget::height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace vantrel
