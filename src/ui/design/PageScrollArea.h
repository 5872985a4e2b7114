#pragma once

#include <QScrollArea>

namespace vantrel {

// The scroll area around a window's page or form. It is no stop on the keyboard's way: the
// controls inside take the focus, and whichever way the focus comes to one of them (Tab,
// Shift+Tab, Tab wrapping round from the last control, a control that hands it on, a click) the
// area scrolls it into view, so the user never types into a field they cannot see (a click
// leaves the page where it is: what was clicked is in sight). Of a text taller than the area, what
// comes into view is where its caret is. Page Up and
// Page Down, which the controls leave unused, reach the area and scroll it, so the page's text
// beyond its last control can still be read.
class PageScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit PageScrollArea(QWidget *parent = nullptr);
    ~PageScrollArea() override;

    // Scrolls `widget` (a control inside the area) into view, as much of it as the area can show.
    void reveal(QWidget *widget);
    // Scrolls `part` (in `widget`'s own coordinates) into view.
    void reveal(QWidget *widget, const QRect &part);

private:
    void focusMoved(QWidget *now);

    QMetaObject::Connection m_focusWatch;
};

} // namespace vantrel
