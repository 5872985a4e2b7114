#pragma once

#include "core/platform/HotKeyCenter.h"
#include "platform/x11/X11Keymap.h"

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QTimer>

namespace vantrel::platform {

// Global hot keys as passive key grabs on the root window of every screen (a window on a
// second screen of the display is no child of the first one's root), on Qt's own X11 connection.
class X11HotKeyCenter : public HotKeyCenter, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit X11HotKeyCenter(QObject *parent = nullptr);
    ~X11HotKeyCenter() override;

    int registerHotKey(quint32 id, quint32 keyCode, quint32 modifiers) override;
    void unregisterHotKey(quint32 id) override;
    void beginChanges() override;
    void endChanges() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    // A copy keystroke lets go of the modifiers the user holds (`released`, X state bits) for a
    // moment, and holds its own (`added`: Control, and Shift for a terminal's copy key) for part
    // of it. A press of a hot key's key from a physical keyboard can land in that moment (the
    // server handles device input between any two requests): it lacks the user's modifiers or
    // carries the keystroke's, misses the grab and would reach the user's document (typed, or
    // as Ctrl+key). Until uncover(), such presses are grabbed too, and count as the hot key the
    // user holds the modifiers of. `spared` keys are the keystroke's own. Call both with the
    // server grabbed, on Qt's connection.
    void coverReleasedModifiers(std::uint16_t released, std::uint16_t added, const QList<std::uint8_t> &spared);
    void uncover();

private:
    struct Grab {
        // The stored combination; the keycode and state follow from it and the layout.
        quint32 keyCode = 0;
        quint32 modifiers = 0;
        std::uint8_t keycode = 0;
        std::uint16_t state = 0;
        // The lock variants as grabbed: the layout read at a later registration may put
        // Num Lock on another bit, and ungrabbing must still find every one of these.
        QList<std::uint16_t> grabbedStates;
    };
    // Every state a combination is grabbed in: with and without Caps Lock and Num Lock.
    QList<std::uint16_t> lockVariants(std::uint16_t state) const;
    void ungrab(const Grab &grab, const QList<std::uint16_t> &states);
    // Grabs every lock variant of the combination; on a refusal takes back what it grabbed.
    int grab(Grab &grab);
    // Gives back the grabs of combinations unregistered during changes that no registration took over.
    void ungrabRetired();
    // The layout changed: the same combinations now sit on other keycodes or state bits.
    void followLayout();
    // Forgets held keys that are up: a release can go elsewhere once the grab is given up.
    void checkHeldKeys();
    bool isNewPress(std::uint8_t keycode) const;
    bool isQuickSecondPress(std::uint8_t keycode, std::uint32_t time) const;

    xcb_connection_t *m_connection = nullptr;
    QList<std::uint32_t> m_roots;
    X11Keymap m_keymap;
    QHash<quint32, Grab> m_grabs;
    // Grabs of combinations unregistered while changes run, kept until they end: a press on
    // a combination registered anew then never reaches the front application.
    QList<Grab> m_retired;
    bool m_changing = false;
    QSet<std::uint8_t> m_held; // keys whose press fired and that are not released yet
    QHash<std::uint8_t, qint64> m_seenUp; // held keys the server reported up, and when
    QHash<std::uint8_t, std::uint32_t> m_pressedAt; // server time of a held key's press
    QSet<std::uint8_t> m_repeating; // held keys whose repeats have begun
    std::uint32_t m_repeatDelayMs = 0;
    QElapsedTimer m_clock;
    QTimer m_heldCheck;
    int m_xkbEventBase = -1;
    // The grabs that cover let-go modifiers, and the modifiers the last cover was for: its
    // presses may still be on their way after it ended.
    QList<std::pair<std::uint8_t, std::uint16_t>> m_cover;
    std::uint16_t m_coveredModifiers = 0;
    std::uint16_t m_coveredAdded = 0;
    bool m_layoutChangePending = false;
};

} // namespace vantrel::platform
