/*
 * Registers a hot key whose handler reads the current selection asynchronously and appends it to a
 * list. press() types the chord through the X keyboard and waits until a new entry has appeared
 * and the selection service has stopped capturing.
 */
#include "CaptureShortcut.h"

#include "TestEnvironment.h"
#include "X11Keyboard.h"

#include "app/HotkeyManager.h"
#include "app/SelectionService.h"

namespace vantrel::testing {

namespace {
constexpr qint64 kCommand = 256;
constexpr qint64 kShift = 512;
constexpr qint64 kKeyK = 40;
} // namespace

CaptureShortcut::CaptureShortcut(TestEnvironment &world)
    : m_world(world)
{
    const auto registration = world.desktop().hotkeys()->registerShortcut(
        {QStringLiteral("capture"), kKeyK, kCommand | kShift, QStringLiteral("⌘+⇧+K")}, [this] {
            // The handler starts a coroutine and returns at once; the text lands in m_captures
            // later, which is why press() polls the list.
            [](CaptureShortcut *self) -> QCoro::Task<> {
                const QString text = co_await self->m_world.desktop().selection()->currentSelection();
                self->m_captures.append(text);
            }(this);
        });
    // Any outcome other than HotKey leaves registered() false.
    m_registered = registration == HotkeyManager::Registration::HotKey;
}

std::optional<QString> CaptureShortcut::press()
{
    const qsizetype before = m_captures.size();
    keyboard::press(QStringLiteral("Super_L"));
    keyboard::press(QStringLiteral("Shift_L"));
    keyboard::press(QStringLiteral("k"));
    const bool captured = waitUntil([&] {
        return m_captures.size() > before && !m_world.desktop().selection()->isCapturing();
    }, 10000);
    keyboard::release(QStringLiteral("k"));
    keyboard::release(QStringLiteral("Shift_L"));
    keyboard::release(QStringLiteral("Super_L"));
    if (!captured)
        return std::nullopt;
    // Returns the first capture that followed this press, even when more arrived.
    return m_captures.at(before);
}

} // namespace vantrel::testing
