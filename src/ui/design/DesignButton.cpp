#include "ui/design/DesignButton.h"

#include "ui/design/DesignButtonAccessible.h"
#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"

#include <QAccessible>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace vantrel {

DesignButton::DesignButton(QWidget *parent)
    : QAbstractButton(parent)
{
    DesignButtonAccessible::installFactory();
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    // Choosing one unchecks the one chosen before, which toggles too.
    connect(this, &QAbstractButton::toggled, this, &DesignButton::keepTabStopOnChoice);
}

bool DesignButton::event(QEvent *event)
{
    if (endInterruptedPress(event) || refusePress(event))
        return true;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            m_pointerPress = true;
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            m_pointerPress = false;
        break;
    case QEvent::EnabledChange:
        // A choice that cannot be taken cannot hold its group's Tab stop either.
        keepTabStopOnChoice();
        update();
        break;
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::PaletteChange:
        update();
        break;
    case QEvent::ToolTipChange:
        // A button without a name or text of its own is read by its tooltip: a new one renames it.
        if (accessibleName().isEmpty() && text().isEmpty()) {
            QAccessibleEvent renamed(this, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&renamed);
        }
        break;
    default:
        break;
    }
    return QAbstractButton::event(event);
}

void DesignButton::setAvailable(bool available, const QString &reason)
{
    const bool changed = available != m_available;
    const bool reasonChanged = !available && reason != m_reason;
    m_available = available;
    m_reason = available ? QString() : reason;
    m_refusing = false;
    if (!available && m_pointerPress)
        m_pressInterrupted = true;
    if (!available && isDown())
        setDown(false);
    if (changed) {
        QAccessible::State states;
        states.disabled = true;
        QAccessibleStateChangeEvent stateEvent(this, states);
        QAccessible::updateAccessibility(&stateEvent);
        update();
        Q_EMIT availabilityChanged(available);
    }
    if (changed || reasonChanged) {
        QAccessibleEvent described(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&described);
    }
}

bool DesignButton::endInterruptedPress(QEvent *event)
{
    if (!m_pressInterrupted)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove:
        // Qt's button would press itself again under the pointer.
        event->accept();
        return true;
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_pressInterrupted = false;
        m_pointerPress = false;
        const bool over = hitButton(mouse->position().toPoint());
        // Qt's button sees its release, so that its press ends; it is not down, so nothing is
        // clicked.
        QAbstractButton::event(event);
        event->accept();
        if (over && !m_available && isEnabled())
            Q_EMIT refused();
        return true;
    }
    default:
        return false;
    }
}

bool DesignButton::refusePress(QEvent *event)
{
    if (m_available || !isEnabled())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        m_refusing = true;
        event->accept();
        return true;
    case QEvent::MouseMove:
        return m_refusing;
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // As a click: released over the button it was pressed on.
        const bool pressedHere = m_refusing && hitButton(mouse->position().toPoint());
        m_refusing = false;
        event->accept();
        if (pressedHere)
            Q_EMIT refused();
        return true;
    }
    case QEvent::KeyPress: {
        // The keys QAbstractButton presses a button with, whatever the modifiers held.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Space && key->key() != Qt::Key_Select)
            return false;
        if (!key->isAutoRepeat())
            m_refusing = true;
        event->accept();
        return true;
    }
    case QEvent::KeyRelease: {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Space && key->key() != Qt::Key_Select) || key->isAutoRepeat() || !m_refusing)
            return false;
        m_refusing = false;
        event->accept();
        Q_EMIT refused();
        return true;
    }
    default:
        return false;
    }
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

void DesignButton::keepTabStopOnChoice()
{
    if (!isCheckable() || !autoExclusive() || !parentWidget())
        return;
    QList<DesignButton *> group;
    bool chosen = false;
    for (QAbstractButton *sibling : parentWidget()->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly)) {
        auto *member = qobject_cast<DesignButton *>(sibling);
        if (!member || !member->isCheckable() || !member->autoExclusive())
            continue;
        group.append(member);
        chosen = chosen || (member->isChecked() && member->isEnabled());
    }
    // The others leave the Tab chain only, as the unchecked ones of Qt's radio buttons do: they
    // stay focusable, a click gives them the focus, and the arrows go to them from the choice.
    // Without a choice that can be taken, each is a stop of its own.
    for (DesignButton *member : group)
        member->setFocusPolicy(!chosen || member->isChecked() ? Qt::TabFocus : Qt::ClickFocus);
}

} // namespace vantrel
