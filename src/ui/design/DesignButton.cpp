#include "ui/design/DesignButton.h"

#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariant>

#include <algorithm>

namespace vantrel {

namespace {
// Marks a name derived here (from the tooltip or the text), so a later change may replace it.
constexpr char kDerivedName[] = "vantrelDerivedName";

// How screen readers see a button that may be unavailable: as Qt shows a push button (named by
// its text, pressed by its press action), and while unavailable as disabled, with why as its
// description, its press action saying why instead of pressing it. Qt's own button reads the
// state from isEnabled() alone, which an unavailable button keeps so that it keeps the focus.
class AvailabilityButtonAccessible : public QAccessibleWidget
{
public:
    explicit AvailabilityButtonAccessible(DesignButton *button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    DesignButton *button() const { return static_cast<DesignButton *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            QString name = button()->accessibleName();
            if (name.isEmpty()) {
                // The text as drawn, its mnemonic marks taken out as Qt does.
                name = button()->text();
                for (qsizetype i = 0; i < name.size(); ++i)
                    if (name.at(i) == QLatin1Char('&'))
                        name.remove(i, 1);
            }
            return name;
        }
        if (t == QAccessible::Description && !button()->isAvailable())
            return button()->unavailableReason();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (button()->isDown())
            s.pressed = true;
        if (button()->isCheckable()) {
            s.checkable = true;
            s.checked = button()->isChecked();
        }
        if (!button()->isAvailable())
            s.disabled = true;
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled())
            names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &actionName) override
    {
        if (actionName != pressAction() || !widget()->isEnabled()) {
            QAccessibleWidget::doAction(actionName);
            return;
        }
        if (button()->isAvailable())
            button()->click();
        else
            Q_EMIT button()->refused();
    }
};

QAccessibleInterface *availabilityButtonFactory(const QString &, QObject *object)
{
    auto *button = qobject_cast<DesignButton *>(object);
    if (!button || !button->tracksAvailability())
        return nullptr;
    return new AvailabilityButtonAccessible(button);
}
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
    if (refusePress(event))
        return true;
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

void DesignButton::setAvailable(bool available, const QString &reason)
{
    if (!m_tracksAvailability) {
        m_tracksAvailability = true;
        static const bool installed = [] {
            QAccessible::installFactory(&availabilityButtonFactory);
            return true;
        }();
        Q_UNUSED(installed);
        // An interface made before this follows Qt's rules; the next one asked for is ours.
        QAccessibleInterface *made = QAccessible::queryAccessibleInterface(this);
        if (made && !dynamic_cast<AvailabilityButtonAccessible *>(made))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
    const bool changed = available != m_available;
    const bool reasonChanged = !available && reason != m_reason;
    m_available = available;
    m_reason = available ? QString() : reason;
    m_refusing = false;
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
