#include "StandInCoreRoutes.h"

namespace vantrel::testing {

void StandInCoreRoutes::install(StandInBackend &backend)
{
    for (const char *method : {"GET", "HEAD"}) {
        backend.routeAbsolute(method, QStringLiteral("/"), [](const RecordedRequest &, const QStringList &) {
            return StandInReply::raw("Vantrel stand-in backend\n", 200, "text/plain");
        });
    }
    backend.route("GET", QStringLiteral("/v1/version/check"), [this](const RecordedRequest &, const QStringList &) {
        return StandInReply::json(versionBody, versionStatus);
    });
}

} // namespace vantrel::testing
