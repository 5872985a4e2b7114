/*
 * Turns one prompt into an authenticated POST to the backend's generation endpoint and decodes the
 * reply. The completion form of generate runs generateAsync through deliverGeneration, which
 * catches the value or the exception and queues the completion on the application object.
 * generateAsync builds the request body and hands it to makeAuthenticatedRequest. That function
 * checks for a signed-in user, fetches the id token, sends the request with version headers, and
 * turns each failure into an AppError, a DecodingError or a validation error. The JSON structs map
 * wire objects to fields, and optional fields that are unset are left out of the object.
 */
#include "execution/AIClient.h"

#include "account/FirebaseAuthManager.h"
#include "core/AppError.h"
#include "core/AuthorizedRequest.h"
#include "core/Console.h"
#include "core/HttpTransport.h"
#include "core/Json.h"
#include "core/Launch.h"
#include "core/Log.h"
#include "core/NetworkMonitor.h"
#include "core/Utf8Text.h"
#include "core/VersionManager.h"
#include "execution/ModelInfo.h"

#include <QCoreApplication>

namespace vantrel {

namespace {

// Thrown when there is no user and the network monitor reports no connectivity.
const QString noConnectionText = QStringLiteral("No internet connection. Please check your network and try again.");

// Gives the value only when it is a JSON string. A missing key, a null, a number or any other type
// gives none, so GenerateResponse can fall back to another key instead of failing.
std::optional<QString> lenientString(const QJsonObject &object, const QString &key)
{
    const QJsonValue v = object.value(key);
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

// Captures either the work's value or whatever it threw into a Result, so an exception reaches the
// completion as a failure instead of escaping the coroutine.
QCoro::Task<void> deliverGeneration(QCoro::Task<AIClient::GenerateResponse> work, Completion<AIClient::GenerateResponse> completion)
{
    std::optional<Result<AIClient::GenerateResponse>> outcome;
    try {
        AIClient::GenerateResponse value = co_await std::move(work);
        outcome = Result<AIClient::GenerateResponse>::success(std::move(value));
    } catch (...) {
        outcome = Result<AIClient::GenerateResponse>::failure(std::current_exception());
    }
    // Always on a later turn of the event loop, so a caller never sees its completion run
    // inside the call that started the work.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [completion = std::move(completion), outcome = *outcome] { completion(outcome); },
        Qt::QueuedConnection);
}

} // namespace

// Prompt and model are required strings, while maxTokens and temperature are optional; the reader
// raises the decode error for a missing or mistyped field.
AIClient::GenerateRequest AIClient::GenerateRequest::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("GenerateRequest"));
    return {r.string(QStringLiteral("prompt")), r.string(QStringLiteral("model")), r.optInt64(QStringLiteral("maxTokens")),
            r.optNumber(QStringLiteral("temperature"))};
}

// Optional fields are inserted only when set, so an unset maxTokens or temperature is absent from
// the body rather than null. The temperature also passes through Json::finite first.
QJsonObject AIClient::GenerateRequest::toJson() const
{
    QJsonObject o{{"prompt", prompt}, {"model", model}};
    if (maxTokens)
        o.insert(QStringLiteral("maxTokens"), *maxTokens);
    if (temperature)
        o.insert(QStringLiteral("temperature"), Json::finite(*temperature, QStringLiteral("temperature")));
    return o;
}

// The text comes from "text" when that is a string, and from "content" otherwise. For {"text": 5,
// "content": "hi"} the text is "hi". model and requestId become none when they are absent or not
// strings.
AIClient::GenerateResponse AIClient::GenerateResponse::fromJson(const QJsonObject &object)
{
    GenerateResponse r;
    if (auto text = lenientString(object, QStringLiteral("text")))
        r.text = *text;
    else if (auto content = lenientString(object, QStringLiteral("content")))
        r.text = *content;
    else
        throw DecodingError(QStringLiteral("Neither 'text' nor 'content' present in response"));
    r.model = lenientString(object, QStringLiteral("model"));
    r.requestId = lenientString(object, QStringLiteral("requestId"));
    return r;
}

// Every field is optional, so an empty object gives a UsageInfo with nothing set.
AIClient::UsageInfo AIClient::UsageInfo::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("UsageInfo"));
    return {r.optInt64(QStringLiteral("prompt")), r.optInt64(QStringLiteral("completion")), r.optInt64(QStringLiteral("total")),
            r.optBool(QStringLiteral("estimated"))};
}

// Mirrors fromJson: an unset field is left out, so an all-empty UsageInfo serialises to {}.
QJsonObject AIClient::UsageInfo::toJson() const
{
    QJsonObject o;
    if (prompt)
        o.insert(QStringLiteral("prompt"), *prompt);
    if (completion)
        o.insert(QStringLiteral("completion"), *completion);
    if (total)
        o.insert(QStringLiteral("total"), *total);
    if (estimated)
        o.insert(QStringLiteral("estimated"), *estimated);
    return o;
}

// All three counts are required, unlike UsageInfo.
AIClient::AIUsage AIClient::AIUsage::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("AIUsage"));
    return {r.int64(QStringLiteral("promptTokens")), r.int64(QStringLiteral("completionTokens")),
            r.int64(QStringLiteral("totalTokens"))};
}

QJsonObject AIClient::AIUsage::toJson() const
{
    return {{"promptTokens", promptTokens}, {"completionTokens", completionTokens}, {"totalTokens", totalTokens}};
}

// content and model are required, and usage must be an object that decodes as AIUsage.
AIClient::AIResponse AIClient::AIResponse::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("AIResponse"));
    return {r.string(QStringLiteral("content")), r.string(QStringLiteral("model")), AIUsage::fromJson(r.obj(QStringLiteral("usage")))};
}

QJsonObject AIClient::AIResponse::toJson() const
{
    return {{"content", content}, {"model", model}, {"usage", usage.toJson()}};
}

// The session and the monitor are held through QPointer, so deleting either leaves a null instead
// of a dangling pointer. A null session then reads as a signed-out user.
AIClient::AIClient(HttpTransport transport, QUrl baseUrl, QString applicationVersion, FirebaseAuthManager *session,
                   NetworkMonitor *network)
    : m_transport(std::move(transport)), m_baseUrl(std::move(baseUrl)), m_applicationVersion(std::move(applicationVersion)), m_session(session), m_network(network)
{
}

void AIClient::generate(const QString &prompt, const QString &model, std::optional<qint64> maxTokens,
                        std::optional<double> temperature, Completion<GenerateResponse> completion)
{
    // deliverGeneration calls the completion on a later turn of the event loop, with either the
    // response or the failure.
    launch(deliverGeneration(generateAsync(prompt, model, maxTokens, temperature), std::move(completion)), nullptr);
}

void AIClient::generate(const QString &prompt, Completion<GenerateResponse> completion)
{
    // Uses defaultModelId with no token limit and no temperature, so neither field goes into the
    // request body.
    generate(prompt, defaultModelId, std::nullopt, std::nullopt, std::move(completion));
}

QCoro::Task<AIClient::GenerateResponse> AIClient::generateAsync(QString prompt, QString model, std::optional<qint64> maxTokens,
                                                                std::optional<double> temperature)
{
    // Named locals: GCC 12 destroys temporaries inside a co_await expression twice.
    const QString endpoint = QStringLiteral("/v2/ai/generate");
    const QByteArray method = "POST";
    // The arguments are taken as given; nothing here rejects an empty prompt or model.
    const GenerateRequest body{prompt, model, maxTokens, temperature};
    co_return co_await makeAuthenticatedRequest(endpoint, method, body);
}

// The steps run in a fixed order: find the user, get the token, build and send the request, then
// judge the status. Each failure throws, so the caller sees one error.
QCoro::Task<AIClient::GenerateResponse> AIClient::makeAuthenticatedRequest(QString endpoint, QByteArray method,
                                                                           GenerateRequest body)
{
    // Copied now: nothing below touches `this` after a suspension.
    const AuthorizedRequest requests(m_baseUrl, m_transport);
    // Computed before the first suspension, from the stored application version.
    const auto versionHeaders = VersionManager::getVersionHeaders(m_applicationVersion);
    Console::line(QStringLiteral("AIClient: Making authenticated request to ") + endpoint);
    Console::line(QStringLiteral("AIClient: Checking authentication state..."));

    // Guarded copies: after the awaits below, the session or the monitor may be gone, and a
    // QPointer then reads null instead of dangling.
    const QPointer<FirebaseAuthManager> auth = m_session;
    const QPointer<NetworkMonitor> network = m_network;
    const std::optional<FirebaseUser> user = auth ? auth->currentUser() : std::nullopt;
    if (!user) {
        Console::line(QStringLiteral("AIClient: No Firebase user - checking network connectivity"));
        // Without a monitor, the client assumes it is online and reports the missing sign-in as an
        // authentication failure.
        bool online = true;
        if (network)
            online = co_await network->checkInternetConnectivity();
        // Signed out while online is an authentication failure. Signed out while offline is a
        // network error, so the user is told to check the connection rather than to sign in.
        if (online)
            throw AppError::authenticationFailed(QStringLiteral("Authentication required"));
        throw AppError::network(noConnectionText);
    }
    Console::line(QStringLiteral("AIClient: Firebase user found: ") + Log::priv(user->email));

    // A failing status is the answer's verdict, reported without the request-failure line.
    std::optional<AppError> statusFailure;
    try {
        // A token failure is caught by the handlers below, like a send failure.
        const QString token = co_await FirebaseAuthManager::idTokenOf(auth);

        // make gives none when the endpoint cannot form an address with the base URL, and
        // urlProblem then describes why.
        std::optional<HttpRequest> request = requests.make(method, endpoint, token);
        if (!request)
            throw AuthorizedRequest::addressError(requests.urlProblem(endpoint));
        request->setHeader("Content-Type", "application/json");
        for (auto it = versionHeaders.cbegin(); it != versionHeaders.cend(); ++it)
            request->setHeader(it.key(), it.value());

        request->body = Json::serialize(body.toJson());
        // The body carries the prompt with the user's selected text.
        Console::line(QStringLiteral("AIClient: Request body: ") + Log::priv(QString::fromUtf8(request->body)));

        // Sends through the transport copied into requests, not through the member.
        const HttpResponse response = co_await requests.transport().send(*request);
        // A response without an HTTP status carries a transport error instead.
        if (!response.isHttp())
            throw AuthorizedRequest::transportError(response.error);
        const int status = *response.status;
        // Only 2xx counts as success. A 404 or a 500 becomes a network AppError such as "Server
        // error: 500", carrying that status.
        if (status < 200 || status > 299) {
            Console::line(QStringLiteral("AIClient: Request failed with status: %1").arg(status));
            if (const auto text = utf8Text(response.body))
                Console::line(QStringLiteral("AIClient: Error response: ") + Log::priv(*text));
            // Kept instead of thrown, so it skips the Error handler below and its "Request failed"
            // line; it is thrown after the try block.
            statusFailure = AppError::network(QStringLiteral("Server error: %1").arg(status)).withHttpStatus(status);
        } else {
            if (const auto text = utf8Text(response.body))
                Console::line(QStringLiteral("AIClient: Raw response: ") + Log::priv(*text));
            std::optional<GenerateResponse> answer;
            // A JsonDecodeError from parsing is logged and replaced by a DecodingError with its
            // user text. A DecodingError from fromJson passes straight to the Error handler.
            try {
                answer = GenerateResponse::fromJson(Json::parseObject(response.body));
            } catch (const JsonDecodeError &e) {
                Console::line(QStringLiteral("AIClient: Decoding error: ") + e.message());
                throw DecodingError(e.userText());
            }
            co_return *answer;
        }
    } catch (const Error &e) {
        Console::line(QStringLiteral("AIClient: Request failed: ") + e.errorDescription());
        throw;
    } catch (const JsonEncodeError &e) {
        Console::line(QStringLiteral("AIClient: Request failed: ") + QString::fromUtf8(e.what()));
        throw AppError::validation(QString::fromUtf8(e.what()));
    }
    // Reached only on the non-2xx path: every other path has already returned or thrown, so
    // statusFailure is set here.
    throw *statusFailure;
}

} // namespace vantrel
