#pragma once

#include "ui/design/DesignButton.h"

#include <QColor>

namespace vantrel {

class DropShadow;
class ScaleEffect;

// The shortcut editor's text buttons, in four styles:
//   Primary    18 px semibold, white on blue, padding 32/14, radius 12, soft blue shadow
//   Secondary  16 px medium, blue on blue 10 %, padding 24/12, radius 10, 1 px blue 30 % edge
//   Tertiary   15 px medium, secondary text on grey 10 %, padding 20/10, radius 8, grey 20 % edge
//   Action     16 px medium, blue on blue 8 %, padding 20/10, radius 8, 1 px blue 20 % edge
// Pressing shrinks the button to 96 % about its centre over 0.15 s and releasing restores it.
// A disabled or unavailable button is drawn faded and without shadow, so a locked Save never
// looks clickable.
class EditorButton : public DesignButton
{
    Q_OBJECT
public:
    enum class Style { Primary, Secondary, Tertiary, Action };
    Q_ENUM(Style)

    struct Look {
        int fontPixelSize;
        QFont::Weight weight;
        int padH;
        int padV;
        int cornerRadius;
        QColor text;
        QColor fill;
        QColor border;      // transparent for none
        QColor shadow;      // transparent for none
    };

    EditorButton(const QString &text, Style style, QWidget *parent = nullptr);

    Style buttonStyle() const { return m_style; }
    void setButtonStyle(Style style);
    // The look of a style on a palette, enabled or disabled.
    static Look look(Style style, const QPalette &palette, bool enabled);
    // The scale the button is drawn at now: 0.96 pressed, 1 at rest, between while easing.
    qreal pressScale() const;
    ScaleEffect *pressEffect() const { return m_press; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr qreal pressedScale = 0.96;
    static constexpr int pressDurationMs = 150;
    static constexpr qreal disabledOpacity = 0.45;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyStyle();

    Style m_style;
    ScaleEffect *m_press;
    DropShadow *m_shadow = nullptr;
};

} // namespace vantrel
