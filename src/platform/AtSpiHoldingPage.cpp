#include "platform/AtSpiHoldingPage.h"

#include "platform/AtSpiProperties.h"

namespace vantrel::platform {

namespace {
// A page's parts nest a few levels deep; a window's own controls stand under no page at all, and
// the climb ends at the application, above the window.
constexpr int kLevelsUpAtMost = 32;
} // namespace

QCoro::Task<std::optional<atspi::Object>> AtSpiHoldingPage::of(QDBusConnection bus, atspi::Object control, QDeadlineTimer deadline)
{
    using namespace atspi;
    Object at = control;
    for (int level = 0; level < kLevelsUpAtMost; ++level) {
        // Named: g++ 12 destroys a temporary passed to a coroutine inside co_await twice.
        const auto parentCall = propertyCall(bus, at, kAccessible, kParentProperty, deadline);
        const std::optional<Object> parent = objectProperty(co_await answerOf(parentCall, deadline));
        // Another connection's part is another application's.
        if (!parent || parent->bus != control.bus || parent->path == at.path)
            co_return std::nullopt;
        const std::optional<uint> role = roleOf(co_await askObject(bus, *parent, kAccessible, kGetRole, noArguments(), deadline));
        if (!role)
            co_return std::nullopt;
        if (isDocument(*role))
            co_return parent;
        at = *parent;
    }
    co_return std::nullopt;
}

} // namespace vantrel::platform
