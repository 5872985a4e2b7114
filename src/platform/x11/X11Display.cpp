#include "platform/x11/X11Display.h"

#include <QGuiApplication>

namespace vantrel::platform::x11 {

namespace {
QNativeInterface::QX11Application *x11Application()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    return app->nativeInterface<QNativeInterface::QX11Application>();
}
} // namespace

_XDisplay *qtDisplay()
{
    auto *x11 = x11Application();
    return x11 ? x11->display() : nullptr;
}

xcb_connection_t *qtConnection()
{
    auto *x11 = x11Application();
    return x11 ? x11->connection() : nullptr;
}

} // namespace vantrel::platform::x11
