/*
 * Draws the editor's text buttons from a Look chosen by style and availability. look() maps a
 * style and palette to sizes and colours, applyStyle() applies the font and shadow from it, and
 * paintEvent() draws the fill, hover wash, border, focus ring and elided label. Pressing and
 * releasing ease a ScaleEffect toward 0.96 and back. A DropShadow is created once the style is
 * Primary and is kept afterwards, turned transparent for the other styles.
 */
#include "ui/design/EditorButton.h"

#include "ui/design/DropShadow.h"
#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"
#include "ui/design/ScaleEffect.h"
#include "ui/design/TextFit.h"
#include "ui/design/TypeScale.h"

#include <QEvent>
#include <QPainter>

namespace vantrel {

EditorButton::EditorButton(const QString &text, Style style, QWidget *parent)
    : DesignButton(parent)
    , m_style(style)
    , m_press(new ScaleEffect(this, pressDurationMs))
{
    setText(text);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::pressed, this, [this] { m_press->animateTo(pressedScale); });
    connect(this, &QAbstractButton::released, this, [this] { m_press->animateTo(1.0); });
    connect(this, &DesignButton::availabilityChanged, this, &EditorButton::applyStyle);
    applyStyle();
}

void EditorButton::setButtonStyle(Style style)
{
    m_style = style;
    applyStyle();
}

EditorButton::Look EditorButton::look(Style style, const QPalette &p, bool enabled)
{
    const QColor blue = Palette::blue(p);
    const QColor gray = Palette::gray(p);
    Look l;
    switch (style) {
    case Style::Primary:
        // Fields in order: font pixel size, weight, horizontal and vertical padding, corner
        // radius, text, fill, border and shadow. Of the four styles, only Primary has a shadow
        // colour and no border.
        l = {18, QFont::DemiBold, 32, 14, 12, Qt::white, blue, Qt::transparent, Palette::withOpacity(blue, 0.3)};
        break;
    case Style::Secondary:
        l = {16, QFont::Medium, 24, 12, 10, blue, Palette::withOpacity(blue, 0.1), Palette::withOpacity(blue, 0.3),
             Qt::transparent};
        break;
    case Style::Tertiary:
        l = {15, QFont::Medium, 20, 10, 8, Palette::textSecondary(p), Palette::withOpacity(gray, 0.1),
             Palette::withOpacity(gray, 0.2), Qt::transparent};
        break;
    case Style::Action:
        l = {16, QFont::Medium, 20, 10, 8, blue, Palette::withOpacity(blue, 0.08), Palette::withOpacity(blue, 0.2),
             Qt::transparent};
        break;
    }
    if (!enabled) {
        // Disabled: no colour cue of an action, grey text on a grey wash, no lift.
        l.text = style == Style::Primary ? Palette::withOpacity(Qt::white, 0.85) : Palette::textSecondary(p);
        if (style != Style::Primary) {
            l.fill = Palette::withOpacity(gray, 0.08);
            l.border = Palette::withOpacity(gray, 0.16);
        } else {
            l.fill = gray;
        }
        l.shadow = Qt::transparent;
    }
    return l;
}

void EditorButton::applyStyle()
{
    const Look l = look(m_style, palette(), looksPressable());
    setFont(TypeScale::system(l.fontPixelSize, l.weight));
    if (m_style == Style::Primary && !m_shadow)
        m_shadow = new DropShadow(this, ShadowSpec{});
    if (m_shadow) {
        // The corner radius goes into the spec so the shadow's shape matches the button outline.
        ShadowSpec look{l.shadow, 4, 0, 2, qreal(l.cornerRadius)};
        if (m_style != Style::Primary)
            look.color = Qt::transparent;
        m_shadow->setLook(look);
    }
    // Style changes alter padding and font size, so the layout must ask for sizeHint again.
    updateGeometry();
    update();
}

QSize EditorButton::sizeHint() const
{
    const Look l = look(m_style, palette(), isEnabled());
    const QFontMetrics fm(font());
    // Width is the whole text width plus padding on both sides. For example, Primary with 100 px
    // of text asks for 100 + 64 = 164 px wide and the font height plus 28 px high.
    return QSize(TextFit::width(font(), text()) + 2 * l.padH, fm.height() + 2 * l.padV);
}

QSize EditorButton::minimumSizeHint() const
{
    // The minimum equals the hint so a layout does not squeeze the label, and paintEvent still
    // elides it if less room is given.
    return sizeHint();
}

qreal EditorButton::pressScale() const
{
    return m_press->scale();
}

void EditorButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    const bool pressable = looksPressable();
    const Look l = look(m_style, pal, pressable);
    const QRectF box(rect());
    // An unavailable button paints at 0.45 + 0.25 = 0.7 opacity.
    const qreal opacity = pressable ? 1.0 : disabledOpacity + 0.25;
    p.setOpacity(opacity);

    const QPainterPath shape = RoundedShape::path(box, l.cornerRadius);
    p.fillPath(shape, l.fill);
    if (isHovered()) {
        // Hover: a light wash of the text colour (darker for the white-on-blue style).
        p.fillPath(shape, m_style == Style::Primary ? Palette::withOpacity(Qt::white, 0.1)
                                                     : Palette::withOpacity(l.text, 0.06));
    }
    if (l.border.alpha() > 0) {
        p.setPen(QPen(l.border, 1));
        p.drawPath(RoundedShape::innerStroke(box, l.cornerRadius));
    }
    // An unavailable button can hold the focus: its ring is drawn whole, in the accent along the
    // edge, since a white ring fades into the grey fill.
    p.setOpacity(1.0);
    // The Filled ground applies only to an enabled Primary, whose blue fill the ring sits on. A
    // disabled Primary is grey, so it counts as a surface.
    paintFocusRing(p, box, l.cornerRadius, m_style == Style::Primary && pressable ? Ground::Filled : Ground::Surface);
    p.setOpacity(opacity);
    p.setPen(l.text);
    // The label is centred in the box minus its horizontal padding and elided to that width.
    p.drawText(box.adjusted(l.padH, 0, -l.padH, 0), Qt::AlignCenter,
               TextFit::fitted(font(), text(), box.width() - 2 * l.padH));
}

void EditorButton::changeEvent(QEvent *event)
{
    // A palette change alters every look's colours, and enabling switches the disabled look, so
    // the style is reapplied before the base class handles the event.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange)
        applyStyle();
    DesignButton::changeEvent(event);
}

} // namespace vantrel
