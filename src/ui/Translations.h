#pragma once

namespace vantrel {

// The windows' texts are their own English source; the one translation shipped is English
// itself, for the plural forms a count needs ("1 entry", "2 entries"), which Qt only chooses
// through a loaded translation. Installed when the application object is made, in every
// program that shows our windows; a later call does nothing.
class Translations
{
public:
    Translations() = delete;

    // Loads the English plural forms into the application; false when they cannot be loaded.
    static bool install();
};

} // namespace vantrel
