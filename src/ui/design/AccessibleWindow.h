#pragma once

namespace vantrel {

// Screen readers see a plain top-level widget (a floating result window, the history window)
// as a window named by its title; Qt's default is a nameless "filler".
class AccessibleWindow
{
public:
    AccessibleWindow() = delete;
    // Idempotent; needs the application object.
    static void installFactory();
};

} // namespace vantrel
