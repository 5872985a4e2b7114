#pragma once

class QWidget;

namespace vantrel {

// The colours of a text widget drawn straight on the surface around it: no base of its own,
// and the theme's text colours read from its surroundings' palette, which follows the desktop's
// theme. Applied when the widget is made and again at each of its palette changes.
class TextOnSurfaceColors
{
public:
    explicit TextOnSurfaceColors(QWidget *widget)
        : m_widget(widget)
    {
    }

    void apply();

private:
    QWidget *m_widget;
    bool m_applying = false;
};

} // namespace vantrel
