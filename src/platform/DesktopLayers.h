#pragma once

namespace vantrel {
class Environment;
}

namespace vantrel::platform {

// The real desktop behind each platform interface. Only the composition root (and a test that
// opts in to the real desktop) installs them; services take whatever the environment holds.
class DesktopLayers
{
public:
    DesktopLayers() = delete;

    // Global input on X11: hot keys, key observer, synthetic keys, clipboard, accessibility,
    // the screen readers that take keys of their own, and the toolkit's link to them.
    static void installInput(Environment &env);
    // The session around it: Secret Service keychain, network path, sleep and wake.
    static void installSystem(Environment &env);
    static void installAll(Environment &env);
};

} // namespace vantrel::platform
