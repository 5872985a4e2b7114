#include "ui/design/Palette.h"

#include <algorithm>

namespace vantrel {

namespace {
// One hue per named colour: the light-theme value and the brighter dark-theme value.
QColor pick(const QPalette &p, QRgb light, QRgb dark)
{
    return QColor(Palette::isDark(p) ? dark : light);
}
}

bool Palette::isDark(const QPalette &p)
{
    return p.color(QPalette::Window).lightnessF() < p.color(QPalette::WindowText).lightnessF();
}

QColor Palette::withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(color.alphaF() * std::clamp(opacity, 0.0, 1.0));
    return color;
}

QColor Palette::over(const QColor &color, const QColor &background)
{
    const qreal a = color.alphaF();
    return QColor::fromRgbF(color.redF() * a + background.redF() * (1 - a),
                            color.greenF() * a + background.greenF() * (1 - a),
                            color.blueF() * a + background.blueF() * (1 - a));
}

QColor Palette::bg(const QPalette &p) { return p.color(QPalette::Active, QPalette::Window); }
QColor Palette::surface(const QPalette &p) { return p.color(QPalette::Active, QPalette::Base); }
QColor Palette::accent(const QPalette &p) { return p.color(QPalette::Active, QPalette::Highlight); }
QColor Palette::onAccent(const QPalette &p) { return p.color(QPalette::Active, QPalette::HighlightedText); }
QColor Palette::textPrimary(const QPalette &p) { return p.color(QPalette::Active, QPalette::WindowText); }

QColor Palette::textSecondary(const QPalette &p)
{
    return withOpacity(textPrimary(p), isDark(p) ? 0.55 : 0.6);
}

QColor Palette::rowZebra(const QPalette &p) { return withOpacity(surface(p), 0.03); }
QColor Palette::separator(const QPalette &p) { return withOpacity(textPrimary(p), isDark(p) ? 0.14 : 0.12); }

QColor Palette::dangerFill(const QPalette &) { return QColor(0xc01c28); }

QColor Palette::good(const QPalette &p) { return green(p); }
QColor Palette::info(const QPalette &p) { return blue(p); }
QColor Palette::warn(const QPalette &p) { return orange(p); }
QColor Palette::danger(const QPalette &p) { return red(p); }

QColor Palette::blue(const QPalette &p) { return pick(p, 0x1c71d8, 0x62a0ea); }
QColor Palette::green(const QPalette &p) { return pick(p, 0x1f8a4c, 0x4fd18b); }
QColor Palette::orange(const QPalette &p) { return pick(p, 0xd55a00, 0xffa348); }
QColor Palette::red(const QPalette &p) { return pick(p, 0xc01c28, 0xff7b63); }
QColor Palette::purple(const QPalette &p) { return pick(p, 0x813d9c, 0xc185e0); }
QColor Palette::yellow(const QPalette &p) { return pick(p, 0xb38600, 0xf8e45c); }
QColor Palette::pink(const QPalette &p) { return pick(p, 0xc4307a, 0xf28dbf); }
QColor Palette::teal(const QPalette &p) { return pick(p, 0x0f8a8a, 0x5fd3d3); }
QColor Palette::gray(const QPalette &p) { return pick(p, 0x77767b, 0x9a9996); }

QPalette Palette::lightPalette()
{
    QPalette p;
    const auto set = [&p](QPalette::ColorRole role, QColor active, QColor disabled) {
        p.setColor(QPalette::Active, role, active);
        p.setColor(QPalette::Inactive, role, active);
        p.setColor(QPalette::Disabled, role, disabled);
    };
    set(QPalette::Window, QColor(0xf6f5f4), QColor(0xf6f5f4));
    set(QPalette::WindowText, QColor(0x241f31), QColor(0x9a9996));
    set(QPalette::Base, QColor(0xffffff), QColor(0xfafafa));
    set(QPalette::AlternateBase, QColor(0xf4f4f4), QColor(0xf4f4f4));
    set(QPalette::Text, QColor(0x241f31), QColor(0x9a9996));
    set(QPalette::PlaceholderText, QColor(0x8b8a8f), QColor(0xb0afb3));
    set(QPalette::Button, QColor(0xededec), QColor(0xf2f2f1));
    set(QPalette::ButtonText, QColor(0x241f31), QColor(0x9a9996));
    set(QPalette::Highlight, QColor(0x3584e4), QColor(0x9cc1ee));
    set(QPalette::HighlightedText, QColor(0xffffff), QColor(0xffffff));
    set(QPalette::ToolTipBase, QColor(0x2e2e32), QColor(0x2e2e32));
    set(QPalette::ToolTipText, QColor(0xffffff), QColor(0xffffff));
    set(QPalette::Link, QColor(0x1c71d8), QColor(0x9cc1ee));
    set(QPalette::Light, QColor(0xffffff), QColor(0xffffff));
    set(QPalette::Midlight, QColor(0xf0f0f0), QColor(0xf0f0f0));
    set(QPalette::Mid, QColor(0xc0bfbc), QColor(0xc0bfbc));
    set(QPalette::Dark, QColor(0x9a9996), QColor(0x9a9996));
    set(QPalette::Shadow, QColor(Qt::black), QColor(Qt::black));
    return p;
}

QPalette Palette::darkPalette()
{
    QPalette p;
    const auto set = [&p](QPalette::ColorRole role, QColor active, QColor disabled) {
        p.setColor(QPalette::Active, role, active);
        p.setColor(QPalette::Inactive, role, active);
        p.setColor(QPalette::Disabled, role, disabled);
    };
    set(QPalette::Window, QColor(0x242424), QColor(0x242424));
    set(QPalette::WindowText, QColor(0xffffff), QColor(0x77767b));
    set(QPalette::Base, QColor(0x303030), QColor(0x2a2a2a));
    set(QPalette::AlternateBase, QColor(0x383838), QColor(0x383838));
    set(QPalette::Text, QColor(0xffffff), QColor(0x77767b));
    set(QPalette::PlaceholderText, QColor(0x9a9996), QColor(0x5e5c64));
    set(QPalette::Button, QColor(0x3a3a3a), QColor(0x303030));
    set(QPalette::ButtonText, QColor(0xffffff), QColor(0x77767b));
    set(QPalette::Highlight, QColor(0x3584e4), QColor(0x2a5a94));
    set(QPalette::HighlightedText, QColor(0xffffff), QColor(0xc0bfbc));
    set(QPalette::ToolTipBase, QColor(0x383838), QColor(0x383838));
    set(QPalette::ToolTipText, QColor(0xffffff), QColor(0xffffff));
    set(QPalette::Link, QColor(0x78aeed), QColor(0x4a6e99));
    set(QPalette::Light, QColor(0x4a4a4a), QColor(0x4a4a4a));
    set(QPalette::Midlight, QColor(0x3a3a3a), QColor(0x3a3a3a));
    set(QPalette::Mid, QColor(0x2a2a2a), QColor(0x2a2a2a));
    set(QPalette::Dark, QColor(0x1e1e1e), QColor(0x1e1e1e));
    set(QPalette::Shadow, QColor(Qt::black), QColor(Qt::black));
    return p;
}

} // namespace vantrel
