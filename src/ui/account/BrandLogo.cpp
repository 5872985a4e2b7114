/*
 * Paints a fixed-height logo: a soft radial glow stretched sideways, centred in the widget, then
 * the tray status icon and the wordmark centred together as one group. sizeHint takes the wider of
 * the glow diameter and the icon-plus-gap-plus-text width, so for a short name the glow decides
 * the width. wordmarkFont is used both to measure and to draw the name, so the centring matches
 * what is painted.
 */
#include "ui/account/BrandLogo.h"

#include "ui/design/Palette.h"
#include "ui/design/TextFit.h"
#include "ui/design/TypeScale.h"
#include "ui/shell/TrayArtwork.h"

#include <QPainter>
#include <QRadialGradient>

namespace vantrel {

namespace {
const QString wordmark = QStringLiteral("Vantrel");
constexpr int gap = 14;
constexpr int logoHeight = 120;
}

BrandLogo::BrandLogo(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(wordmark);
}

QFont BrandLogo::wordmarkFont() const
{
    QFont font = TypeScale::system(40, QFont::Bold);
    font.setLetterSpacing(QFont::PercentageSpacing, 98);
    return font;
}

QSize BrandLogo::sizeHint() const
{
    // Example: a wordmark 180 px wide needs 64 + 14 + 180 = 258 px, which is less than 300, so the
    // hint is 300 by 120.
    return {qMax(glowDiameter, iconSize + gap + TextFit::width(wordmarkFont(), wordmark)), logoHeight};
}

void BrandLogo::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();

    // The glow: the blue at 12 % fading out, as a blurred disc would, flattened to the logo.
    const qreal radius = this->height() / 2.0;
    // The gradient is centred at the origin because the painter is moved to the widget centre
    // below.
    QRadialGradient glow(QPointF(0, 0), radius);
    const QColor blue = Palette::blue(palette());
    glow.setColorAt(0, Palette::withOpacity(blue, Palette::isDark(palette()) ? 0.24 : 0.16));
    glow.setColorAt(0.6, Palette::withOpacity(blue, 0.05));
    glow.setColorAt(1, Palette::withOpacity(blue, 0));
    // save and restore keep the translate and scale from reaching the icon and the wordmark.
    p.save();
    p.translate(centre);
    // Only x is scaled, so the circle as tall as the widget becomes an ellipse glowDiameter wide;
    // at height 120 the factor is 300 / 120 = 2.5.
    p.scale(qreal(glowDiameter) / this->height(), 1.0);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QPointF(0, 0), radius, radius);
    p.restore();

    const QFont font = wordmarkFont();
    const int textWidth = TextFit::width(font, wordmark);
    const int total = iconSize + gap + textWidth;
    // Half the space left over goes on each side of the icon-and-text group.
    const int left = (width() - total) / 2;
    const QRect iconBox(left, (this->height() - iconSize) / 2, iconSize, iconSize);
    TrayArtwork::statusIcon().paint(&p, iconBox);

    p.setFont(font);
    p.setPen(Palette::textPrimary(palette()));
    // QRect::right() is left + width - 1, so adding 1 and the gap puts the text exactly gap px
    // after the icon; the 2 extra px leave room for rounding in the measured width.
    p.drawText(QRect(iconBox.right() + 1 + gap, 0, textWidth + 2, this->height()), Qt::AlignVCenter | Qt::AlignLeft, wordmark);
}

} // namespace vantrel
