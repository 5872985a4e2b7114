#pragma once

#include <QByteArray>

#include <X11/Xlib.h>

namespace desktop {

// How a small stand-in application on Xlib answers for a selection it owns: the targets it
// offers, the time it took the selection and its text as UTF-8, as toolkits answer.
class X11TextOwner
{
public:
    X11TextOwner(Display *display, QByteArray text);

    // The server's time at which the selection was taken; CurrentTime until then.
    void ownedSince(Time time) { m_ownedSince = time; }
    Time ownedSince() const { return m_ownedSince; }
    // Answers one SelectionRequest: TARGETS, TIMESTAMP and UTF8_STRING; anything else is refused.
    void answer(const XSelectionRequestEvent &request) const;

private:
    Display *m_display;
    QByteArray m_text;
    Atom m_targets;
    Atom m_timestamp;
    Atom m_utf8;
    Time m_ownedSince = CurrentTime;
};

} // namespace desktop
