/*
 * Calls the backend's shortcut endpoints as QCoro coroutines, each with a callback overload. Each
 * endpoint method serializes its request and goes through makeAuthenticatedRequest. That method
 * fetches the signed-in user's ID token, sends the request, and turns the status and body into
 * either a decoded answer or a thrown error. The endpoint methods then return the part of the
 * answer their callers need. The callback overloads start the coroutine with launch, and deliver
 * hands its outcome to the completion. start() ties each sign-in to a default-seeding post through
 * APIClient. Both seeding paths report through defaultShortcutsSeedingEnded.
 */
#include "shortcuts/ShortcutsClientV2.h"

#include "account/APIClient.h"
#include "account/AuthRecords.h"
#include "account/FirebaseAuthManager.h"
#include "core/AuthorizedRequest.h"
#include "core/Console.h"
#include "core/Environment.h"
#include "core/Json.h"
#include "core/Launch.h"
#include "core/Log.h"
#include "core/SuccessEnvelope.h"
#include "core/UrlPath.h"
#include "core/UserFacingText.h"
#include "core/Utf8Text.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>

#include <QCoroTimer>

namespace vantrel {

namespace {

void logLine(const QString &text)
{
    // Every console line of this client carries consolePrefix, so its lines can be picked out of
    // the shared console.
    Console::line(ShortcutsClientV2::consolePrefix + text);
}

QString endpointFor(const QString &id)
{
    // The id passes through pathSegment before it is joined to the path. The public callers reject
    // an id that fails isUsablePathSegment first.
    return QStringLiteral("/v2/shortcuts/") + pathSegment(id);
}

QString render(const ShortcutV2 &s)
{
    // Only the name goes through Log::priv; the id and the version are logged as they are.
    return QStringLiteral("ShortcutV2(id: %1, name: %2, version: %3)").arg(s.id, Log::priv(s.name), QString::number(s.version));
}

QString render(const QList<ShortcutV2> &list)
{
    QStringList parts;
    for (const auto &s : list)
        parts.append(render(s));
    return QLatin1Char('[') + parts.join(QLatin1String(", ")) + QLatin1Char(']');
}

QString render(const SeedingResult &r)
{
    return QStringLiteral("SeedingResult(created: %1, skipped: %2, errors: %3)").arg(r.created).arg(r.skipped).arg(r.errors);
}

QString renderError(const std::exception_ptr &error)
{
    return errorText(error);
}

// The unqualified name of a failure's type, for the seeding's diagnostics.
QString errorTypeName(const std::exception_ptr &error)
{
    try {
        // Rethrowing lets the catch clauses below classify the failure. They are tried in order,
        // so a failure that matches an earlier clause is named by that clause, even if a later one
        // would also match.
        std::rethrow_exception(error);
    } catch (const ShortcutsV2Error &) {
        return QStringLiteral("ShortcutsV2Error");
    } catch (const ShortcutsClientV2::TransportFailure &) {
        return QStringLiteral("TransportFailure");
    } catch (const JsonDecodeError &) {
        return QStringLiteral("JsonDecodeError");
    } catch (const Error &) {
        return QStringLiteral("Error");
    } catch (...) {
    }
    // This is reached for anything that matches none of the listed types.
    return QStringLiteral("Unknown");
}

// Whether an error answer's body is the backend's own: a JSON object in its error form (with an
// "error" code) or one stating a refusal. A proxy's or a captive portal's page is neither, nor a
// gateway's bare {"message": …}.
bool isBackendErrorBody(const QByteArray &body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // A body that is not JSON, or whose top level is not an object, never counts as the backend's.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();
    // A stated refusal counts even without an "error" key. Otherwise the "error" key alone
    // decides, so {"message": "Bad gateway"} gives false.
    if (const auto stated = SuccessEnvelope::read(object); stated && !stated->success)
        return true;
    return object.contains(QLatin1String("error"));
}

// Runs an awaitable operation and hands its outcome to a completion, exactly once. A failure
// that happens before the first suspension (a body that cannot be encoded) completes before
// the caller's call returns.
template<typename T>
QCoro::Task<void> deliver(QCoro::Task<T> task, ShortcutsClientV2::Completion<T> completion)
{
    // The outcome is held in an optional so the completion runs after the try/catch, not inside
    // it. An exception thrown by the completion is therefore not caught and turned into a second
    // call.
    std::optional<ShortcutsClientV2::Outcome<T>> outcome;
    try {
        outcome = ShortcutsClientV2::Outcome<T>::success(co_await std::move(task));
    } catch (...) {
        outcome = ShortcutsClientV2::Outcome<T>::failure(std::current_exception());
    }
    // With an empty completion, the outcome is dropped.
    if (completion)
        completion(*outcome);
}

} // namespace

const QString ShortcutsClientV2::consolePrefix = QStringLiteral("ShortcutsClientV2: ");

ShortcutsClientV2::ShortcutsClientV2(HttpTransport transport, QUrl backendBaseUrl, milliseconds tokenRetryPause,
                                     FirebaseAuthManager *auth, APIClient *api)
    : m_transport(std::move(transport))
    , m_baseURL(std::move(backendBaseUrl))
    , m_tokenRetryPause(tokenRetryPause)
    , m_auth(auth)
    , m_api(api)
{
}

void ShortcutsClientV2::start()
{
    // Repeated calls do nothing. Without an auth manager there is no sign-in to listen for, and
    // the client stays unstarted.
    if (m_started || !m_auth)
        return;
    m_started = true;
    // Each sign-in launches its own seeding, with this client as the launch context.
    connect(m_auth, &FirebaseAuthManager::userSignedIn, this, [this] { launch(seedDefaultShortcutsIfNeeded(), this); });
}


template<typename Response>
QCoro::Task<Response> ShortcutsClientV2::makeAuthenticatedRequest(QString endpoint, QByteArray method, std::optional<QByteArray> body)
{
    const AuthorizedRequest requests(m_baseURL, m_transport);
    // self lets each pass of the loop notice that the client was destroyed while a token or a
    // response was awaited.
    QPointer<ShortcutsClientV2> self(this);
    // A request belongs to the user signed in when it was asked for. A token fetched after a
    // sign-out (a 401's refresh included) is the next user's: nothing of this request goes out
    // with it.
    const std::optional<QString> askedFor = signedInUserId();
    // reissue allows at most one refresh and resend per request. A second 401 ends with
    // notAuthenticated, so a request is sent at most twice.
    bool reissue = false;
    for (;;) {
        // The token is fetched on every pass, so the pass after a refresh sends with whatever
        // token is current.
        const QString token = co_await FirebaseAuthManager::idTokenOf(m_auth);
        // A sign-out makes the id nullopt, and a different user makes it differ. Both fail the
        // request before anything is sent.
        if (!self || signedInUserId() != askedFor) {
            logLine(QStringLiteral("makeAuthenticatedRequest - the user it was asked for is no longer signed in"));
            throw ShortcutsV2Error::notAuthenticated();
        }
        logLine(QStringLiteral("makeAuthenticatedRequest - endpoint: ") + endpoint);
        logLine(QStringLiteral("makeAuthenticatedRequest - method: ") + QString::fromLatin1(method));
        if (token.isEmpty()) {
            logLine(QStringLiteral("makeAuthenticatedRequest - No valid token available"));
            throw ShortcutsV2Error::notAuthenticated();
        }

        std::optional<HttpRequest> request = requests.make(method, endpoint, token);
        // make gives nothing when no URL can be formed from the base and the endpoint; the reason
        // comes from urlProblem.
        if (!request)
            throw TransportFailure(requests.urlProblem(endpoint));
        request->setHeader("Content-Type", "application/json");
        if (body)
            request->body = *body;

        const HttpResponse response = co_await requests.transport().send(*request);
        // An answer with no HTTP status (a connection that failed) becomes a TransportFailure
        // carrying the transport's error.
        if (!response.isHttp())
            throw TransportFailure(response.error);

        const int status = *response.status;
        // A body that is not valid UTF-8 gives no text, and it is logged as "nil".
        const auto text = utf8Text(response.body);
        logLine(QStringLiteral("makeAuthenticatedRequest - response status: ") + QString::number(status));
        logLine(QStringLiteral("makeAuthenticatedRequest - response data: ") + (text ? Log::priv(*text) : QStringLiteral("nil")));

        // Any 2xx status is decoded here. The refusal below passes true as the third argument,
        // marking the body as the backend's own.
        if (status >= 200 && status <= 299) {
            const QJsonObject answer = Json::parseObject(response.body);
            // "success": false is the backend's refusal, whatever else came with it (even the
            // record asked for): nothing was created, changed or deleted.
            if (const auto stated = SuccessEnvelope::read(answer); stated && !stated->success) {
                const QString reason = stated->reason() ? UserFacingText::backendText(*stated->reason()).value_or(QString()) : QString();
                logLine(QStringLiteral("makeAuthenticatedRequest - refused: ") + (reason.isEmpty() ? QStringLiteral("no reason given") : Log::priv(reason)));
                throw ShortcutsV2Error::serverError(status, reason, true);
            }
            // A missing or non-boolean flag is left to Response::fromJson, whose
            // SuccessEnvelope::require rejects it.
            co_return Response::fromJson(answer);
        }

        if (status == 401) {
            // Trace: the first 401 refreshes and loops; the resend's 401 lands here and ends the
            // request.
            if (reissue) {
                logLine(QStringLiteral("Token refresh failed after retries, returning unauthorized error"));
                throw ShortcutsV2Error::notAuthenticated();
            }
            logLine(QStringLiteral("Unauthorized - attempting token refresh retry"));
            // The refresh below uses the client's members, so it runs only while the client still
            // exists.
            if (!self)
                throw ShortcutsV2Error::notAuthenticated();
            co_await retryRequestWithTokenRefresh();
            reissue = true;
            continue;
        }

        // Users read the message of the backend's error body only; any other body (a proxy's
        // HTML page, plain text) leaves the status alone.
        const QString message = UserFacingText::serverMessage(response.body).value_or(QString());
        logLine(QStringLiteral("makeAuthenticatedRequest - error: ") + (text ? Log::priv(*text) : QStringLiteral("Unknown error")));
        // Every other status ends the request here: 1xx, 3xx, 4xx other than 401, and 5xx. The
        // error carries the status, the message when the body is the backend's (empty otherwise),
        // and whether it is.
        throw ShortcutsV2Error::serverError(status, message, isBackendErrorBody(response.body));
    }
}

std::optional<QString> ShortcutsClientV2::signedInUserId() const
{
    // Without an auth manager, the client reports nobody as signed in.
    const std::optional<FirebaseUser> user = m_auth ? m_auth->currentUser() : std::nullopt;
    if (!user)
        return std::nullopt;
    return user->userId;
}

QCoro::Task<void> ShortcutsClientV2::retryRequestWithTokenRefresh()
{
    // The pause is copied before the first suspension.
    const auto pause = m_tokenRetryPause;
    // Trace: on pass 0 an empty token leads to one pause; on pass 1 a second empty token throws.
    // So there are at most two fetches and one pause.
    for (qint64 retryCount = 0;; ++retryCount) {
        logLine(QStringLiteral("Attempting token refresh (retry %1/3)").arg(retryCount + 1));
        QString token;
        try {
            token = co_await FirebaseAuthManager::idTokenOf(m_auth);
        } catch (const Error &e) {
            logLine(QStringLiteral("Token refresh error: ") + e.errorDescription());
            // A fetch failure of type Error is logged and rethrown unchanged; other exception
            // types pass through unlogged.
            throw;
        }
        if (!token.isEmpty()) {
            logLine(QStringLiteral("Token refreshed successfully, retrying request..."));
            // This pass only shows that a token can be had. The caller's next pass fetches the
            // token it actually sends.
            co_return;
        }
        if (retryCount >= 1) {
            logLine(QStringLiteral("Token refresh failed after retries, returning unauthorized error"));
            throw ShortcutsV2Error::notAuthenticated();
        }
        logLine(QStringLiteral("Token refresh failed, retrying in 1 second..."));
        co_await QCoro::sleepFor(pause);
    }
}

QCoro::Task<ShortcutV2> ShortcutsClientV2::createShortcut(CreateShortcutRequest request)
{
    logLine(QStringLiteral("createShortcut called with request: ") + Log::priv(request.name));
    // The failure is captured so it can be logged outside the catch block and then rethrown
    // unchanged to the caller.
    std::exception_ptr failure;
    try {
        // Encoding happens inside the try, so a body that cannot be encoded is logged like any
        // other failure.
        const QByteArray body = Json::serialize(request.toJson());
        const ShortcutResponse response = co_await makeAuthenticatedRequest<ShortcutResponse>(QStringLiteral("/v2/shortcuts"), "POST", body);
        logLine(QStringLiteral("createShortcut response: success(%1)").arg(render(response.shortcut)));
        logLine(QStringLiteral("Successfully created shortcut: ") + Log::priv(response.shortcut.name));
        co_return response.shortcut;
    } catch (...) {
        failure = std::current_exception();
    }
    logLine(QStringLiteral("createShortcut response: failure(%1)").arg(renderError(failure)));
    logLine(QStringLiteral("Failed to create shortcut: ") + renderError(failure));
    std::rethrow_exception(failure);
}

QCoro::Task<ShortcutV2> ShortcutsClientV2::updateShortcut(QString id, UpdateShortcutRequest request)
{
    // A bad id fails before the first suspension, so a callback caller gets its completion before
    // its own call returns.
    if (!isUsablePathSegment(id))
        throw ShortcutsV2Error::invalidData();
    const QByteArray body = Json::serialize(request.toJson());
    const ShortcutResponse response = co_await makeAuthenticatedRequest<ShortcutResponse>(endpointFor(id), "PUT", body);
    co_return response.shortcut;
}

QCoro::Task<ShortcutsClientV2::Done> ShortcutsClientV2::deleteShortcut(QString id)
{
    if (!isUsablePathSegment(id))
        throw ShortcutsV2Error::invalidData();
    // The answer is still decoded, which checks its flag and message, but only Done is passed on.
    co_await makeAuthenticatedRequest<DeleteResponse>(endpointFor(id), "DELETE", std::nullopt);
    co_return Done{};
}

QCoro::Task<QList<ShortcutV2>> ShortcutsClientV2::getUserShortcuts()
{
    logLine(QStringLiteral("getUserShortcuts called"));
    std::exception_ptr failure;
    try {
        const ShortcutsResponse response = co_await makeAuthenticatedRequest<ShortcutsResponse>(QStringLiteral("/v2/shortcuts"), "GET", std::nullopt);
        logLine(QStringLiteral("getUserShortcuts response: success(%1)").arg(render(response.shortcuts)));
        logLine(QStringLiteral("Successfully got %1 shortcuts").arg(response.shortcuts.size()));
        // Each record's name and owner address go through Log::priv.
        for (const ShortcutV2 &s : response.shortcuts)
            logLine(QStringLiteral("- %1 (%2)").arg(Log::priv(s.name), Log::priv(s.userEmail)));
        co_return response.shortcuts;
    } catch (...) {
        failure = std::current_exception();
    }
    logLine(QStringLiteral("getUserShortcuts response: failure(%1)").arg(renderError(failure)));
    logLine(QStringLiteral("Failed to get shortcuts: ") + renderError(failure));
    std::rethrow_exception(failure);
}

QCoro::Task<ShortcutV2> ShortcutsClientV2::getShortcut(QString id)
{
    if (!isUsablePathSegment(id))
        throw ShortcutsV2Error::invalidData();
    const ShortcutResponse response = co_await makeAuthenticatedRequest<ShortcutResponse>(endpointFor(id), "GET", std::nullopt);
    co_return response.shortcut;
}

QCoro::Task<MigrationResult> ShortcutsClientV2::migrateLocalShortcuts(MigrationRequest request)
{
    // Encoding runs before any request and outside any try, so a failure here goes straight to the
    // caller, unlogged.
    const QByteArray body = Json::serialize(request.toJson());
    const MigrationResponse response = co_await makeAuthenticatedRequest<MigrationResponse>(QStringLiteral("/v2/shortcuts/migrate"), "POST", body);
    co_return response.result;
}

QCoro::Task<BackendMigrationStatus> ShortcutsClientV2::checkMigrationStatus()
{
    const MigrationStatusResponse response
        = co_await makeAuthenticatedRequest<MigrationStatusResponse>(QStringLiteral("/v2/shortcuts/migration-status"), "GET", std::nullopt);
    co_return response.status;
}

QCoro::Task<void> ShortcutsClientV2::seedDefaultShortcutsIfNeeded()
{
    // With no auth manager, no signed-in user or no API client, this returns without emitting the
    // signal.
    if (!m_auth || !m_auth->currentUser() || !m_api)
        co_return;
    const auto seeded = [](const QString &line) { qCInfo(Log::auth()).noquote() << line; };
    const auto failed = [](const QString &line) { qCCritical(Log::auth()).noquote() << line; };
    QPointer<ShortcutsClientV2> self(this);
    // If the post throws, end keeps its default value, and that value is emitted below.
    SeedingEnd end;
    try {
        QPointer<APIClient> api = m_api;
        const auto answer = co_await api->post<SeedDefaultsResponse>(QStringLiteral("/v2/shortcuts/seed-defaults"), EmptyRequest{});
        // A stated refusal is reported as Refused with a count of 0; the message is only logged.
        if (answer.success) {
            seeded(QStringLiteral("Default shortcuts seeded successfully: %1 created, %2 skipped")
                       .arg(answer.result.created)
                       .arg(answer.result.skipped));
            end = {SeedingEnd::Outcome::Seeded, answer.result.created};
        } else {
            failed(QStringLiteral("Default shortcuts seeding completed with issues: ")
                   + (answer.message.isEmpty() ? QStringLiteral("no reason given") : Log::priv(answer.message)));
            end = {SeedingEnd::Outcome::Refused, 0};
        }
    } catch (...) {
        failed(QStringLiteral("Failed to seed default shortcuts: ") + Log::priv(errorText(std::current_exception())));
    }
    // The signal goes out only if the client outlived the awaited post.
    if (self)
        Q_EMIT self->defaultShortcutsSeedingEnded(end);
}

QCoro::Task<SeedingResult> ShortcutsClientV2::seedDefaultShortcuts()
{
    logLine(QStringLiteral("seedDefaultShortcuts called"));
    logLine(QStringLiteral("Using baseURL: ") + m_baseURL.toString());
    QPointer<ShortcutsClientV2> self(this);
    std::exception_ptr failure;
    try {
        // Unlike the seeding on sign-in, this one goes through makeAuthenticatedRequest. So it
        // gets the token refresh and the sign-out check, and a stated refusal arrives as a thrown
        // error.
        const SeedingResponse response = co_await makeAuthenticatedRequest<SeedingResponse>(QStringLiteral("/v2/shortcuts/seed-defaults"), "POST", std::nullopt);
        logLine(QStringLiteral("seedDefaultShortcuts response: success(%1)").arg(render(response.result)));
        logLine(QStringLiteral("Successfully seeded default shortcuts: ") + render(response.result));
        // The signal is emitted before the result is returned, and only if the client still
        // exists.
        if (self)
            Q_EMIT self->defaultShortcutsSeedingEnded({SeedingEnd::Outcome::Seeded, response.result.created});
        co_return response.result;
    } catch (...) {
        failure = std::current_exception();
    }
    logLine(QStringLiteral("seedDefaultShortcuts response: failure(%1)").arg(renderError(failure)));
    logLine(QStringLiteral("Failed to seed default shortcuts: ") + renderError(failure));
    logLine(QStringLiteral("Error type: ") + errorTypeName(failure));
    // A failure is reported as Failed with 0 before it is rethrown.
    if (self)
        Q_EMIT self->defaultShortcutsSeedingEnded({SeedingEnd::Outcome::Failed, 0});
    std::rethrow_exception(failure);
}

void ShortcutsClientV2::createShortcut(const CreateShortcutRequest &request, Completion<ShortcutV2> completion)
{
    // The coroutine overload takes its arguments by value, so it holds its own copies across every
    // suspension.
    launch(deliver(createShortcut(CreateShortcutRequest(request)), std::move(completion)), this);
}

void ShortcutsClientV2::updateShortcut(const QString &id, const UpdateShortcutRequest &request, Completion<ShortcutV2> completion)
{
    launch(deliver(updateShortcut(QString(id), UpdateShortcutRequest(request)), std::move(completion)), this);
}

void ShortcutsClientV2::deleteShortcut(const QString &id, Completion<Done> completion)
{
    launch(deliver(deleteShortcut(QString(id)), std::move(completion)), this);
}

void ShortcutsClientV2::getUserShortcuts(Completion<QList<ShortcutV2>> completion)
{
    launch(deliver(getUserShortcuts(), std::move(completion)), this);
}

void ShortcutsClientV2::getShortcut(const QString &id, Completion<ShortcutV2> completion)
{
    launch(deliver(getShortcut(QString(id)), std::move(completion)), this);
}

void ShortcutsClientV2::migrateLocalShortcuts(const MigrationRequest &request, Completion<MigrationResult> completion)
{
    launch(deliver(migrateLocalShortcuts(MigrationRequest(request)), std::move(completion)), this);
}

void ShortcutsClientV2::checkMigrationStatus(Completion<MigrationStatus> completion)
{
    launch(deliver(checkMigrationStatus(), std::move(completion)), this);
}

void ShortcutsClientV2::seedDefaultShortcuts(Completion<SeedingResult> completion)
{
    launch(deliver(seedDefaultShortcuts(), std::move(completion)), this);
}

} // namespace vantrel
