/*
 * Turns a PageScrollArea into a focusable, named reading surface that scrolls only vertically and
 * draws a focus ring.
 */
#include "ui/design/ReadingArea.h"

#include "ui/design/FocusRing.h"

namespace vantrel {

ReadingArea::ReadingArea(const QString &accessibleName, QWidget *parent)
    : PageScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAccessibleName(accessibleName);
    FocusRing::attach(this);
    viewport()->setAutoFillBackground(false);
}

} // namespace vantrel
