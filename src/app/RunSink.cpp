/*
 * The default start and under-way hooks do nothing; sinks override only what they need.
 */
#include "app/RunSink.h"

namespace vantrel {

void RunSink::runStarting(const SinkRun &) {}

void RunSink::runUnderWay(const SinkRun &) {}

} // namespace vantrel
