/*
 * Builds a fixed-size capsule holding a symbol and one line of text. sizeHint adds up the same
 * paddings, symbol size and spacing that paintEvent uses to place the symbol and text, so the size
 * asked for and the drawing agree. The capsule's fill and edge are the accent colour at low
 * opacity, with a stronger fill on dark palettes.
 */
#include "ui/account/BenefitPillWithIcon.h"

#include "ui/design/IconRegistry.h"
#include "ui/design/Palette.h"
#include "ui/design/TextFit.h"
#include "ui/design/TypeScale.h"

#include <QPainter>
#include <QPainterPath>

namespace vantrel {

BenefitPillWithIcon::BenefitPillWithIcon(const QString &text, Symbol icon, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_icon(icon)
{
    setFont(TypeScale::system(13, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

QSize BenefitPillWithIcon::sizeHint() const
{
    const int textHeight = QFontMetrics(font()).height();
    // Example: a text 100 px wide gives 12*2 + 13 + 6 + 100 = 143 px; a font 16 px high gives
    // max(16, 13) + 14 = 30 px.
    return {paddingH * 2 + symbolSize + spacing + TextFit::width(font(), m_text), qMax(textHeight, symbolSize) + 2 * paddingV};
}

void BenefitPillWithIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    // The half-pixel inset centres the 1 px edge on pixel centres inside the widget, so the stroke
    // is not clipped at the border.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    // A radius of half the height makes both ends fully round.
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    const QColor accent = Palette::accent(pal);
    p.fillPath(capsule, Palette::withOpacity(accent, Palette::isDark(pal) ? 0.18 : 0.1));
    p.setPen(QPen(Palette::withOpacity(accent, 0.3), 1));
    p.drawPath(capsule);

    // On dark palettes the symbol takes the primary text colour, since the accent would be faint
    // on the dark tinted fill.
    const QColor symbolColor = Palette::isDark(pal) ? Palette::textPrimary(pal) : accent;
    p.drawPixmap(QRect(paddingH, (height() - symbolSize) / 2, symbolSize, symbolSize),
                 IconRegistry::pixmap(m_icon, symbolSize, symbolColor, devicePixelRatioF()));
    p.setPen(Palette::textPrimary(pal));
    p.setFont(font());
    // The text starts where sizeHint counted it, after the left padding, the symbol and the
    // spacing.
    const int x = paddingH + symbolSize + spacing;
    p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

} // namespace vantrel
