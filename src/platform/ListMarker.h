#pragma once

#include <QStringView>

namespace vantrel::platform {

// A list item's marker ("•", "◦", "1.", "b)", "iv.") at the start of the item's text. A browser
// shows it in the text it tells a screen reader, and leaves it out of the text it hands over as
// selected.
class ListMarker
{
public:
    // How many UTF-16 units of `text`'s start are a marker and the space around it; 0 when it
    // starts with none.
    static qsizetype length(QStringView text);
    // Whether `text` holds nothing but space, or a marker and space.
    static bool holdsNoWords(QStringView text);
};

} // namespace vantrel::platform
