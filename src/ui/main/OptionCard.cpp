/*
 * Draws a checkable card button whose chosen state is set only from outside. Clicks emit the
 * button's signals but do not flip the state, and the owner answers with setOn(). The colour comes
 * from the tint function, read from the current palette at each paint, for the chosen state, and
 * grey otherwise. setMuted() fades the mark and title and turns off press and hover shading.
 * setExclusive() makes the card act as one radio choice among its auto-exclusive siblings.
 */
#include "ui/main/OptionCard.h"

#include "ui/design/IconRegistry.h"
#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"
#include "ui/design/TextFit.h"
#include "ui/design/TypeScale.h"

#include <QPainter>

namespace vantrel {

namespace {
// Padding on every side, the size of the mark icon and the card's corner radius, all in pixels.
constexpr int pad = 14;
constexpr int markSize = 20;
constexpr int cardCornerRadius = 12;
QFont cardTitleFont() { return TypeScale::weighted(TypeScale::system(15), QFont::Medium); }
QFont cardDescriptionFont() { return TypeScale::system(13); }
}

OptionCard::OptionCard(const QString &title, const QString &description, Symbol onMark, Symbol offMark, Tint tint, QWidget *parent)
    : DesignButton(parent)
    , m_title(title)
    , m_description(description)
    , m_onMark(onMark)
    , m_offMark(offMark)
    , m_tint(tint)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(description);
    // Read as drawn: the title names the choice, the line under it describes it.
    setAccessibleName(title);
    setAccessibleDescription(description);
    // Checkable, so screen readers say whether the choice is made; the state decides it.
    setCheckable(true);
}

void OptionCard::setExclusive(bool exclusive)
{
    // Qt's auto-exclusivity groups the checkable buttons that share this card's parent widget.
    setAutoExclusive(exclusive);
}

void OptionCard::nextCheckState()
{
    // A click asks for the choice; the state that draws the card answers with setOn().
}

void OptionCard::setOn(bool on)
{
    // m_on, not isChecked(), drives the drawing, so the card looks unchosen at once even while an
    // exclusive check state stays set.
    m_on = on;
    // One of an exclusive group cannot be unchecked by itself: its sibling's setOn(true) does it.
    setChecked(on);
    update();
}

void OptionCard::setTexts(const QString &title, const QString &description)
{
    m_title = title;
    m_description = description;
    setAccessibleName(title);
    setAccessibleDescription(description);
    update();
}

void OptionCard::setMuted(bool muted)
{
    m_muted = muted;
    update();
}

QSize OptionCard::sizeHint() const
{
    return QSize(360, QFontMetrics(cardTitleFont()).height() + 4 + QFontMetrics(cardDescriptionFont()).height() + 2 * pad);
}

void OptionCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    const QColor tint = m_tint(pal);
    const QColor gray = Palette::gray(pal);
    const QRectF box(rect());
    const QPainterPath shape = RoundedShape::path(box, cardCornerRadius);
    // Base fill is the tint at 10% when chosen and grey at 5% otherwise; the press and hover
    // shades are painted on top of it.
    p.fillPath(shape, m_on ? Palette::withOpacity(tint, 0.1) : Palette::withOpacity(gray, 0.05));
    // Muted or disabled cards get no press or hover shading, and pressing takes precedence over
    // hover.
    if (!m_muted && isEnabled()) {
        if (isDown())
            p.fillPath(shape, Palette::withOpacity(Palette::textPrimary(pal), 0.06));
        else if (isHovered())
            p.fillPath(shape, Palette::withOpacity(Palette::textPrimary(pal), 0.03));
    }
    p.setPen(QPen(m_on ? Palette::withOpacity(tint, 0.3) : Palette::withOpacity(gray, 0.2), 1));
    p.drawPath(RoundedShape::innerStroke(box, cardCornerRadius));
    if (showsFocusRing()) {
        p.setPen(QPen(Palette::accent(pal), 1.5));
        p.drawPath(RoundedShape::innerStroke(box, cardCornerRadius, 1.5));
    }

    // An unchosen mark is grey, at half strength when muted. A chosen mark uses the full tint
    // whether muted or not.
    const QColor markColor = m_on ? tint : Palette::withOpacity(gray, m_muted ? 0.5 : 1.0);
    p.drawPixmap(QPoint(pad, (height() - markSize) / 2),
                 IconRegistry::pixmap(m_on ? m_onMark : m_offMark, markSize, markColor, devicePixelRatioF()));
    const int left = pad + markSize + 14;
    const int available = width() - left - pad;
    const QFontMetrics titles(cardTitleFont());
    const QFontMetrics descriptions(cardDescriptionFont());
    const int block = titles.height() + 4 + descriptions.height();
    // The text block (title, a 4 px gap, then the description) is centred vertically. Both lines
    // start 14 px right of the mark and are shortened to the remaining width.
    const int y = (height() - block) / 2;
    p.setFont(cardTitleFont());
    p.setPen(m_muted ? Palette::textSecondary(pal) : Palette::textPrimary(pal));
    p.drawText(QRect(left, y, available, titles.height()), Qt::AlignLeft | Qt::AlignVCenter, TextFit::fitted(cardTitleFont(), m_title, available));
    p.setFont(cardDescriptionFont());
    p.setPen(Palette::textSecondary(pal));
    p.drawText(QRect(left, y + titles.height() + 4, available, descriptions.height()), Qt::AlignLeft | Qt::AlignVCenter,
               TextFit::fitted(cardDescriptionFont(), m_description, available));
}

} // namespace vantrel
