#pragma once

#include "core/Log.h"

namespace vantrel::testing {

// Turns debug logging on while alive, so log and console lines show their dynamic values in
// the clear: for tests that compare whole lines.
class DebugLogging
{
public:
    DebugLogging()
        : m_previous(Log::debugLogging())
    {
        Log::setDebugLogging(true);
    }
    ~DebugLogging() { Log::setDebugLogging(m_previous); }
    DebugLogging(const DebugLogging &) = delete;
    DebugLogging &operator=(const DebugLogging &) = delete;

private:
    bool m_previous;
};

} // namespace vantrel::testing
