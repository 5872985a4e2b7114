/*
 * Installs the routes most tests rely on: a plain-text answer at the host root for GET and HEAD,
 * and a version check whose body and status are read from the module's fields at each request. It
 * also adds an echo route.
 */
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
    // A route with no meaning of its own, for tests of the client plumbing.
    for (const char *method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
        // The answer names the method as it arrived, so a test can see which verb reached the
        // server.
        backend.route(method, QStringLiteral("/v0/echo"), [](const RecordedRequest &request, const QStringList &) {
            return StandInReply::json(QJsonObject{{"ok", true}, {"method", QString::fromLatin1(request.method)}});
        });
    }
}

} // namespace vantrel::testing
