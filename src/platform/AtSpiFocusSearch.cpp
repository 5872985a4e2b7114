#include "platform/AtSpiFocusSearch.h"

#include <QList>

namespace vantrel::platform::atspi {

namespace {
// A window's controls can number thousands: past this many the search gives up, and nothing is
// taken.
constexpr int kFocusSearchControlsAtMost = 400;
// While no control has the focus (the shortcut's keys hold the keyboard), it is looked for again
// this often.
constexpr std::chrono::milliseconds kFocusLookPause{50};

// The control with the focus among what the application shows, its active windows first; none
// when no control has it, or the deadline or the bound on controls came first.
QCoro::Task<std::optional<AtSpiFocusSearch::Found>> searchFocus(QDBusConnection bus, Object application,
                                                       QDeadlineTimer deadline)
{
    // Its windows, the active one first: the focus is there, and an inactive window full of
    // controls must not spend the search before it. Parts served by another connection are
    // another application's, and are left alone.
    int visited = 0;
    QList<Object> pending;
    const auto windows = co_await askObject(bus, application, kAccessible, kGetChildren, noArguments(), deadline);
    if (!windows)
        co_return std::nullopt;
    QList<Object> shown;
    QList<Object> active;
    for (const Object &window : objectsIn(*windows)) {
        if (window.bus != application.bus || visited >= kFocusSearchControlsAtMost)
            continue;
        ++visited;
        const auto state = co_await askObject(bus, window, kAccessible, kGetState, noArguments(), deadline);
        if (!state) {
            if (deadline.hasExpired())
                co_return std::nullopt;
            continue;
        }
        if (hasState(*state, kStateActive))
            active.append(window);
        else if (hasState(*state, kStateShowing))
            shown.append(window);
    }
    // Taken from the end: the active windows come first, each window's controls in drawn order.
    for (auto window = shown.crbegin(); window != shown.crend(); ++window)
        pending.append(*window);
    for (auto window = active.crbegin(); window != active.crend(); ++window)
        pending.append(*window);

    while (!pending.isEmpty() && visited < kFocusSearchControlsAtMost) {
        const Object control = pending.takeLast();
        ++visited;
        const auto state = co_await askObject(bus, control, kAccessible, kGetState, noArguments(), deadline);
        if (!state) {
            if (deadline.hasExpired())
                co_return std::nullopt;
            continue;
        }
        if (hasState(*state, kStateFocused))
            co_return AtSpiFocusSearch::Found{control, hasState(*state, kStateEditable)};
        if (!hasState(*state, kStateShowing))
            continue;
        const auto children = co_await askObject(bus, control, kAccessible, kGetChildren, noArguments(), deadline);
        if (!children)
            continue;
        const QList<Object> inside = objectsIn(*children);
        for (auto child = inside.crbegin(); child != inside.crend(); ++child) {
            if (child->bus == application.bus)
                pending.append(*child);
        }
    }
    co_return std::nullopt;
}
} // namespace

} // namespace vantrel::platform::atspi

namespace vantrel::platform {

QCoro::Task<std::optional<AtSpiFocusSearch::Found>> AtSpiFocusSearch::controlThatHadTheFocus(QDBusConnection bus, atspi::Object application,
                                                                  std::optional<QString> toldLast,
                                                                  QDeadlineTimer deadline)
{
    using namespace atspi;
    std::optional<Found> focused;
    std::optional<Found> told;
    if (toldLast) {
        const Object control{application.bus, *toldLast};
        const auto state = co_await askObject(bus, control, kAccessible, kGetState, noArguments(), deadline);
        if (state && hasState(*state, kStateShowing)) {
            told = Found{control, hasState(*state, kStateEditable)};
            if (hasState(*state, kStateFocused))
                focused = told;
        }
    }
    while (!focused) {
        focused = co_await searchFocus(bus, application, deadline);
        if (!focused && told)
            focused = told;
        if (focused || deadline.remainingTime() <= kFocusLookPause.count() * 2)
            break;
        co_await pause(kFocusLookPause);
    }
    co_return focused;
}

} // namespace vantrel::platform
