/*
 * Draws a rounded row in the surface colour and paints the tinted icon itself in a 20 px slot at
 * the left. The title and value are labels in a layout whose left margin leaves room for that
 * slot. The tint is a function of the palette, called at every paint, so the icon follows palette
 * changes.
 */
#include "ui/history/InsightRow.h"

#include "ui/design/IconRegistry.h"
#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"
#include "ui/design/TypeScale.h"

#include <QHBoxLayout>
#include <QPainter>

namespace vantrel {

namespace {
constexpr int insightIconSize = 16;
constexpr int insightPadH = 16;
}

InsightRow::InsightRow(const QString &title, const QString &value, Symbol icon, TokenLabel::Token tint, QWidget *parent)
    : QWidget(parent)
    , m_value(value)
    , m_icon(icon)
    , m_tint(tint)
{
    auto *valueLabel = new TokenLabel(value, &Palette::textSecondary, TypeScale::weighted(TypeScale::body(), QFont::Medium), this);
    valueLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *layout = new QHBoxLayout(this);
    // The left margin is 16 of padding, 20 for the icon slot and a 12 px gap, 48 px in all, so the
    // title starts clear of the painted icon.
    layout->setContentsMargins(insightPadH + 20 + 12, 12, insightPadH, 12);
    layout->setSpacing(12);
    layout->addWidget(new TokenLabel(title, &Palette::textPrimary, TypeScale::body(), this));
    layout->addStretch();
    layout->addWidget(valueLabel);
}

void InsightRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(RoundedShape::path(QRectF(rect()), 8), Palette::surface(palette()));
    const QPixmap icon = IconRegistry::pixmap(m_icon, insightIconSize, m_tint(palette()), devicePixelRatioF());
    // The 16 px icon is centred in the 20 px slot, at x = 16 + 2 = 18, and centred vertically in
    // the row.
    p.drawPixmap(QPoint(insightPadH + (20 - insightIconSize) / 2, (height() - insightIconSize) / 2), icon);
}

} // namespace vantrel
