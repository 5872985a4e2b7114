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
constexpr int padH = 16;
constexpr int padV = 10;
constexpr int iconSize = 16;
constexpr int gap = 8;
constexpr int radius = 8;
}

CopyConfirmationToast::CopyConfirmationToast(QWidget *parent)
    : QWidget(parent)
    , m_shadow(new DropShadow(this, ShadowSpec{QColor::fromRgbF(0, 0, 0, 0.12), 8, 0, 4, radius}))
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
    resize(sizeHint());
    update();
}

QSize CopyConfirmationToast::sizeHint() const
{
    return QSize(padH + iconSize + gap + TextFit::width(font(), text()) + padH,
                 std::max(iconSize, QFontMetrics(font()).height()) + 2 * padV);
}

void CopyConfirmationToast::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    p.fillPath(RoundedShape::path(QRectF(rect()), radius), Palette::surface(pal));
    p.strokePath(RoundedShape::innerStroke(QRectF(rect()), radius), QPen(Palette::separator(pal), 1));
    const QColor tint = m_copied ? Palette::good(pal) : Palette::warn(pal);
    const Symbol symbol = m_copied ? "checkmark.circle.fill"_sym : "exclamationmark.triangle.fill"_sym;
    p.drawPixmap(QPoint(padH, (height() - iconSize) / 2), IconRegistry::pixmap(symbol, iconSize, tint, devicePixelRatioF()));
    p.setPen(Palette::textPrimary(pal));
    p.setFont(font());
    p.drawText(rect().adjusted(padH + iconSize + gap, 0, -padH, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace vantrel
