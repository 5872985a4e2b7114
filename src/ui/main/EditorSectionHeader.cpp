/*
 * Paints a section head by hand: a tinted symbol and a bold title on one line, then a thin rounded
 * bar in the tint at 30% opacity below it. The line is as tall as the title font but at least 24
 * pixels. sizeHint adds the gap and the bar to that height, so the painted parts fit.
 */
#include "ui/main/EditorSectionHeader.h"

#include "ui/design/IconRegistry.h"
#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"
#include "ui/design/TypeScale.h"

#include <QPainter>

namespace vantrel {

namespace {
constexpr int iconSize = 20;
constexpr int barGap = 8;
constexpr int barHeight = 2;
QFont titleFont() { return TypeScale::weighted(TypeScale::system(19), QFont::Bold); }
}

EditorSectionHeader::EditorSectionHeader(const QString &title, Symbol icon, Tint tint, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_icon(icon)
    , m_tint(tint)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title);
}

QSize EditorSectionHeader::sizeHint() const
{
    // With a font 23 pixels high: max(24, 23) + 8 + 2 = 34 pixels.
    return QSize(300, std::max(24, QFontMetrics(titleFont()).height()) + barGap + barHeight);
}

void EditorSectionHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    const QColor color = m_tint(pal);
    const int line = std::max(24, QFontMetrics(titleFont()).height());
    p.drawPixmap(QPoint(2, (line - iconSize) / 2), IconRegistry::pixmap(m_icon, iconSize, color, devicePixelRatioF()));
    p.setFont(titleFont());
    p.setPen(Palette::textPrimary(pal));
    // The text starts 12 pixels past the icon.
    p.drawText(QRect(2 + iconSize + 12, 0, width() - iconSize - 14, line), Qt::AlignLeft | Qt::AlignVCenter, m_title);
    p.fillPath(RoundedShape::path(QRectF(0, line + barGap, width(), barHeight), 1), Palette::withOpacity(color, 0.3));
}

} // namespace vantrel
