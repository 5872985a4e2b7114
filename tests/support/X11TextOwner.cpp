/*
 * Answers selection requests for a fixed text on an Xlib display: with the targets, the ownership
 * time, or the text. Each answer writes the requestor's property first and then sends
 * SelectionNotify naming it. ownedSince must be set from the server time of taking the selection,
 * or TIMESTAMP reports CurrentTime.
 */
#include "X11TextOwner.h"

#include <X11/Xatom.h>

#include <utility>

namespace desktop {

X11TextOwner::X11TextOwner(Display *display, QByteArray text)
    : m_display(display)
    , m_text(std::move(text))
    , m_targets(XInternAtom(display, "TARGETS", False))
    , m_timestamp(XInternAtom(display, "TIMESTAMP", False))
    , m_utf8(XInternAtom(display, "UTF8_STRING", False))
{
}

void X11TextOwner::answer(const XSelectionRequestEvent &request) const
{
    XSelectionEvent answer{};
    answer.type = SelectionNotify;
    answer.display = m_display;
    answer.requestor = request.requestor;
    answer.selection = request.selection;
    answer.target = request.target;
    answer.time = request.time;
    // A requestor that names no property gets the answer in a property named after the target.
    answer.property = request.property == None ? request.target : request.property;
    if (request.target == m_targets) {
        const Atom offered[] = {m_targets, m_timestamp, m_utf8};
        XChangeProperty(m_display, request.requestor, answer.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(offered), 3);
    } else if (request.target == m_timestamp) {
        // Xlib passes format-32 data as an array of long whatever long's width, so the Time goes
        // through a long.
        const long time = long(m_ownedSince);
        XChangeProperty(m_display, request.requestor, answer.property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&time), 1);
    } else if (request.target == m_utf8) {
        XChangeProperty(m_display, request.requestor, answer.property, m_utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(m_text.constData()), int(m_text.size()));
    } else {
        answer.property = None;
    }
    XSendEvent(m_display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent *>(&answer));
    XFlush(m_display);
}

} // namespace desktop
