#pragma once

#include "ui/design/Symbol.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>

#include <optional>

namespace vantrel {

// Symbol names → the desktop's icon theme, with a drawing of our own where the theme has no such
// icon (or the desktop has no theme at all). Symbols are one-colour glyphs: whatever the source,
// the icon is drawn in the colour the caller asks for, so it sits on light, dark and accent
// backgrounds alike. No vendor artwork: names that stand for a vendor's mark map to neutral
// glyphs.
class IconRegistry
{
public:
    struct Entry {
        const char *symbol;     // the name code uses, "checkmark.circle.fill"
        const char *themeName;  // freedesktop icon name, or nullptr when none fits
        const char *drawing;    // our SVG, ":/vantrel/symbols/<drawing>.svg"
    };

    static const QList<Entry> &entries();
    static std::optional<Entry> find(const QString &symbolName);
    static bool contains(const QString &symbolName) { return find(symbolName).has_value(); }

    // The symbol in one colour at any size; its disabled mode draws at 40 % opacity. An unknown
    // name gives a null icon and a warning on the ui log channel.
    static QIcon icon(Symbol symbol, const QColor &color);
    // The symbol rendered for a logical size (device-independent pixels) and pixel ratio.
    static QPixmap pixmap(Symbol symbol, int logicalSize, const QColor &color, qreal devicePixelRatio = 1.0);

    // Our own drawing of an entry, ignoring the theme (the gallery and tests render these).
    static QImage drawing(const Entry &entry, int pixelSize, const QColor &color);

    // Whether the icon theme is asked first (on by default). Screenshots turn it off so they
    // look the same on every machine.
    static void setThemeIconsEnabled(bool enabled);
    static bool themeIconsEnabled();
};

} // namespace vantrel
