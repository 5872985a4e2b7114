#include "ui/design/DesignButton.h"

#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QVariant>

#include <algorithm>

namespace vantrel {

namespace {
// Marks a name derived here (from the tooltip or the text), so a later change may replace it.
constexpr char kDerivedName[] = "vantrelDerivedName";
}

void deriveAccessibleName(QAbstractButton *button)
{
    const bool derived = button->property(kDerivedName).toBool();
    if (!button->accessibleName().isEmpty() && !derived)
        return;
    // Qt reads a button by its text, but takes an ampersand in it for a mnemonic and drops it
    // ("View Details & Manage Plans" would be read without its "&"); these buttons draw their
    // text as it stands, and are read so. A button without text is read by its tooltip.
    const QString text = button->text();
    const QString wanted = text.isEmpty() ? button->toolTip() : (text.contains(QLatin1Char('&')) ? text : QString());
    if (wanted.isEmpty()) {
        if (derived) {
            button->setAccessibleName(QString());
            button->setProperty(kDerivedName, false);
        }
        return;
    }
    // A name set anew tells screen readers it changed: only when it did.
    if (button->accessibleName() != wanted)
        button->setAccessibleName(wanted);
    if (!derived)
        button->setProperty(kDerivedName, true);
}

DesignButton::DesignButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

bool DesignButton::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
        update();
        break;
    case QEvent::ToolTipChange:
    // setText() sends no event of its own: a text given after the tooltip is seen here, before
    // it is drawn.
    case QEvent::Paint:
        deriveAccessibleName(this);
        break;
    default:
        break;
    }
    return QAbstractButton::event(event);
}

void DesignButton::paintFocusRing(QPainter &p, const QRectF &box, qreal radius, Ground ground) const
{
    if (!showsFocusRing())
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    const QPalette pal = palette();
    if (ground == Ground::Filled) {
        constexpr qreal inset = 3;
        p.setPen(QPen(Palette::onAccent(pal), 2));
        p.drawPath(RoundedShape::innerStroke(box.adjusted(inset, inset, -inset, -inset), std::max<qreal>(0, radius - inset), 2));
    } else {
        p.setPen(QPen(Palette::accent(pal), 2));
        p.drawPath(RoundedShape::innerStroke(box, radius, 2));
    }
    p.restore();
}

void DesignButton::focusInEvent(QFocusEvent *event)
{
    // Tab into a group of which one is chosen lands on the chosen one, as in a group of radio
    // buttons; the arrows go to the others.
    const bool byTab = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    if (byTab && isCheckable() && autoExclusive() && !isChecked() && parentWidget()) {
        const auto siblings = parentWidget()->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly);
        for (QAbstractButton *sibling : siblings) {
            if (sibling != this && sibling->autoExclusive() && sibling->isChecked() && sibling->isVisible() && sibling->isEnabled()) {
                sibling->setFocus(event->reason());
                return;
            }
        }
    }
    QAbstractButton::focusInEvent(event);
}

} // namespace vantrel
