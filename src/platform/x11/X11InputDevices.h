#pragma once

#include <QSet>

#include <cstdint>

struct _XDisplay;

namespace vantrel::platform {

// The server's input devices one by one, below the master keyboard everybody sees.
class X11InputDevices
{
public:
    X11InputDevices() = delete;

    // The slave keyboards synthetic input goes through (XTest's, one per master keyboard),
    // or all the others: the keyboards people type on.
    static QSet<int> keyboards(_XDisplay *display, bool synthetic);
    // Adds the keys down on those devices (each device keeps its own) to the key bit map.
    static void addKeysDown(_XDisplay *display, const QSet<int> &deviceIds, char keys[32]);

    // One device kept open while it is asked, so that each question is one request.
    class Opened
    {
    public:
        Opened(_XDisplay *display, int deviceId);
        ~Opened();
        Opened(const Opened &) = delete;
        Opened &operator=(const Opened &) = delete;
        // False also when the device is gone.
        bool holds(std::uint8_t keycode) const;

    private:
        _XDisplay *m_display = nullptr;
        void *m_device = nullptr;
    };
};

} // namespace vantrel::platform
