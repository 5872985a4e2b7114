/*
 * Draws a small rounded note with a drop shadow that reports a clipboard write. setOutcome() picks
 * the success or failure wording, resizes the widget to fit it and repaints. paintEvent() then
 * picks the icon and tint from the same flag. Mouse events pass through the widget, and it neither
 * places nor shows itself.
 */
#include "ui/history/CopyConfirmationToast.h"

#include "ui/design/DropShadow.h"
#include "ui/design/IconRegistry.h"
#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"
#include "ui/design/TextFit.h"
#include "ui/design/TypeScale.h"

#include <QPainter>
#include <QPen>

namespace vantrel {

namespace {
constexpr int toastPadH = 16;
constexpr int toastPadV = 10;
constexpr int toastIconSize = 16;
constexpr int toastGap = 8;
constexpr int toastRadius = 8;
}

CopyConfirmationToast::CopyConfirmationToast(QWidget *parent)
    : QWidget(parent)
    , m_shadow(new DropShadow(this, ShadowSpec{QColor::fromRgbF(0, 0, 0, 0.12), 8, 0, 4, toastRadius}))
{
    setFont(TypeScale::weighted(TypeScale::body(), QFont::Medium));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString CopyConfirmationToast::text() const
{
    return m_copied ? QStringLiteral("Copied to clipboard") : QStringLiteral("Could not copy to the clipboard");
}

void CopyConfirmationToast::setOutcome(bool copied)
{
    m_copied = copied;
    // The two wordings differ in length, so the widget is resized before the repaint; otherwise
    // the text would be laid out in the previous outcome's width.
    resize(sizeHint());
    update();
}

QSize CopyConfirmationToast::sizeHint() const
{
    // Example: 16 px padding on each side, a 16 px icon and an 8 px gap add 56 px to the text
    // width. The height is the larger of 16 and the font's line height, plus 20.
    return QSize(toastPadH + toastIconSize + toastGap + TextFit::width(font(), text()) + toastPadH,
                 std::max(toastIconSize, QFontMetrics(font()).height()) + 2 * toastPadV);
}

void CopyConfirmationToast::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    p.fillPath(RoundedShape::path(QRectF(rect()), toastRadius), Palette::surface(pal));
    p.strokePath(RoundedShape::innerStroke(QRectF(rect()), toastRadius), QPen(Palette::separator(pal), 1));
    const QColor tint = m_copied ? Palette::good(pal) : Palette::warn(pal);
    const Symbol symbol = m_copied ? "checkmark.circle.fill"_sym : "exclamationmark.triangle.fill"_sym;
    // The icon is centred vertically, and its pixmap is made at the widget's device pixel ratio.
    p.drawPixmap(QPoint(toastPadH, (height() - toastIconSize) / 2), IconRegistry::pixmap(symbol, toastIconSize, tint, devicePixelRatioF()));
    p.setPen(Palette::textPrimary(pal));
    p.setFont(font());
    // The text area starts after the left padding, the icon and the gap, and ends before the right
    // padding, the same sum sizeHint() uses.
    p.drawText(rect().adjusted(toastPadH + toastIconSize + toastGap, 0, -toastPadH, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace vantrel
