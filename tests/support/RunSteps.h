#pragma once

#include <QStringList>

namespace vantrel::testing {

class StandInBackend;

// The steps of the prompt runs as they reached the stand-in, in order: "preflight",
// "generate", "settle", "history" (the record), and with `withRefresh` also "refresh" (the
// history list read after a run).
QStringList runSteps(const StandInBackend &backend, bool withRefresh = false);

} // namespace vantrel::testing
