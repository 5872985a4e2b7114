#pragma once

#include <QAbstractButton>

namespace vantrel {

// What the design system's painted buttons share: they take focus by Tab only, draw a focus
// ring only for focus that came from the keyboard (not for a window opening), and repaint on
// hover, palette and enabled-state changes.
class DesignButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit DesignButton(QWidget *parent = nullptr);

protected:
    bool showsFocusRing() const { return hasFocus() && m_keyboardFocus; }
    bool isHovered() const { return underMouse() && isEnabled() && !isDown(); }

    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_keyboardFocus = false;
};

} // namespace vantrel
