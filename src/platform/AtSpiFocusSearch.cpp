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

// The first control with the focus in the trees from `generation` down, read a generation at a
// time, each generation asked at once: first the states, then the children of the controls shown
// (a focused page's list of parts, read whole, costs as much as the page is long). None when no
// control has it, or the deadline or the bound on controls came first. `visited` counts the
// controls asked, across calls.
QCoro::Task<std::optional<AtSpiFocusSearch::Found>> searchGenerations(QDBusConnection bus, QString application,
                                                                      QList<Object> generation, int &visited,
                                                                      QDeadlineTimer deadline)
{
    while (!generation.isEmpty()) {
        // Past the bound, the controls of the generation that are left are not asked.
        const qsizetype room = kFocusSearchControlsAtMost - visited;
        if (room <= 0)
            co_return std::nullopt;
        if (generation.size() > room)
            generation.resize(room);
        visited += int(generation.size());
        QList<std::optional<QDBusPendingCall>> states;
        states.reserve(generation.size());
        for (const Object &control : std::as_const(generation))
            states.append(sendTo(bus, control, kAccessible, kGetState, noArguments(), deadline));
        QList<Object> shown;
        for (qsizetype i = 0; i < generation.size(); ++i) {
            const auto state = co_await answerOf(states.at(i), deadline);
            if (!state)
                continue;
            if (hasState(*state, kStateFocused))
                co_return AtSpiFocusSearch::Found{generation.at(i), hasState(*state, kStateEditable)};
            if (hasState(*state, kStateShowing))
                shown.append(generation.at(i));
        }
        if (deadline.hasExpired())
            co_return std::nullopt;
        QList<std::optional<QDBusPendingCall>> children;
        children.reserve(shown.size());
        for (const Object &control : std::as_const(shown))
            children.append(sendTo(bus, control, kAccessible, kGetChildren, noArguments(), deadline));
        QList<Object> next;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const auto inside = co_await answerOf(children.at(i), deadline);
            if (!inside)
                continue;
            // Parts served by another connection are another application's, and are left alone.
            for (const Object &child : objectsIn(*inside)) {
                if (child.bus == application)
                    next.append(child);
            }
        }
        generation = next;
    }
    co_return std::nullopt;
}

// The application's windows that are shown, by whether they are active.
struct Windows {
    QList<Object> active;
    QList<Object> shown; // and not active
    bool told = false;   // the application named them
};

QCoro::Task<Windows> windowsOf(QDBusConnection bus, Object application, QDeadlineTimer deadline)
{
    Windows windows;
    const auto children = co_await askObject(bus, application, kAccessible, kGetChildren, noArguments(), deadline);
    if (!children)
        co_return windows;
    windows.told = true;
    // Parts served by another connection are another application's, and are left alone.
    QList<Object> own;
    for (const Object &window : objectsIn(*children)) {
        if (window.bus == application.bus && own.size() < kFocusSearchControlsAtMost)
            own.append(window);
    }
    QList<std::optional<QDBusPendingCall>> asked;
    asked.reserve(own.size());
    for (const Object &window : std::as_const(own))
        asked.append(sendTo(bus, window, kAccessible, kGetState, noArguments(), deadline));
    for (qsizetype i = 0; i < own.size(); ++i) {
        const auto state = co_await answerOf(asked.at(i), deadline);
        if (!state)
            continue;
        if (hasState(*state, kStateActive))
            windows.active.append(own.at(i));
        else if (hasState(*state, kStateShowing))
            windows.shown.append(own.at(i));
    }
    co_return windows;
}

// The control with the focus among the windows the application shows, its active windows first:
// the focus is there, and an inactive window full of controls must not spend the search before
// it. None when no control has it, or the deadline or the bound on controls came first.
QCoro::Task<std::optional<AtSpiFocusSearch::Found>> searchFocus(QDBusConnection bus, QString application,
                                                                Windows windows, QDeadlineTimer deadline)
{
    int visited = 0;
    std::optional<AtSpiFocusSearch::Found> found = co_await searchGenerations(bus, application, windows.active, visited, deadline);
    if (!found && !deadline.hasExpired())
        found = co_await searchGenerations(bus, application, windows.shown, visited, deadline);
    co_return found;
}
} // namespace

} // namespace vantrel::platform::atspi

namespace vantrel::platform {

QCoro::Task<std::optional<AtSpiFocusSearch::Found>> AtSpiFocusSearch::controlThatHadTheFocus(QDBusConnection bus, atspi::Object application,
                                                                  std::optional<QString> toldLast,
                                                                  QDeadlineTimer deadline)
{
    using namespace atspi;
    std::optional<Found> told; // while it is shown
    if (toldLast) {
        // A named argument: g++ 12 destroys a temporary passed to a coroutine inside co_await twice.
        const Object control{application.bus, *toldLast};
        const auto state = co_await askObject(bus, control, kAccessible, kGetState, noArguments(), deadline);
        if (state && hasState(*state, kStateShowing)) {
            told = Found{control, hasState(*state, kStateEditable)};
            if (hasState(*state, kStateFocused))
                co_return told;
        }
    }
    std::optional<Found> focused;
    while (!focused) {
        const Windows windows = co_await windowsOf(bus, application, deadline);
        // While the keys hold the keyboard, GTK takes the focus off its control and the activity
        // off its window: with no window active, no control has the focus to be found until the
        // keys are let go, and the one told last is it. A browser that moved the focus untold
        // (from its address bar, which then tells a selection of its own, to the page it opened)
        // keeps its window active and its page focused: there the search finds it.
        if (told && windows.told && windows.active.isEmpty())
            co_return told;
        focused = co_await searchFocus(bus, application.bus, windows, deadline);
        if (!focused && told)
            focused = told;
        if (focused || deadline.remainingTime() <= kFocusLookPause.count() * 2)
            break;
        co_await pause(kFocusLookPause);
    }
    co_return focused;
}

} // namespace vantrel::platform
