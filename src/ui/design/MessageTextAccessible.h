#pragma once

namespace vantrel {

// What screen readers see of a message's text (MessageText): read-only text, named by who
// speaks, that offers its characters, its caret and its selection. A reader asks it for the
// line, word or character at the caret as the arrows move it, and for what Shift selected.
// Lines are the ones drawn, wrapped at the message's width, not the paragraphs: a reader's
// "next line" is the next line on screen. Nothing of it can be changed from the bus.
class MessageTextAccessible
{
public:
    MessageTextAccessible() = delete;
    // Idempotent; needs the application object.
    static void installFactory();
};

} // namespace vantrel
