#pragma once

#include <QRect>

namespace vantrel {

// Where the five columns of the shortcut table lie in a row of a given width, shared by the
// header row and the painted rows so the two always line up. Narrow windows get the narrower
// widths; the prompt column takes what is left.
struct ShortcutColumns {
    QRect key;
    QRect name;
    QRect prompt;
    QRect action;
    QRect actions;

    static ShortcutColumns in(const QRect &row, bool compact);

    static constexpr int padding = 12;
    static constexpr int compactPadding = 6;
    static constexpr int spacing = 12;
};

} // namespace vantrel
