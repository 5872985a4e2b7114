#include "platform/TerminalTable.h"

#include <QStringView>

#include <array>

namespace vantrel::platform {

namespace {
struct Terminal {
    QStringView name; // WM_CLASS class or instance name, compared without case
    CopyMethod method;
};

// Each entry: what copies there. Class names as the terminals set them on X11.
constexpr std::array kTerminals{
    // No copy key: selecting copies to PRIMARY, Ctrl+Insert arrives as ESC [2;5~.
    Terminal{u"XTerm", CopyMethod::PrimarySelection},            // xterm
    Terminal{u"UXTerm", CopyMethod::PrimarySelection},           // xterm in UTF-8 mode
    Terminal{u"URxvt", CopyMethod::PrimarySelection},            // rxvt-unicode, urxvtc
    Terminal{u"Rxvt", CopyMethod::PrimarySelection},             // rxvt
    Terminal{u"Pterm", CopyMethod::PrimarySelection},            // PuTTY's pterm: a drag selects
    // VTE-based (GTK): Ctrl+Shift+C.
    Terminal{u"Gnome-terminal", CopyMethod::TerminalKeystroke},  // GNOME Terminal
    Terminal{u"gnome-terminal-server", CopyMethod::TerminalKeystroke},
    Terminal{u"kgx", CopyMethod::TerminalKeystroke},             // GNOME Console
    Terminal{u"Xfce4-terminal", CopyMethod::TerminalKeystroke},  // Xfce Terminal
    Terminal{u"Mate-terminal", CopyMethod::TerminalKeystroke},   // MATE Terminal
    Terminal{u"Lxterminal", CopyMethod::TerminalKeystroke},      // LXTerminal
    Terminal{u"Tilix", CopyMethod::TerminalKeystroke},           // Tilix
    Terminal{u"Terminator", CopyMethod::TerminalKeystroke},      // Terminator
    Terminal{u"Guake", CopyMethod::TerminalKeystroke},           // Guake
    Terminal{u"Tilda", CopyMethod::TerminalKeystroke},           // Tilda
    Terminal{u"Sakura", CopyMethod::TerminalKeystroke},          // Sakura
    Terminal{u"Roxterm", CopyMethod::TerminalKeystroke},         // ROXTerm
    // Qt-based: Ctrl+Shift+C.
    Terminal{u"konsole", CopyMethod::TerminalKeystroke},         // Konsole
    Terminal{u"yakuake", CopyMethod::TerminalKeystroke},         // Yakuake
    Terminal{u"qterminal", CopyMethod::TerminalKeystroke},       // QTerminal (LXQt)
    Terminal{u"cool-retro-term", CopyMethod::TerminalKeystroke}, // cool-retro-term
    // GPU-drawn and others with Ctrl+Shift+C.
    Terminal{u"Alacritty", CopyMethod::TerminalKeystroke},       // Alacritty
    Terminal{u"kitty", CopyMethod::TerminalKeystroke},           // kitty
    Terminal{u"org.wezfurlong.wezterm", CopyMethod::TerminalKeystroke}, // WezTerm
    Terminal{u"com.mitchellh.ghostty", CopyMethod::TerminalKeystroke},  // Ghostty
    Terminal{u"terminology", CopyMethod::TerminalKeystroke},     // Terminology (EFL)
    Terminal{u"st-256color", CopyMethod::TerminalKeystroke},     // st (suckless)
};
} // namespace

CopyMethod TerminalTable::copyMethodFor(const std::optional<WindowFocus::WindowClass> &windowClass,
                                        ScreenReader screenReader)
{
    // The class names the application; some terminals put their name only in the instance.
    if (windowClass) {
        for (const QString &name : {windowClass->className, windowClass->instance}) {
            for (const Terminal &terminal : kTerminals) {
                if (!name.isEmpty() && name.compare(terminal.name, Qt::CaseInsensitive) == 0)
                    return terminal.method;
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
