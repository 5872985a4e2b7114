#pragma once

#include "shortcuts/KeyHelpers.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace vantrel {

namespace platform {
class HotKeyCenter;
class KeyTap;
}

// Turns key presses anywhere in the session into calls of the application's handlers: a
// global hot key per single-step shortcut, and for shortcuts of several steps a hot key on the
// first step that wakes sequence matching on the key observer. Also hands key presses to the
// shortcut editor while it captures a key.
//
// The key observer sees every key typed in the session: it runs only while a sequence's first
// step is pending (for the sequence window after it), while the editor captures a key, and
// for good only while a sequence whose first step cannot be a hot key (a bare letter: a grab
// would take it from every application) is registered.
class HotkeyManager : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void()>;
    using CaptureCallback = std::function<void(qint64 keyCode, qint64 modifiers)>;

    // What registration needs of a shortcut.
    struct ShortcutKeys {
        QString id;
        qint64 keyCode = 0;
        qint64 modifiers = 0;
        QString keySequence;
    };
    // None: the shortcut names no key. Skipped: its combination has no modifier and is not a
    // function key, so a global grab would take that key from every application.
    enum class Registration { None, HotKey, Sequence, Failed, Skipped };

    // "VNHK", first character in the most significant byte.
    static constexpr quint32 signature = 0x564E484B;

    struct Timing {
        std::chrono::milliseconds keyTapRetry;      // between attempts to install the key observer
        std::chrono::milliseconds keySequenceWindow;  // the longest a key sequence may take
    };
    HotkeyManager(platform::HotKeyCenter *hotKeys, platform::KeyTap *keyTap, Timing timing, std::function<QDateTime()> clock);
    ~HotkeyManager() override;

    // One shortcut, one registration: a shortcut of one step gets a hot key, a sequence of
    // several steps gets sequence matching (woken by its first step), and a shortcut without a
    // valid key step gets nothing. With a key-sequence text the text decides; without one, a
    // non-zero key code.
    Registration registerShortcut(const ShortcutKeys &shortcut, Handler handler);

    bool registerHotkey(const QString &id, quint32 keyCode, quint32 modifiers, Handler handler);
    // False when its first step could not be grabbed or the key observer cannot run.
    bool registerSequence(const QString &id, const QList<KeyStep> &sequence, Handler handler);
    // Removes that shortcut's hot key, sequence and handler.
    void unregisterHotkey(const QString &id);
    void unregisterAll();
    // Between these two, a hot key removed and registered again keeps its grab throughout:
    // a press meanwhile still runs the shortcut instead of reaching the application in front.
    void beginChanges();
    void endChanges();

    // The user's shortcut list changed where it is edited: asks whoever keeps the hot keys in
    // step with it to register them anew.
    void requestRegistration() { Q_EMIT registrationRequested(); }

Q_SIGNALS:
    void registrationRequested();

public:

    void startKeyCapture(CaptureCallback callback);
    void stopKeyCapture();
    bool isKeyCaptureMode() const { return m_captureMode; }

    bool ensureEventTapInstalled();
    bool requestInputMonitoringPermission();

    // The number that identifies the shortcut's hot key for the life of this manager.
    quint32 hotKeyId(const QString &id);
    bool hasSequence(const QString &id) const { return m_sequences.contains(id); }
    bool hasHotkey(const QString &id) const { return m_hotKeys.contains(id); }
    // Whether the key observer runs now.
    bool isWatchingKeys() const;

private:
    struct Press {
        KeyStep step;
        QDateTime time;
    };
    struct HotKey {
        quint32 number = 0;
        KeyStep combination;
    };
    // The hot key on a first step, shared by the sequences that begin with it.
    struct SequenceStart {
        quint32 number = 0;
        KeyStep combination;
        QSet<QString> ids;
    };

    void onHotKeyPressed(quint32 number);
    void onKeyPressed(qint64 keyCode, qint64 modifiers);
    void onTapInterrupted();
    bool isGrabbed(const KeyStep &press) const;
    // A press that counts as a sequence step: kept for the window, and matched.
    void takeStep(const KeyStep &press);
    void forgetSequence(const QString &id);
    bool wantsKeys() const { return m_captureMode || m_pending.isActive() || !m_bareStarts.isEmpty(); }
    // Starts or stops the observer as wantsKeys() says.
    void followKeyNeed();
    bool tapCanRun();

    QPointer<platform::HotKeyCenter> m_hotKeyCenter;
    QPointer<platform::KeyTap> m_keyTap;
    const Timing m_timing;
    const std::function<QDateTime()> m_clock;
    QHash<QString, HotKey> m_hotKeys;
    QHash<quint32, Handler> m_handlers;
    QMap<QString, QList<KeyStep>> m_sequences;
    QList<SequenceStart> m_starts;
    QSet<QString> m_bareStarts; // sequences whose first step is watched for all the time
    QTimer m_pending;           // runs while a first step's window lasts
    QHash<QString, quint32> m_numbers;
    quint32 m_nextNumber = 1;
    QList<Press> m_recent;
    bool m_captureMode = false;
    CaptureCallback m_captureCallback;
    bool m_tapInstalled = false;
    QTimer m_tapRetry;
};

} // namespace vantrel
