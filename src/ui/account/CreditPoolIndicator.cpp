/*
 * Shows a pool's formatted amount above its title and paints a rounded tile behind them, tinted
 * with the same colour token as the amount. The amount is formatted once, in the constructor, and
 * amountText reads it back from the label.
 */
#include "ui/account/CreditPoolIndicator.h"

#include "ui/account/SettingsFormat.h"
#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"
#include "ui/design/TypeScale.h"

#include <QPainter>
#include <QVBoxLayout>

namespace vantrel {

CreditPoolIndicator::CreditPoolIndicator(const QString &title, qint64 amount, TokenLabel::Token color, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_amount(new TokenLabel(SettingsFormat::count(amount), color, TypeScale::weighted(TypeScale::title3(), QFont::Bold), this))
{
    auto *name = new TokenLabel(title, &Palette::textSecondary, TypeScale::caption(), this);
    m_amount->setAlignment(Qt::AlignCenter);
    name->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 10, 8, 10);
    layout->setSpacing(4);
    layout->addWidget(m_amount);
    layout->addWidget(name);
    // Expanding widths let tiles placed in one row share it equally; the height stays at the
    // layout's natural size.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString CreditPoolIndicator::amountText() const
{
    return m_amount->text();
}

void CreditPoolIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The colour token is applied to the current palette on each paint, so a palette change
    // repaints the tile in the new shade; the corners are 8 px.
    p.fillPath(RoundedShape::path(QRectF(rect()), 8), Palette::withOpacity(m_color(palette()), 0.1));
}

} // namespace vantrel
