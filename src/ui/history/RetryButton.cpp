/*
 * Draws the Retry button and drives its hover growth. event() sends the ScaleEffect toward the
 * hovered scale or back to 1.0. paintEvent fills the rounded tile, then draws the arrow symbol and
 * the title centred together as one group. sizeHint adds up the same constants that paintEvent
 * lays out with, so the hinted size and the drawing match.
 */
#include "ui/history/RetryButton.h"

#include "ui/design/IconRegistry.h"
#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"
#include "ui/design/ScaleEffect.h"
#include "ui/design/TextFit.h"
#include "ui/design/TypeScale.h"

#include <QEvent>
#include <QPainter>

namespace vantrel {

namespace {
constexpr int retryPadH = 24;
constexpr int retryPadV = 16;
constexpr int retrySpacing = 8;
constexpr int retryRadius = 14;

QFont symbolFont()
{
    return TypeScale::weighted(TypeScale::caption(), QFont::DemiBold);
}

int retrySymbolSize()
{
    // The symbol follows the caption font's pixel size plus 2, so it scales with the type. For
    // example, a 12 px caption gives a 14 px symbol.
    return qRound(TypeScale::pixelSize(symbolFont())) + 2;
}
}

RetryButton::RetryButton(QWidget *parent)
    : DesignButton(parent)
    , m_scale(new ScaleEffect(this, hoverDurationMs))
{
    setText(tr("Retry"));
    setFont(TypeScale::weighted(TypeScale::subheadline(), QFont::DemiBold));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize RetryButton::sizeHint() const
{
    const QFontMetrics fm(font());
    // Width is symbol, gap, text and padding on both sides. For example, a 14 px symbol and 60 px
    // of text give 14 + 8 + 60 + 48 = 130. Height is the taller of the text line and the symbol,
    // plus 16 above and below.
    return QSize(retrySymbolSize() + retrySpacing + TextFit::width(font(), text()) + 2 * retryPadH,
                 std::max(fm.height(), retrySymbolSize()) + 2 * retryPadV);
}

QSize RetryButton::minimumSizeHint() const
{
    // Returning the full hint means a layout never shrinks the button below what its symbol and
    // label need.
    return sizeHint();
}

bool RetryButton::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
        // The button grows only while enabled, so a disabled one stays at rest size under the
        // pointer.
        if (isEnabled())
            m_scale->animateTo(hoveredScale);
        break;
    case QEvent::HoverLeave:
    case QEvent::Hide:
    case QEvent::EnabledChange:
        // An EnabledChange shrinks the button only when it has just become disabled. Enabling it
        // never grows it, because growth starts only on HoverEnter.
        if (event->type() != QEvent::EnabledChange || !isEnabled())
            m_scale->animateTo(1.0);
        break;
    default:
        break;
    }
    // The base handler still runs for every event, including the ones handled above.
    return DesignButton::event(event);
}

void RetryButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    const QColor accent = Palette::accent(pal);
    // The pointer over it: the label's own test, so a pressed button keeps its hover look.
    const bool hovered = underMouse() && isEnabled();
    if (!isEnabled())
        p.setOpacity(0.45);
    const QRectF box(rect());
    const QPainterPath shape = RoundedShape::path(box, retryRadius);
    p.fillPath(shape, hovered ? accent : Palette::withOpacity(accent, 0.1));
    if (isDown())
        p.fillPath(shape, Palette::withOpacity(Qt::black, 0.08));
    p.setPen(QPen(Palette::withOpacity(accent, 0.3), 1));
    p.drawPath(RoundedShape::innerStroke(box, retryRadius));
    if (showsFocusRing()) {
        p.setPen(QPen(Palette::withOpacity(accent, 0.7), 2));
        p.drawPath(RoundedShape::innerStroke(box, retryRadius, 2));
    }

    const QColor label = hovered ? QColor(Qt::white) : accent;
    const int textWidth = TextFit::width(font(), text());
    const int side = retrySymbolSize();
    // Symbol, gap and text are centred as one group. For example, a 130 px width holding 14 + 8 +
    // 60 starts the group at x = 24.
    int x = (width() - (side + retrySpacing + textWidth)) / 2;
    p.drawPixmap(QPoint(x, (height() - side) / 2),
                 IconRegistry::pixmap("arrow.clockwise"_sym, side, label, devicePixelRatioF()));
    x += side + retrySpacing;
    p.setPen(label);
    // The text is left-aligned just after the gap and vertically centred in the full height.
    p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace vantrel
