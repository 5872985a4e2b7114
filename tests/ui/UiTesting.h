#pragma once

#include "ui/design/Palette.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

namespace vantrel::testing {

// Switches the application palette for the life of a test step and back afterwards.
class PaletteScope
{
public:
    explicit PaletteScope(const QPalette &palette) : m_previous(QApplication::palette()) { QApplication::setPalette(palette); }
    ~PaletteScope() { QApplication::setPalette(m_previous); }
    PaletteScope(const PaletteScope &) = delete;
    PaletteScope &operator=(const PaletteScope &) = delete;

private:
    QPalette m_previous;
};

inline QPalette themePalette(bool dark)
{
    return dark ? Palette::darkPalette() : Palette::lightPalette();
}

// What the widget draws, at one device pixel per point.
inline QImage rendered(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Colours compared channel by channel with a small tolerance for antialiasing and rounding.
inline bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

} // namespace vantrel::testing
