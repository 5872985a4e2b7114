// The capture on its own, for trying it by hand on a desktop: Super+Shift+K captures the selection
// of the window in front, as the application does before a shortcut runs, and prints it with the
// time it took and whether a screen reader was running. Quits on Ctrl+C in its own terminal.
#include "app/HotkeyManager.h"
#include "app/SelectionService.h"
#include "core/platform/ScreenReaderPresence.h"
#include "TestEnvironment.h"
#include "platform/QtAccessibilitySwitch.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace vantrel;

int main(int argc, char **argv)
{
    // As the application starts (its composition runs here).
    platform::QtAccessibilitySwitch::setBeforeApplication();
    QApplication app(argc, argv);
    testing::TestEnvironment world(false, testing::Desktop::X11);
    QElapsedTimer sincePress;
    int presses = 0;
    const auto registration = world.desktop().hotkeys()->registerShortcut(
        {"capture", 40, 256 | 512, "⌘+⇧+K"}, [&] {
            sincePress.start();
            const int press = ++presses;
            [](testing::TestEnvironment &world, QElapsedTimer &sincePress, int press) -> QCoro::Task<> {
                const bool reader = world.env().platform.screenReader->current() == platform::ScreenReader::Running;
                const QString text = co_await world.desktop().selection()->currentSelection();
                std::printf("capture %d (%s, %lld ms): \"%s\"\n", press, reader ? "screen reader running" : "no screen reader",
                            sincePress.elapsed(), qPrintable(text));
                std::fflush(stdout);
            }(world, sincePress, press);
        });
    if (registration != HotkeyManager::Registration::HotKey) {
        std::fprintf(stderr, "capture-probe: Super+Shift+K could not be registered (%d)\n", int(registration));
        return 1;
    }
    std::printf("capture-probe: press Super+Shift+K\n");
    std::fflush(stdout);
    return app.exec();
}
