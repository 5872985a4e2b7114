#pragma once

#include "core/platform/KeyTap.h"
#include "platform/x11/X11Keymap.h"

#include <QSet>

namespace vantrel::platform {

class X11RawInput;

// XInput 2 raw key events of every master device, on a connection of its own whose socket is
// watched on the main thread. When that connection fails, it reports interrupted().
class X11KeyTap : public KeyTap
{
    Q_OBJECT
public:
    explicit X11KeyTap(QObject *parent = nullptr);
    ~X11KeyTap() override;

    bool start() override;
    void stop() override;
    bool isRunning() const override;
    bool probe() override;

private:
    void handleRawKey(int type, int keycode, int flags);

    X11RawInput *m_input = nullptr;
    X11Keymap m_keymap;
    QSet<int> m_held;
};

} // namespace vantrel::platform
