/*
 * Turns the backend's recorded requests into run-step names by path suffix, keeping their order
 * and skipping requests that match none.
 */
#include "RunSteps.h"

#include "StandInBackend.h"

namespace vantrel::testing {

QStringList runSteps(const StandInBackend &backend, bool withRefresh)
{
    QStringList out;
    for (const auto &r : backend.requests()) {
        const QString path = QString::fromUtf8(r.path);
        if (path.endsWith("/v3/preflight"))
            out << "preflight";
        else if (path.endsWith("/v2/ai/generate"))
            out << "generate";
        else if (path.endsWith("/v3/settle"))
            out << "settle";
        else if (path.endsWith("/v2/prompt-history") && r.method == "POST")
            out << "history";
        else if (withRefresh && path.endsWith("/v2/prompt-history") && r.method == "GET")
            out << "refresh";
    }
    return out;
}

} // namespace vantrel::testing
