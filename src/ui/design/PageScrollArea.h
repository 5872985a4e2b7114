#pragma once

#include <QScrollArea>

namespace vantrel {

// The scroll area around a window's page or form. It is no stop on the keyboard's way: the
// controls inside take the focus and the area scrolls each one into view as it does, and Page Up
// and Page Down, which the controls leave unused, reach the area and scroll it, so the page's text
// beyond its last control can still be read.
class PageScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit PageScrollArea(QWidget *parent = nullptr);
};

} // namespace vantrel
