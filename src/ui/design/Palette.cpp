/*
 * Derives the shared colour tokens from a QPalette. Base tokens read roles of the Active group;
 * secondary ones scale a base token's alpha; named hues choose between a light and a dark value
 * through isDark. paletteOf builds whole palettes from tables of roles for lightPalette and
 * darkPalette.
 */
#include "ui/design/Palette.h"

#include <algorithm>
#include <initializer_list>

namespace vantrel {

namespace {
// One hue per named colour: the light-theme value and the brighter dark-theme value.
QColor pick(const QPalette &p, QRgb light, QRgb dark)
{
    // Whether `p` is dark decides which of the two values is used; no other blending happens.
    return QColor(Palette::isDark(p) ? dark : light);
}

struct RoleColours {
    QPalette::ColorRole role;
    QRgb active;    // also inactive
    QRgb disabled;
};

// Starts from a default QPalette, so roles not listed keep its values. Inactive copies Active, so
// an unfocused window looks the same as a focused one.
QPalette paletteOf(std::initializer_list<RoleColours> roles)
{
    QPalette p;
    for (const RoleColours &r : roles) {
        p.setColor(QPalette::Active, r.role, QColor(r.active));
        p.setColor(QPalette::Inactive, r.role, QColor(r.active));
        p.setColor(QPalette::Disabled, r.role, QColor(r.disabled));
    }
    return p;
}
}

bool Palette::isDark(const QPalette &p)
{
    // Compares the lightness of Window and WindowText; equal lightness counts as not dark, so the
    // light values are used.
    return p.color(QPalette::Window).lightnessF() < p.color(QPalette::WindowText).lightnessF();
}

QColor Palette::withOpacity(QColor color, qreal opacity)
{
    // The existing alpha is multiplied, not replaced: alpha 0.5 at opacity 0.66 gives 0.33.
    // Opacity is clamped first, so 1.5 acts as 1 and a negative value as 0.
    color.setAlphaF(color.alphaF() * std::clamp(opacity, 0.0, 1.0));
    return color;
}

QColor Palette::over(const QColor &color, const QColor &background)
{
    // Source-over blending per channel, giving an opaque result; the background's own alpha is not
    // used. Black at alpha 0.5 over white gives 0.5 on each channel.
    const qreal a = color.alphaF();
    return QColor::fromRgbF(color.redF() * a + background.redF() * (1 - a),
                            color.greenF() * a + background.greenF() * (1 - a),
                            color.blueF() * a + background.blueF() * (1 - a));
}

// These read the Active group whatever state the widget is in, so disabled or inactive groups
// never change the tokens.
QColor Palette::bg(const QPalette &p) { return p.color(QPalette::Active, QPalette::Window); }
QColor Palette::surface(const QPalette &p) { return p.color(QPalette::Active, QPalette::Base); }
QColor Palette::accent(const QPalette &p) { return p.color(QPalette::Active, QPalette::Highlight); }
QColor Palette::onAccent(const QPalette &p) { return p.color(QPalette::Active, QPalette::HighlightedText); }
QColor Palette::textPrimary(const QPalette &p) { return p.color(QPalette::Active, QPalette::WindowText); }

QColor Palette::textSecondary(const QPalette &p)
{
    // As light as secondary text may be and still read at 4.5:1 on the window.
    return withOpacity(textPrimary(p), isDark(p) ? 0.55 : 0.66);
}

// Assuming an opaque surface, this is surface's own colour at alpha 0.03, the tint laid over
// alternate rows.
QColor Palette::rowZebra(const QPalette &p) { return withOpacity(surface(p), 0.03); }
QColor Palette::separator(const QPalette &p) { return withOpacity(textPrimary(p), isDark(p) ? 0.14 : 0.12); }

// Ignores the palette: the same fill on light and dark.
QColor Palette::dangerFill(const QPalette &) { return QColor(0xc01c28); }

// The status tokens are aliases of the named hues, so changing a hue changes its status colour
// too.
QColor Palette::good(const QPalette &p) { return green(p); }
QColor Palette::info(const QPalette &p) { return blue(p); }
QColor Palette::warn(const QPalette &p) { return orange(p); }
QColor Palette::danger(const QPalette &p) { return red(p); }
// Its dark value is orange's dark value; only the light value differs from warn().
QColor Palette::warnText(const QPalette &p) { return pick(p, 0xa84300, 0xffa348); }

QColor Palette::blue(const QPalette &p) { return pick(p, 0x1c71d8, 0x3d8fe8); }
QColor Palette::green(const QPalette &p) { return pick(p, 0x1f8a4c, 0x4fd18b); }
QColor Palette::orange(const QPalette &p) { return pick(p, 0xd55a00, 0xffa348); }
QColor Palette::red(const QPalette &p) { return pick(p, 0xc01c28, 0xff7b63); }
QColor Palette::purple(const QPalette &p) { return pick(p, 0x813d9c, 0xc185e0); }
QColor Palette::yellow(const QPalette &p) { return pick(p, 0xb38600, 0xf8e45c); }
QColor Palette::pink(const QPalette &p) { return pick(p, 0xc4307a, 0xf28dbf); }
QColor Palette::teal(const QPalette &p) { return pick(p, 0x0f8a8a, 0x5fd3d3); }
QColor Palette::gray(const QPalette &p) { return pick(p, 0x77767b, 0x9a9996); }

// WindowText, Base, Text, PlaceholderText, Button, ButtonText, Highlight and Link have their own
// disabled values, so disabled widgets show in those roles; every other role looks the same in
// every group.
QPalette Palette::lightPalette()
{
    return paletteOf({
        {QPalette::Window, 0xf6f5f4, 0xf6f5f4},      {QPalette::WindowText, 0x241f31, 0x9a9996},
        {QPalette::Base, 0xffffff, 0xfafafa},        {QPalette::AlternateBase, 0xf4f4f4, 0xf4f4f4},
        {QPalette::Text, 0x241f31, 0x9a9996},        {QPalette::PlaceholderText, 0x8b8a8f, 0xb0afb3},
        {QPalette::Button, 0xededec, 0xf2f2f1},      {QPalette::ButtonText, 0x241f31, 0x9a9996},
        {QPalette::Highlight, 0x3584e4, 0x9cc1ee},   {QPalette::HighlightedText, 0xffffff, 0xffffff},
        {QPalette::ToolTipBase, 0x2e2e32, 0x2e2e32}, {QPalette::ToolTipText, 0xffffff, 0xffffff},
        {QPalette::Link, 0x1c71d8, 0x9cc1ee},        {QPalette::Light, 0xffffff, 0xffffff},
        {QPalette::Midlight, 0xf0f0f0, 0xf0f0f0},    {QPalette::Mid, 0xc0bfbc, 0xc0bfbc},
        {QPalette::Dark, 0x9a9996, 0x9a9996},        {QPalette::Shadow, 0x000000, 0x000000},
    });
}

// The same roles as lightPalette, except that here HighlightedText also has its own disabled
// value.
QPalette Palette::darkPalette()
{
    return paletteOf({
        {QPalette::Window, 0x242424, 0x242424},      {QPalette::WindowText, 0xffffff, 0x77767b},
        {QPalette::Base, 0x303030, 0x2a2a2a},        {QPalette::AlternateBase, 0x383838, 0x383838},
        {QPalette::Text, 0xffffff, 0x77767b},        {QPalette::PlaceholderText, 0x9a9996, 0x5e5c64},
        {QPalette::Button, 0x3a3a3a, 0x303030},      {QPalette::ButtonText, 0xffffff, 0x77767b},
        {QPalette::Highlight, 0x3584e4, 0x2a5a94},   {QPalette::HighlightedText, 0xffffff, 0xc0bfbc},
        {QPalette::ToolTipBase, 0x383838, 0x383838}, {QPalette::ToolTipText, 0xffffff, 0xffffff},
        {QPalette::Link, 0x78aeed, 0x4a6e99},        {QPalette::Light, 0x4a4a4a, 0x4a4a4a},
        {QPalette::Midlight, 0x3a3a3a, 0x3a3a3a},    {QPalette::Mid, 0x2a2a2a, 0x2a2a2a},
        {QPalette::Dark, 0x1e1e1e, 0x1e1e1e},        {QPalette::Shadow, 0x000000, 0x000000},
    });
}

} // namespace vantrel
