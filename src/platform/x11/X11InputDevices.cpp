#include "platform/x11/X11InputDevices.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>

namespace vantrel::platform {

QSet<int> X11InputDevices::keyboards(Display *display, bool synthetic)
{
    QSet<int> found;
    // The server marks its XTest devices with this property.
    const Atom marker = XInternAtom(display, "XTEST Device", False);
    int count = 0;
    XIDeviceInfo *devices = XIQueryDevice(display, XIAllDevices, &count);
    for (int i = 0; i < count; ++i) {
        if (devices[i].use != XISlaveKeyboard)
            continue;
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char *data = nullptr;
        XIGetProperty(display, devices[i].deviceid, marker, 0, 1, False, AnyPropertyType, &type, &format, &items,
                      &after, &data);
        if (data)
            XFree(data);
        if ((type != None) == synthetic)
            found.insert(devices[i].deviceid);
    }
    XIFreeDeviceInfo(devices);
    return found;
}

namespace {
void addKeysOf(Display *display, XDevice *device, char keys[32])
{
    XDeviceState *state = XQueryDeviceState(display, device);
    if (!state)
        return;
    auto *data = reinterpret_cast<char *>(state->data);
    for (int i = 0; i < state->num_classes; ++i) {
        const auto *info = reinterpret_cast<XInputClass *>(data);
        if (info->c_class == KeyClass) {
            const auto *keyState = reinterpret_cast<XKeyState *>(data);
            for (int byte = 0; byte < 32; ++byte)
                keys[byte] |= keyState->keys[byte];
        }
        data += info->length;
    }
    XFreeDeviceState(state);
}
} // namespace

void X11InputDevices::addKeysDown(Display *display, const QSet<int> &deviceIds, char keys[32])
{
    for (const int id : deviceIds) {
        if (XDevice *device = XOpenDevice(display, XID(id))) {
            addKeysOf(display, device, keys);
            XCloseDevice(display, device);
        }
    }
}

X11InputDevices::Opened::Opened(Display *display, int deviceId)
    : m_display(display)
    , m_device(XOpenDevice(display, XID(deviceId)))
{
}

X11InputDevices::Opened::~Opened()
{
    if (m_device)
        XCloseDevice(m_display, static_cast<XDevice *>(m_device));
}

bool X11InputDevices::Opened::holds(std::uint8_t keycode) const
{
    if (!m_device)
        return false;
    char keys[32] = {};
    addKeysOf(m_display, static_cast<XDevice *>(m_device), keys);
    return keys[keycode / 8] & (1 << (keycode % 8));
}

} // namespace vantrel::platform
