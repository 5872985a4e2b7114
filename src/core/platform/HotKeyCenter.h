#pragma once

#include <QObject>

namespace vantrel::platform {

// System-wide key combinations. Combinations are the stored form: a virtual key code and a
// modifier mask (command 256, shift 512, option 2048, control 4096).
class HotKeyCenter : public QObject
{
    Q_OBJECT
public:
    enum Status : int {
        NoError = 0,
        Unavailable = -1,   // no display that takes global grabs (native Wayland, offscreen)
        UnknownKey = -2,    // the key code names no key of the current layout
        Taken = -3,         // another client holds the combination
        Duplicate = -4,     // the id is already registered
    };

    using QObject::QObject;

    // Grabs the combination under the given id; NoError when the system accepted it.
    virtual int registerHotKey(quint32 id, quint32 keyCode, quint32 modifiers) = 0;
    virtual void unregisterHotKey(quint32 id) = 0;
    // Between these two, a combination unregistered and registered again keeps its grab, and
    // the grabs of the others are given back at endChanges(): a set registered anew never
    // leaves a key it still has ungrabbed. Outside them, unregistering gives the key back at once.
    virtual void beginChanges() {}
    virtual void endChanges() {}

Q_SIGNALS:
    // Once per press: a held key that repeats does not fire again.
    void hotKeyPressed(quint32 id);
};

} // namespace vantrel::platform
