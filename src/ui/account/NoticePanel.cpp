/*
 * Paints a panel's rounded background in the palette's background colour and attaches a drop
 * shadow with the same corner radius.
 */
#include "ui/account/NoticePanel.h"

#include "ui/design/DropShadow.h"
#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"

#include <QPainter>

namespace vantrel {

NoticePanel::NoticePanel(QWidget *parent)
    : QWidget(parent)
{
    new DropShadow(this, ShadowSpec{QColor::fromRgbF(0, 0, 0, 0.33), 20, 0, 0, cornerRadius});
}

void NoticePanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(RoundedShape::path(QRectF(rect()), cornerRadius), Palette::bg(palette()));
}

} // namespace vantrel
