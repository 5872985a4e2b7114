#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QDialog;
class QScreen;
class QWidget;

namespace vantrel {

// No window larger than the screen it opens on. A window asks for its design size and the
// smallest size its layout was drawn for; both are cut to the room its screen offers (the
// available geometry less a margin for the desktop's window frame), and below its design
// size the window's content scrolls.
class ScreenFit
{
public:
    ScreenFit() = delete;

    // The part of the window's screen it may take.
    static QRect room(const QWidget *window);
    // The part of a screen a window not shown yet may take.
    static QRect room(const QScreen *screen);
    // Sets the window's minimum size and its size, each no larger than the room.
    static void apply(QWidget *window, QSize minimum, QSize preferred);
    // A window that is shown: moved (and shrunk where it must) so its frame lies in the room.
    static void keepInside(QWidget *window);
    // A sheet hangs from the top of the window it belongs to each time it is shown: centred
    // across it, its frame's top just below the window's menu bar (or on the window's own top
    // where the screen is too low for that, hiding the menu bar whole), and kept in the room.
    // Never a cut strip of the menus shows above it, at any scale.
    static void hangFromOwner(QDialog *sheet);

    // Kept free on each side of the room: the window frame's border, and the title bar above.
    static constexpr int sideMargin = 8;
    static constexpr int topMargin = 36;
    // The frame a window is given room for while the desktop has not framed it yet (before it
    // is shown, and for a while after): borders and title bar both, so the border the desktop
    // then draws below the window stays on the screen too.
    static QMargins assumedFrame() { return QMargins(sideMargin, topMargin, sideMargin, sideMargin); }
};

} // namespace vantrel
