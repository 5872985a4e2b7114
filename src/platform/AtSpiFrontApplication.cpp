#include "platform/AtSpiFrontApplication.h"

#include <utility>

namespace vantrel::platform::atspi {

namespace {
// The applications on the bus, and the windows of each, looked at for the active one.
constexpr int kApplicationsAsked = 64;
constexpr int kWindowsAsked = 32;
} // namespace

} // namespace vantrel::platform::atspi

namespace vantrel::platform {

QCoro::Task<AtSpiFrontApplication::Applications> AtSpiFrontApplication::find(QDBusConnection bus, AccessibleSelection::Front front, QDeadlineTimer deadline)
{
    using namespace atspi;
    Applications found;
    const Object registry{kRegistry, kRoot};
    const auto listed = co_await askObject(bus, registry, kAccessible, kGetChildren, noArguments(), deadline);
    if (!listed)
        co_return found;
    QList<Object> applications = objectsIn(*listed);
    for (const Object &application : std::as_const(applications))
        found.onTheBus.append(application.bus);
    if (applications.size() > kApplicationsAsked)
        applications.resize(kApplicationsAsked);
    if (front.process) {
        QList<std::optional<QDBusPendingCall>> processes;
        for (const Object &candidate : std::as_const(applications)) {
            QDBusMessage ask = QDBusMessage::createMethodCall(kBusDaemon, kBusDaemonPath, kBusDaemon, kProcessOfConnection);
            ask << candidate.bus;
            processes.append(sendWithin(bus, ask, deadline));
        }
        for (qsizetype i = 0; i < applications.size(); ++i) {
            const auto process = co_await answerOf(processes.at(i), deadline);
            if (process && process->arguments().value(0).toLongLong() == *front.process) {
                found.front = applications.at(i);
                co_return found;
            }
        }
    }
    if (!front.byActiveWindow)
        co_return found;
    QList<std::optional<QDBusPendingCall>> windowLists;
    for (const Object &candidate : std::as_const(applications))
        windowLists.append(sendTo(bus, candidate, kAccessible, kGetChildren, noArguments(), deadline));
    QList<std::pair<Object, std::optional<QDBusPendingCall>>> windowStates;
    for (qsizetype i = 0; i < applications.size(); ++i) {
        const auto windows = co_await answerOf(windowLists.at(i), deadline);
        if (!windows)
            continue;
        int asked = 0;
        for (const Object &window : objectsIn(*windows)) {
            if (window.bus != applications.at(i).bus || ++asked > kWindowsAsked)
                continue;
            windowStates.append({applications.at(i), sendTo(bus, window, kAccessible, kGetState, noArguments(), deadline)});
        }
    }
    std::optional<Object> active;
    for (const auto &[application, call] : std::as_const(windowStates)) {
        const auto state = co_await answerOf(call, deadline);
        if (!state || !hasState(*state, kStateActive) || (active && active->bus == application.bus))
            continue;
        if (active)
            co_return found;
        active = application;
    }
    if (!deadline.hasExpired())
        found.front = active;
    co_return found;
}

} // namespace vantrel::platform
