#include "ui/design/PageScrollArea.h"

namespace vantrel {

PageScrollArea::PageScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
}

} // namespace vantrel
