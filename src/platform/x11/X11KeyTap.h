#pragma once

#include "platform/KeyTap.h"
#include "platform/x11/X11Keymap.h"

#include <QByteArray>
#include <QSet>

class QSocketNotifier;

namespace vantrel::platform {

// XInput 2 raw key events of every master device, on a connection of its own whose socket is
// watched on the main thread. When that connection fails, it reports interrupted().
class X11KeyTap : public KeyTap
{
    Q_OBJECT
public:
    explicit X11KeyTap(QObject *parent = nullptr);
    ~X11KeyTap() override;

    bool start() override;
    bool isRunning() const override { return m_display != nullptr; }
    bool probe() override;

private:
    _XDisplay *open(int *xiOpcode) const;
    void readEvents();
    void handleRawKey(int type, int keycode, int flags);
    void teardown(bool connectionLost);

    QByteArray m_displayName;
    _XDisplay *m_display = nullptr;
    int m_xiOpcode = 0;
    bool m_ioError = false;
    QSocketNotifier *m_notifier = nullptr;
    X11Keymap m_keymap;
    QSet<int> m_held;
};

} // namespace vantrel::platform
