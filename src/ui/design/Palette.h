#pragma once

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

namespace vantrel {

// The shared colours of every window, computed from a QPalette so they follow the desktop's
// light or dark theme. Widgets pass their own palette() and read the tokens while painting (or
// again on QEvent::PaletteChange), so a theme switch repaints with the new values; without an
// argument the application palette is used.
//
// Roles: bg = Window, surface = Base, accent = Highlight, textPrimary = WindowText,
// textSecondary = WindowText at reduced opacity. The status colours are fixed hues, with a
// lighter variant on dark palettes so they stay legible.
class Palette
{
public:
    static QColor bg(const QPalette &p = QGuiApplication::palette());
    static QColor surface(const QPalette &p = QGuiApplication::palette());
    static QColor accent(const QPalette &p = QGuiApplication::palette());
    // Text and symbols drawn on accent().
    static QColor onAccent(const QPalette &p = QGuiApplication::palette());
    static QColor textPrimary(const QPalette &p = QGuiApplication::palette());
    static QColor textSecondary(const QPalette &p = QGuiApplication::palette());
    static QColor good(const QPalette &p = QGuiApplication::palette());
    static QColor info(const QPalette &p = QGuiApplication::palette());
    static QColor warn(const QPalette &p = QGuiApplication::palette());
    static QColor danger(const QPalette &p = QGuiApplication::palette());
    // warn() for words: on light palettes a deeper orange, which reads at 4.5:1 on the window
    // as body-size text must (the hue itself is for symbols and tints).
    static QColor warnText(const QPalette &p = QGuiApplication::palette());
    // A strong red to fill under white text (error toasts), the same on light and dark.
    static QColor dangerFill(const QPalette &p = QGuiApplication::palette());
    // surface() at 3 % opacity: the tint of every other table row.
    static QColor rowZebra(const QPalette &p = QGuiApplication::palette());
    // Hairlines between rows and around fields.
    static QColor separator(const QPalette &p = QGuiApplication::palette());

    // The desktop's standard named colours, for views that colour sections or symbols by name.
    static QColor blue(const QPalette &p = QGuiApplication::palette());
    static QColor green(const QPalette &p = QGuiApplication::palette());
    static QColor orange(const QPalette &p = QGuiApplication::palette());
    static QColor red(const QPalette &p = QGuiApplication::palette());
    static QColor purple(const QPalette &p = QGuiApplication::palette());
    static QColor yellow(const QPalette &p = QGuiApplication::palette());
    static QColor pink(const QPalette &p = QGuiApplication::palette());
    static QColor teal(const QPalette &p = QGuiApplication::palette());
    static QColor gray(const QPalette &p = QGuiApplication::palette());

    // True when the palette's window is darker than its text.
    static bool isDark(const QPalette &p = QGuiApplication::palette());
    // The colour with its alpha multiplied by opacity (0..1).
    static QColor withOpacity(QColor color, qreal opacity);
    // The colour drawn opaquely over a background: what a translucent colour looks like there.
    static QColor over(const QColor &color, const QColor &background);

    // Palettes for the gallery, screenshots and tests: a light and a dark desktop palette.
    static QPalette lightPalette();
    static QPalette darkPalette();
};

} // namespace vantrel
