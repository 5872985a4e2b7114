#pragma once

#include <QAbstractButton>

class QPainter;

namespace vantrel {

// What the design system's painted buttons share: they take focus by Tab only, draw a focus
// ring whenever they hold the focus (however it came: a window opening or coming back to the
// front moves it too, and a focus the user cannot see is a keystroke lost), repaint on hover,
// palette and enabled-state changes, and read out as their tooltip when they show no text. Screen
// readers operate them by clicks only (DesignButtonAccessible). Checkable, auto-exclusive ones
// form a group that is one Tab stop, on the chosen one, as radio buttons are; the arrows go to
// the others, Right and Down to the next, Left and Up to the one before.
class DesignButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit DesignButton(QWidget *parent = nullptr);

    // What the button is drawn on where the ring lies: the window's surface, or a fill of its
    // own (the accent, a tint) under text in the fill's text colour.
    enum class Ground { Surface, Filled };

    // A form's submit while its rules are unmet. A disabled button drops out of the Tab chain,
    // and one Tab too many from the form's last field lands on what follows, often a way out
    // that throws the form away; an unavailable one keeps its place: it is drawn as disabled
    // and read as unavailable with `reason` as its description, and a click, Space or a screen
    // reader's press does not press it but emits refused(), for the form to say why. A call
    // of click() still clicks: the form's handler keeps its own check of the rule. A press the
    // pointer holds when the button becomes unavailable ends there: it is drawn released, a
    // move does not press it again, and its release is refused as a click is.
    void setAvailable(bool available, const QString &reason = QString());
    bool isAvailable() const { return m_available; }
    // Why it is unavailable; empty while it is available.
    QString unavailableReason() const { return m_available ? QString() : m_reason; }

Q_SIGNALS:
    // Pressed while unavailable.
    void refused();
    void availabilityChanged(bool available);

protected:
    bool showsFocusRing() const { return hasFocus(); }
    // The focus ring, when the button holds the focus, for a button whose shape is `box` with
    // corner radius `radius`: the accent along the edge on the surface; on a fill, the fill's
    // text colour inset with a band of the fill around it, since the accent vanishes into an
    // accent fill and a ring in any one colour into some tint.
    void paintFocusRing(QPainter &p, const QRectF &box, qreal radius, Ground ground) const;
    bool isHovered() const { return underMouse() && looksPressable() && !isDown(); }
    // Enabled and available: drawn as a button that can be pressed.
    bool looksPressable() const { return isEnabled() && m_available; }

    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The presses an unavailable button takes without being pressed; true when `event` was one.
    bool refusePress(QEvent *event);
    // The rest of a pointer press that unavailability interrupted; true when `event` was part of it.
    bool endInterruptedPress(QEvent *event);
    // Of an exclusive group, only the chosen one is a Tab stop (all are while none is chosen, or
    // the chosen one is disabled):
    // Tab lands on the choice at once, and the focus never passes through another on the way.
    void keepTabStopOnChoice();
    // The checkable, auto-exclusive buttons beside this one, itself included, in reading order;
    // empty when this one is no member of such a group.
    QList<DesignButton *> exclusiveGroup() const;

    bool m_available = true;
    bool m_refusing = false;
    // The pointer holds a press Qt's button handles.
    bool m_pointerPress = false;
    bool m_pressInterrupted = false;
    QString m_reason;
};

} // namespace vantrel
