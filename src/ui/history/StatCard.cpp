#include "ui/history/StatCard.h"

#include "ui/design/DropShadow.h"
#include "ui/design/EasedScale.h"
#include "ui/design/HoverGrowth.h"
#include "ui/design/IconRegistry.h"
#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"
#include "ui/design/TypeScale.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPen>
#include <QVBoxLayout>

#include <algorithm>

namespace vantrel {

namespace {
// The lifted card's shadow, from none at rest (`lift` 0) to the full one under the pointer (1):
// the shared shadow colour at a fifth of its opacity.
ShadowSpec hoverShadow(qreal lift)
{
    ShadowSpec look = ShadowSpec::card();
    look.color = Palette::withOpacity(ShadowSpec::card().color, 0.2 * lift);
    look.radius *= lift;
    look.y *= lift;
    return look;
}
}

StatCard::StatCard(const QString &title, const QString &value, Symbol icon, TokenLabel::Token tint, Style style,
                   QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_icon(icon)
    , m_tint(tint)
    , m_style(style)
{
    const bool header = style == Style::Header;
    QFont valueFont = TypeScale::weighted(TypeScale::title(), QFont::Bold);
    if (header) {
        valueFont = TypeScale::monoCaption();
        valueFont.setPixelSize(17);
        valueFont.setWeight(QFont::Bold);
    }
    m_value = new TokenLabel(value, &Palette::textPrimary, valueFont, this);
    QFont titleFont = TypeScale::weighted(TypeScale::caption(), QFont::Medium);
    if (header)
        titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    auto *caption = new TokenLabel(header ? title.toUpper() : title, &Palette::textSecondary, titleFont, this);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(header ? 3 : 2);
    texts->addWidget(m_value);
    texts->addWidget(caption);

    auto *row = new QHBoxLayout(this);
    row->setSpacing(header ? 14 : 12);
    row->setContentsMargins(16, header ? 12 : 16, 18, header ? 12 : 16);
    // Qt adds no layout spacing next to a spacer: the gap after the tile is part of it.
    row->addSpacing(tileSide() + (header ? 14 : 12));
    row->addLayout(texts);
    row->addStretch();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    if (header) {
        setAttribute(Qt::WA_Hover);
        m_shadow = new DropShadow(this, hoverShadow(0));
        // The row the header cards sit in is as tall as they are: the lifted card's shadow
        // falls on what lies around it.
        m_shadow->setFindsRoom(true);
        m_growth = new HoverGrowth(this, hoveredScale, hoverDurationMs);
        // The shadow deepens and fades with the growth, on the same easing.
        connect(m_growth->scale(), &EasedScale::scaleChanged, this, [this](qreal scale) {
            m_shadow->setLook(hoverShadow(std::clamp((scale - 1.0) / (hoveredScale - 1.0), 0.0, 1.0)));
        });
    }
}

int StatCard::tileSide() const
{
    return m_style == Style::Header ? 36 : 40;
}

void StatCard::setValue(const QString &value)
{
    m_value->setText(value);
}

QString StatCard::value() const
{
    return m_value->text();
}

void StatCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    const QColor tint = m_tint(pal);
    const bool header = m_style == Style::Header;
    const QRectF box = QRectF(rect());
    p.fillPath(RoundedShape::path(box, header ? 14 : 12), Palette::surface(pal));
    p.strokePath(RoundedShape::innerStroke(box, header ? 14 : 12), QPen(Palette::withOpacity(tint, header ? 0.14 : 0.1), 1));

    const int side = tileSide();
    const QRectF tile(16, (height() - side) / 2.0, side, side);
    p.fillPath(RoundedShape::path(tile, 8), Palette::withOpacity(tint, header ? 0.15 : 0.1));
    if (header)
        p.strokePath(RoundedShape::innerStroke(tile, 8), QPen(Palette::withOpacity(tint, 0.3), 1));
    const int iconSize = header ? 16 : 20;
    const QPixmap icon = IconRegistry::pixmap(m_icon, iconSize, tint, devicePixelRatioF());
    p.drawPixmap(QPointF(tile.center().x() - iconSize / 2.0, tile.center().y() - iconSize / 2.0), icon);
}

} // namespace vantrel
