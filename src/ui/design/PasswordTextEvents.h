#pragma once

#include <memory>

class QAccessibleEvent;

namespace vantrel {

// Qt 6.4's line edit sends its accessibility text events (inserted, removed, updated) with the
// plain text whatever its echo mode, and the AT-SPI bridge hands that text to every client on the
// desktop's accessibility bus: a screen reader would speak a password as it is typed, pasted or
// erased. Between Qt's widgets and the platform's bridge, this replaces the text of every such
// event from a field that hides what is typed with one mask character per character, so a reader
// still hears each keystroke land and nothing of what was typed. Installed once for the whole
// program when its application object is made, so every password field has it.
class PasswordTextEvents
{
public:
    PasswordTextEvents() = delete;

    // Puts the masking in front of the platform's bridge (or of whatever handler was there).
    // Idempotent; the application object calls it as it starts.
    static void install();

    // The event to send in place of `event`: a copy with every character of its text masked when
    // it is a text event from a field that hides its text, otherwise nothing (send it as it is).
    static std::unique_ptr<QAccessibleEvent> masked(QAccessibleEvent *event);
};

} // namespace vantrel
