#pragma once

#include <QAbstractButton>

class QPainter;

namespace vantrel {

// What the design system's painted buttons share: they take focus by Tab only, draw a focus
// ring whenever they hold the focus (however it came: a window opening or coming back to the
// front moves it too, and a focus the user cannot see is a keystroke lost), repaint on hover,
// palette and enabled-state changes, and read out as their tooltip when they show no text. Screen
// readers operate them by clicks only (DesignButtonAccessible).
class DesignButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit DesignButton(QWidget *parent = nullptr);

    // What the button is drawn on where the ring lies: the window's surface, or a fill of its
    // own (the accent, a tint) under text in the fill's text colour.
    enum class Ground { Surface, Filled };

protected:
    bool showsFocusRing() const { return hasFocus(); }
    // The focus ring, when the button holds the focus, for a button whose shape is `box` with
    // corner radius `radius`: the accent along the edge on the surface; on a fill, the fill's
    // text colour inset with a band of the fill around it, since the accent vanishes into an
    // accent fill and a ring in any one colour into some tint.
    void paintFocusRing(QPainter &p, const QRectF &box, qreal radius, Ground ground) const;
    bool isHovered() const { return underMouse() && isEnabled() && !isDown(); }

    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
};

} // namespace vantrel
