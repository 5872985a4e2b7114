#include "platform/TerminalTable.h"

#include <QStringView>

#include <array>

namespace vantrel::platform {

namespace {
struct Known {
    QStringView name; // WM_CLASS class or instance name, compared without case
    CopyMethod method;
};

// Each entry: what copies there. Class names as the programs set them on X11.
constexpr std::array kKnown{
    // No copy key: selecting copies to PRIMARY, Ctrl+Insert arrives as ESC [2;5~.
    Known{u"XTerm", CopyMethod::PrimarySelection},            // xterm
    Known{u"UXTerm", CopyMethod::PrimarySelection},           // xterm in UTF-8 mode
    Known{u"URxvt", CopyMethod::PrimarySelection},            // rxvt-unicode, urxvtc
    Known{u"Rxvt", CopyMethod::PrimarySelection},             // rxvt
    Known{u"Pterm", CopyMethod::PrimarySelection},            // PuTTY's pterm: a drag selects
    // VTE-based (GTK): Ctrl+Shift+C.
    Known{u"Gnome-terminal", CopyMethod::TerminalKeystroke},  // GNOME Terminal
    Known{u"gnome-terminal-server", CopyMethod::TerminalKeystroke},
    Known{u"kgx", CopyMethod::TerminalKeystroke},             // GNOME Console
    Known{u"Xfce4-terminal", CopyMethod::TerminalKeystroke},  // Xfce Terminal
    Known{u"Mate-terminal", CopyMethod::TerminalKeystroke},   // MATE Terminal
    Known{u"Lxterminal", CopyMethod::TerminalKeystroke},      // LXTerminal
    Known{u"Tilix", CopyMethod::TerminalKeystroke},           // Tilix
    Known{u"Terminator", CopyMethod::TerminalKeystroke},      // Terminator
    Known{u"Guake", CopyMethod::TerminalKeystroke},           // Guake
    Known{u"Tilda", CopyMethod::TerminalKeystroke},           // Tilda
    Known{u"Sakura", CopyMethod::TerminalKeystroke},          // Sakura
    Known{u"Roxterm", CopyMethod::TerminalKeystroke},         // ROXTerm
    // Qt-based: Ctrl+Shift+C.
    Known{u"konsole", CopyMethod::TerminalKeystroke},         // Konsole
    Known{u"yakuake", CopyMethod::TerminalKeystroke},         // Yakuake
    Known{u"qterminal", CopyMethod::TerminalKeystroke},       // QTerminal (LXQt)
    Known{u"cool-retro-term", CopyMethod::TerminalKeystroke}, // cool-retro-term
    // GPU-drawn and others with Ctrl+Shift+C.
    Known{u"Alacritty", CopyMethod::TerminalKeystroke},       // Alacritty
    Known{u"kitty", CopyMethod::TerminalKeystroke},           // kitty
    Known{u"org.wezfurlong.wezterm", CopyMethod::TerminalKeystroke}, // WezTerm
    Known{u"com.mitchellh.ghostty", CopyMethod::TerminalKeystroke},  // Ghostty
    Known{u"terminology", CopyMethod::TerminalKeystroke},     // Terminology (EFL)
    Known{u"st-256color", CopyMethod::TerminalKeystroke},     // st (suckless)
    // vi-like editors: Ctrl+Insert arrives as Insert, which switches Normal mode to Insert and
    // Insert to Replace, so the user's next commands land in the text. None has a copy key.
    // vim keeps its last Visual selection in PRIMARY after Escape and takes it again at a click:
    // a cleared one cannot be told from a live one. Neovim puts none there.
    Known{u"Gvim", CopyMethod::Unserved},                     // vim's GTK GUI (gvim, evim)
    Known{u"Vim", CopyMethod::Unserved},                      // vim's Motif GUI
    Known{u"nvim-qt", CopyMethod::Unserved},                  // Neovim Qt
};
} // namespace

CopyMethod TerminalTable::copyMethodFor(const std::optional<WindowFocus::WindowClass> &windowClass,
                                        ScreenReader screenReader)
{
    // The class names the application; some terminals put their name only in the instance.
    if (windowClass) {
        for (const QString &name : {windowClass->className, windowClass->instance}) {
            for (const Known &known : kKnown) {
                if (name.isEmpty() || name.compare(known.name, Qt::CaseInsensitive) != 0)
                    continue;
                // A reader's user is served there as anywhere else without a keystroke.
                if (known.method == CopyMethod::Unserved && screenReader == ScreenReader::Running)
                    return CopyMethod::ReaderSelection;
                return known.method;
            }
        }
    }
    // A running screen reader takes the key it uses as its own modifier (Orca: Insert, or Caps Lock
    // in its laptop layout) before the application sees it: Ctrl+Insert would arrive as a bare
    // Ctrl. No other key is a copy key everywhere: Ctrl+C ends the job in a terminal we do not
    // know and starts a key sequence in Emacs, and the reader would say "copied" for a copy the
    // user did not make. So nothing is pressed: the selection is read as the reader reads it, and
    // where it cannot be (terminals, Emacs), from the selection that follows the mouse.
    return screenReader == ScreenReader::Running ? CopyMethod::ReaderSelection : CopyMethod::CopyKeystroke;
}

} // namespace vantrel::platform
