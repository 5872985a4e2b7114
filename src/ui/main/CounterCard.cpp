/*
 * Builds a counter card from an accent-tinted symbol beside a large figure over its caption, all
 * placed in the card's content area. The figure starts at "0" and changes only through setValue.
 * The symbol is a pixmap drawn in the palette's accent colour, so it is drawn again whenever the
 * palette changes.
 */
#include "ui/main/CounterCard.h"

#include "ui/design/IconRegistry.h"
#include "ui/design/Palette.h"
#include "ui/design/TokenLabel.h"
#include "ui/design/TypeScale.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace vantrel {

namespace {
constexpr int counterIconSize = 30;
}

CounterCard::CounterCard(Symbol icon, const QString &caption, QWidget *parent)
    : SurfaceCard(parent)
    , m_icon(icon)
    , m_iconLabel(new QLabel(this))
    , m_value(new TokenLabel(QStringLiteral("0"), &Palette::textPrimary, TypeScale::hero(), this))
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(16);
    m_iconLabel->setFixedSize(counterIconSize, counterIconSize);
    row->addWidget(m_iconLabel, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_value);
    texts->addWidget(new TokenLabel(caption, &Palette::textSecondary, TypeScale::body(), this));
    row->addLayout(texts);
    row->addStretch(1);
    contentLayout()->addLayout(row);
    // The first drawing uses the palette the card has while being built; changeEvent redraws it
    // for any later palette.
    paintIcon();
}

void CounterCard::setValue(qint64 value)
{
    // QString::number adds no grouping, so 1234 shows as "1234".
    m_value->setText(QString::number(value));
}

QString CounterCard::valueText() const
{
    return m_value->text();
}

void CounterCard::changeEvent(QEvent *event)
{
    SurfaceCard::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paintIcon();
}

void CounterCard::paintIcon()
{
    m_iconLabel->setPixmap(IconRegistry::pixmap(m_icon, counterIconSize, Palette::accent(palette()), devicePixelRatioF()));
}

} // namespace vantrel
