#pragma once

#include <QAbstractButton>

namespace vantrel {

// What the design system's painted buttons share: they take focus by Tab only, draw a focus
// ring whenever they hold the focus (however it came: a window opening or coming back to the
// front moves it too, and a focus the user cannot see is a keystroke lost), repaint on hover,
// palette and enabled-state changes, and read out as their tooltip when they show no text.
class DesignButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit DesignButton(QWidget *parent = nullptr);

protected:
    bool showsFocusRing() const { return hasFocus(); }
    bool isHovered() const { return underMouse() && isEnabled() && !isDown(); }

    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
};

// A button that shows only a symbol is named by its tooltip for screen readers, unless it was
// given a name of its own; called whenever the tooltip changes.
void nameAfterToolTip(QAbstractButton *button);

} // namespace vantrel
