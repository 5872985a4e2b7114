/*
 * Paints the table's column titles in a single row. ShortcutColumns::in lays them out from the
 * header's rectangle, pulled in on both sides by the delegate's rowInset, so each title stays over
 * its column. Compact mode changes only the padding above and below the titles.
 */
#include "ui/main/ShortcutTableHeader.h"

#include "ui/design/Palette.h"
#include "ui/design/TypeScale.h"
#include "ui/main/ShortcutColumns.h"
#include "ui/main/ShortcutRowDelegate.h"

#include <QPainter>

namespace vantrel {

ShortcutTableHeader::ShortcutTableHeader(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ShortcutTableHeader::setCompact(bool compact)
{
    m_compact = compact;
    // sizeHint depends on m_compact. Without updateGeometry the layout would keep the old height.
    updateGeometry();
    update();
}

QStringList ShortcutTableHeader::titles()
{
    return {tr("Shortcut"), tr("Name"), tr("Prompt"), tr("Action"), tr("Actions")};
}

QSize ShortcutTableHeader::sizeHint() const
{
    // The height is the headline font's line height plus 6 pixels above and below in compact mode,
    // or 12 otherwise: a 20-pixel line gives 32 or 44. The width of 400 is only a hint, since the
    // Expanding policy stretches it.
    return QSize(400, QFontMetrics(TypeScale::headline()).height() + 2 * (m_compact ? 6 : 12));
}

void ShortcutTableHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette pal = palette();
    const QRect row = rect().adjusted(ShortcutRowDelegate::rowInset, 0, -ShortcutRowDelegate::rowInset, 0);
    const ShortcutColumns c = ShortcutColumns::in(row, m_compact);
    const QStringList t = titles();
    const QFont font = TypeScale::weighted(TypeScale::caption(), QFont::DemiBold);
    p.setFont(font);
    p.setPen(Palette::textSecondary(pal));
    p.drawText(c.key, Qt::AlignLeft | Qt::AlignVCenter, t.at(0));
    p.drawText(c.name, Qt::AlignLeft | Qt::AlignVCenter, t.at(1));
    p.drawText(c.prompt, Qt::AlignLeft | Qt::AlignVCenter, t.at(2));
    p.drawText(c.action, Qt::AlignHCenter | Qt::AlignVCenter, t.at(3));
    p.drawText(c.actions, Qt::AlignRight | Qt::AlignVCenter, t.at(4));
    p.setPen(QPen(Palette::separator(pal), 1));
    // Putting the line at height - 0.5 makes the 1-pixel pen cover exactly the bottom pixel row,
    // rather than blurring across two rows.
    p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
}

} // namespace vantrel
