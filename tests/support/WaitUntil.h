#pragma once

#include <functional>
#include <source_location>

namespace vantrel::testing {

// Waits on the event loop until the predicate holds or the time is up. A wait that gives up says
// where it was on stderr: a test that goes on regardless still shows what it did not get.
bool waitUntil(const std::function<bool()> &predicate, int timeoutMs = 5000,
               const std::source_location &where = std::source_location::current());

} // namespace vantrel::testing
