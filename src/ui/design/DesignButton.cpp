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
#include <utility>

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

QList<DesignButton *> DesignButton::exclusiveGroup() const
{
    QList<DesignButton *> group;
    if (!isCheckable() || !autoExclusive() || !parentWidget())
        return group;
    for (QAbstractButton *sibling : parentWidget()->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly)) {
        auto *member = qobject_cast<DesignButton *>(sibling);
        if (member && member->isCheckable() && member->autoExclusive())
            group.append(member);
    }
    // In reading order, whichever way the group is laid out.
    std::stable_sort(group.begin(), group.end(), [](const DesignButton *a, const DesignButton *b) {
        return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    return group;
}

void DesignButton::keepTabStopOnChoice()
{
    const QList<DesignButton *> group = exclusiveGroup();
    const bool chosen = std::any_of(group.cbegin(), group.cend(),
                                    [](const DesignButton *member) { return member->isChecked() && member->isEnabled(); });
    // The others leave the Tab chain only, as the unchecked ones of Qt's radio buttons do: they
    // stay focusable, a click gives them the focus, and the arrows go to them from the choice
    // (keyPressEvent). Without a choice that can be taken, each is a stop of its own.
    for (DesignButton *member : group)
        member->setFocusPolicy(!chosen || member->isChecked() ? Qt::TabFocus : Qt::ClickFocus);
}

void DesignButton::keyPressEvent(QKeyEvent *event)
{
    // Qt's exclusive buttons follow an arrow only to a button lying that way: Right finds nothing
    // in a column of choices, nor Down in a row, and a screen reader's user, told "radio button",
    // presses either. As a radio group does, Right and Down go to the next choice, Left and Up to
    // the one before, whichever way the group is drawn.
    int step = 0;
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Down)
            step = 1;
        else if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Up)
            step = -1;
    }
    QList<DesignButton *> group = exclusiveGroup();
    if (step == 0 || group.isEmpty()) {
        QAbstractButton::keyPressEvent(event);
        return;
    }
    group.removeIf([this](const DesignButton *member) { return member != this && (!member->isEnabled() || member->isHidden()); });
    const qsizetype at = group.indexOf(this) + step;
    if (at < 0 || at >= group.size()) {
        // At the group's end nothing moves, and the key goes on to what holds the group.
        event->ignore();
        return;
    }
    DesignButton *next = group.at(at);
    // The focus carries the choice along; while none is chosen it only moves.
    if (isChecked())
        next->click();
    next->setFocus(step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    event->accept();
}

} // namespace vantrel
