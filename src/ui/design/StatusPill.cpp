/*
 * Draws a status label as a rounded pill. Its text colour follows its Kind, and its background is
 * that colour made translucent. The static paint() and widthFor() let other code draw and measure
 * the same pill without a widget, and the widget's own paintEvent goes through paint() as well.
 */
#include "ui/design/StatusPill.h"

#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"
#include "ui/design/TextFit.h"
#include "ui/design/TypeScale.h"

#include <QEvent>
#include <QPainter>

namespace vantrel {

StatusPill::StatusPill(const QString &text, Kind kind, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_kind(kind)
{
    setFont(TypeScale::weighted(TypeScale::caption(), QFont::Medium));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void StatusPill::setText(const QString &text)
{
    // Equal text returns early and skips a needless relayout.
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void StatusPill::setKind(Kind kind)
{
    m_kind = kind;
    update();
}

QColor StatusPill::textColor(Kind kind, const QPalette &p)
{
    switch (kind) {
    case Kind::Active:
        return Palette::good(p);
    case Kind::Inactive:
        return Palette::textSecondary(p);
    case Kind::Info:
        return Palette::info(p);
    case Kind::Warn:
        return Palette::warn(p);
    case Kind::Danger:
        return Palette::danger(p);
    }
    // Reached only by a Kind value outside the enumerators, such as a cast integer.
    return Palette::textSecondary(p);
}

QColor StatusPill::backgroundColor(Kind kind, const QPalette &p)
{
    return Palette::withOpacity(textColor(kind, p), kind == Kind::Inactive ? 0.12 : 0.18);
}

QSize StatusPill::sizeHint() const
{
    return QSize(TextFit::width(font(), m_text) + 2 * horizontalPadding, pillHeight);
}

QSize StatusPill::minimumSizeHint() const
{
    // Only the padding is kept as a minimum; at narrower widths paint() fits the text into
    // whatever width is left.
    return QSize(2 * horizontalPadding, pillHeight);
}

void StatusPill::paint(QPainter &p, const QRectF &area, const QString &text, Kind kind, const QPalette &palette, const QFont &font)
{
    // The pill keeps its fixed height and is centred vertically in area: with a pillHeight of 20,
    // a 30 px high area puts the pill at y + 5.
    const QRectF box(area.x(), area.y() + (area.height() - pillHeight) / 2.0, area.width(), pillHeight);
    p.fillPath(RoundedShape::path(box, cornerRadius), backgroundColor(kind, palette));
    p.setPen(textColor(kind, palette));
    p.setFont(font);
    const QRectF textBox = box.adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    p.drawText(textBox, Qt::AlignCenter, TextFit::fitted(font, text, textBox.width()));
}

int StatusPill::widthFor(const QFont &font, const QString &text)
{
    return TextFit::width(font, text) + 2 * horizontalPadding;
}

void StatusPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p, QRectF(rect()), m_text, m_kind, palette(), font());
}

void StatusPill::changeEvent(QEvent *event)
{
    // The size hint depends on the text's width in the current font, so a font change must
    // invalidate the layout.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace vantrel
