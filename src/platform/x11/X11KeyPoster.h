#pragma once

#include "core/platform/KeyPoster.h"

#include <QPointer>
#include <QSet>

#include <cstdint>

namespace vantrel::platform {

class X11HotKeyCenter;
class X11RawInput;

// Copy keystrokes through XTest on Qt's connection.
class X11KeyPoster : public KeyPoster
{
    Q_OBJECT
public:
    // With the hot keys, a press of one of them that lands while the keystroke has let go of
    // the user's modifiers still runs it instead of reaching the application in front.
    explicit X11KeyPoster(X11HotKeyCenter *hotKeys = nullptr, QObject *parent = nullptr);
    ~X11KeyPoster() override;

    Outcome postCopyKeystroke(CopyKey key = CopyKey::ControlInsert, std::optional<quint64> onlyInto = {}) override;

private:
    void onRawKeyRelease(int keycode, int sourceDevice);
    void releaseLentKeys();
    void stopWatchingWhenNothingLent();

    // Key releases from every keyboard: when the user lets go of a modifier the keystroke
    // pressed again for them, the XTest device lets go of it too. Selected only while a key
    // is lent.
    X11RawInput *m_releases = nullptr;
    QPointer<X11HotKeyCenter> m_hotKeys;
    QSet<int> m_xtestKeyboards;
    // Modifiers down on the XTest device only because the user holds them on another keyboard.
    QSet<std::uint8_t> m_lent;
};

} // namespace vantrel::platform
