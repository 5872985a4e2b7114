/*
 * Paints one tab as a symbol followed by its title, filled with the accent colour when selected
 * and with a faint wash on hover or press otherwise. A click alone never changes the checked
 * state; only setSelected does, and the painting follows m_selected rather than isChecked.
 * sizeHint and paintEvent use the same padding, symbol and spacing constants, so the content that
 * is measured is the content that is centred.
 */
#include "ui/account/TabButton.h"

#include "ui/design/IconRegistry.h"
#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"
#include "ui/design/TextFit.h"
#include "ui/design/TypeScale.h"

#include <QPainter>

namespace vantrel {

namespace {
constexpr int tabPadH = 20;
constexpr int tabPadV = 10;
constexpr int tabSymbolSize = 14;
constexpr int tabSpacing = 8;
}

TabButton::TabButton(const QString &title, Symbol icon, QWidget *parent)
    : DesignButton(parent)
    , m_icon(icon)
{
    setText(title);
    setFont(TypeScale::system(14, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(title);
    // One tab of a bar of which one is shown: read out as a checked choice or not.
    setCheckable(true);
    // Auto-exclusive with its sibling tabs: when setSelected checks this tab, Qt unchecks
    // whichever sibling was checked, but that sibling's m_selected changes only through its own
    // setSelected.
    setAutoExclusive(true);
}

void TabButton::nextCheckState()
{
    // The bar decides which tab is shown, through setSelected().
}

void TabButton::setSelected(bool selected)
{
    // Deselecting leaves the checked state alone; it is cleared only when a sibling becomes
    // checked.
    if (selected)
        setChecked(true);
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QSize TabButton::sizeHint() const
{
    // Example: a 60 px title with a 17 px font height gives 40 + 14 + 8 + 60 = 122 px wide and 20
    // + max(14, 17) = 37 px tall.
    return {2 * tabPadH + tabSymbolSize + tabSpacing + TextFit::width(font(), text()), 2 * tabPadV + qMax(tabSymbolSize, QFontMetrics(font()).height())};
}

void TabButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    const QRectF box(rect());
    if (m_selected)
        p.fillPath(RoundedShape::path(box, 8), Palette::accent(pal));
    else if (isHovered() || isDown())
        p.fillPath(RoundedShape::path(box, 8), Palette::withOpacity(Palette::textPrimary(pal), isDown() ? 0.1 : 0.05));
    paintFocusRing(p, box, 8, m_selected ? Ground::Filled : Ground::Surface);
    const QColor ink = m_selected ? Palette::onAccent(pal) : Palette::textSecondary(pal);
    const int contentWidth = tabSymbolSize + tabSpacing + TextFit::width(font(), text());
    const int x = (width() - contentWidth) / 2;
    p.drawPixmap(QRect(x, (height() - tabSymbolSize) / 2, tabSymbolSize, tabSymbolSize),
                 IconRegistry::pixmap(m_icon, tabSymbolSize, ink, devicePixelRatioF()));
    p.setPen(ink);
    p.setFont(font());
    p.drawText(QRect(x + tabSymbolSize + tabSpacing, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace vantrel
