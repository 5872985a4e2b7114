/*
 * Paints a settings card: a rounded filled surface with a one-pixel border and a faint drop
 * shadow. It holds a title row above a body layout that callers fill through body(). The radius
 * passed to the constructor is used for both the shadow and the painted shape, so the two line up.
 */
#include "ui/account/SettingsCard.h"

#include "ui/account/SymbolView.h"
#include "ui/design/DropShadow.h"
#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"
#include "ui/design/TypeScale.h"

#include <QHBoxLayout>
#include <QPainter>

namespace vantrel {

SettingsCard::SettingsCard(Symbol symbol, TokenLabel::Token symbolTint, const QString &title, int cornerRadius, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_radius(cornerRadius)
    , m_body(new QVBoxLayout)
{
    // The shadow's last value is the card's radius, so its outline follows the rounded corners.
    new DropShadow(this, ShadowSpec{QColor::fromRgbF(0, 0, 0, 0.05), 8, 0, 2, qreal(cornerRadius)});
    const QFont titleFont = TypeScale::weighted(TypeScale::title(), QFont::DemiBold);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    // The symbol is sized from the title font, about 15% larger. A 16-pixel title font gives an
    // 18-pixel symbol.
    titleRow->addWidget(new SymbolView(symbol, symbolTint, int(TypeScale::pixelSize(titleFont) * 1.15), this));
    titleRow->addWidget(new TokenLabel(title, &Palette::textPrimary, titleFont, this));
    titleRow->addStretch(1);

    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(12);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(16);
    layout->addLayout(titleRow);
    layout->addLayout(m_body);
}

void SettingsCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    p.fillPath(RoundedShape::path(box, m_radius), Palette::surface(palette()));
    // The border is drawn after the fill so it stays visible on top of the surface.
    p.setPen(QPen(Palette::separator(palette()), 1));
    p.drawPath(RoundedShape::innerStroke(box, m_radius));
}

} // namespace vantrel
