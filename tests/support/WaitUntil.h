#pragma once

#include <functional>

namespace vantrel::testing {

// Waits on the event loop until the predicate holds or the time is up.
bool waitUntil(const std::function<bool()> &predicate, int timeoutMs = 5000);

} // namespace vantrel::testing
