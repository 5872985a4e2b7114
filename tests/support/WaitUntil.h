#pragma once

#include <functional>
#include <source_location>

namespace vantrel::testing {

// Waits on the event loop until the predicate holds or the time is up, and says whether it held.
// A wait that gives up says where it was on stderr. Its caller must act on the answer: going on
// regardless costs the whole timeout and carries on from a state that was never reached.
[[nodiscard]] bool waitUntil(const std::function<bool()> &predicate, int timeoutMs = 5000,
                             const std::source_location &where = std::source_location::current());

} // namespace vantrel::testing
