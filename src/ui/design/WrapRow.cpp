/*
 * Puts two layouts in one box layout whose direction flips as the widget is resized. On each
 * resize the inner width is compared with both groups' size hints plus the spacing. Side by side,
 * the leading group takes any spare width through its stretch of 1 and the trailing group sits
 * top-right; wrapped, the trailing group is left-aligned under the leading one.
 */
#include "ui/design/WrapRow.h"

#include <QBoxLayout>
#include <QResizeEvent>

#include <algorithm>

namespace vantrel {

WrapRow::WrapRow(QLayout *leading, QLayout *trailing, int spacing, QWidget *parent)
    : QWidget(parent)
    , m_row(new QBoxLayout(QBoxLayout::LeftToRight, this))
    , m_leading(leading)
    , m_trailing(trailing)
{
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(spacing);
    m_row->addLayout(leading, 1);
    m_row->addLayout(trailing);
    m_row->setAlignment(trailing, Qt::AlignTop | Qt::AlignRight);
}

bool WrapRow::isWrapped() const
{
    return m_row->direction() == QBoxLayout::TopToBottom;
}

int WrapRow::unwrappedWidth() const
{
    return m_leading->sizeHint().width() + m_row->spacing() + m_trailing->sizeHint().width();
}

QSize WrapRow::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    // The width is the wider group's minimum, not the sum of both, so the row can shrink below its
    // side-by-side width and wrap.
    const int width = std::max(m_leading->minimumSize().width(), m_trailing->minimumSize().width());
    return QSize(width + margins.left() + margins.right(), m_row->minimumSize().height() + margins.top() + margins.bottom());
}

void WrapRow::arrange(int width)
{
    const QMargins margins = contentsMargins();
    // Example: with no margins, groups hinting 200 and 150 px and a spacing of 8, the unwrapped
    // width is 358. At 357 px the row wraps; at 358 it stays side by side.
    const bool wrap = width - margins.left() - margins.right() < unwrappedWidth();
    // When the direction would not change there is nothing to redo, and no geometry update is
    // sent.
    if (wrap == isWrapped())
        return;
    m_row->setDirection(wrap ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_row->setAlignment(m_trailing, wrap ? Qt::AlignLeft : Qt::AlignTop | Qt::AlignRight);
    // Wrapped, the row is taller: the layout around it asks again.
    updateGeometry();
}

void WrapRow::resizeEvent(QResizeEvent *event)
{
    arrange(event->size().width());
    QWidget::resizeEvent(event);
}

} // namespace vantrel
