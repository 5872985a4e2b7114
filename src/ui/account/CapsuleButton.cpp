/*
 * Sizes and paints a capsule button whose paddings come from the caller. sizeHint and paintEvent
 * share one layout: the optional symbol, then the title. The fill is the primary text colour at
 * low opacity, raised while the button is hovered or pressed; the edge is a separator hairline,
 * and an accent ring is drawn when showsFocusRing says so.
 */
#include "ui/account/CapsuleButton.h"

#include "ui/design/IconRegistry.h"
#include "ui/design/Palette.h"
#include "ui/design/TextFit.h"
#include "ui/design/TypeScale.h"

#include <QPainter>
#include <QPainterPath>

namespace vantrel {

CapsuleButton::CapsuleButton(const QString &title, Symbol symbol, int paddingH, int paddingV, QWidget *parent)
    : DesignButton(parent)
    , m_symbol(symbol)
    , m_paddingH(paddingH)
    , m_paddingV(paddingV)
{
    setText(title);
    setFont(TypeScale::system(textSize, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CapsuleButton::sizeHint() const
{
    // A null symbol reserves no room, and drops the spacing after it as well.
    const int symbolWidth = m_symbol.isNull() ? 0 : symbolSize + spacing;
    const int textHeight = QFontMetrics(font()).height();
    return {symbolWidth + TextFit::width(font(), text()) + 2 * m_paddingH, qMax(textHeight, symbolSize) + 2 * m_paddingV};
}

void CapsuleButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    // Examples: dark and pressed gives 0.08 + 0.08 = 0.16; light and hovered gives 0.05 + 0.04 =
    // 0.09. When the button is pressed, the hover is not added.
    qreal fill = Palette::isDark(pal) ? 0.08 : 0.05;
    if (isDown())
        fill += 0.08;
    else if (isHovered())
        fill += 0.04;
    QPainterPath capsule;
    capsule.addRoundedRect(box, radius, radius);
    p.fillPath(capsule, Palette::withOpacity(Palette::textPrimary(pal), fill));
    p.setPen(QPen(Palette::separator(pal), 1));
    p.drawPath(capsule);
    if (showsFocusRing()) {
        p.setPen(QPen(Palette::accent(pal), 2));
        // The ring is inset 1 px with the radius reduced by 1 so it follows the capsule's inner
        // edge.
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }

    QColor ink = Palette::textPrimary(pal);
    if (!isEnabled())
        ink = Palette::withOpacity(ink, 0.4);
    int x = m_paddingH;
    if (!m_symbol.isNull()) {
        const QPixmap glyph = IconRegistry::pixmap(m_symbol, symbolSize, ink, devicePixelRatioF());
        p.drawPixmap(QRect(x, (height() - symbolSize) / 2, symbolSize, symbolSize), glyph);
        x += symbolSize + spacing;
    }
    p.setPen(ink);
    p.setFont(font());
    // The text rect ends at the right padding, plus 1 px of slack for rounding in the measured
    // width.
    p.drawText(QRect(x, 0, width() - x - m_paddingH + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace vantrel
