/*
 * Fetches the signed-in user's usage analytics from one GET endpoint and decodes the JSON records
 * it returns. getExecutionStats checks for a user, then makeAuthenticatedRequest launches the
 * static coroutine run. run gets an ID token, builds and sends the request and decodes the answer.
 * run holds the client only through a QPointer and posts every result back through RequestSupport,
 * so a client destroyed mid-request drops its completion instead of running it. getExecutionStats
 * then keeps just the two run counters of the full answer.
 */
#include "billing/AnalyticsClient.h"

#include "account/FirebaseAuthManager.h"
#include "billing/RequestSupport.h"
#include "core/AppError.h"
#include "core/AuthorizedRequest.h"
#include "core/Console.h"
#include "core/Environment.h"
#include "core/HttpTransport.h"
#include "core/Json.h"
#include "core/Launch.h"

#include <QJsonArray>

namespace vantrel {

namespace {
using Response = AnalyticsClient::UsageAnalyticsResponse;

// Serializes each record with its own toJson, keeping list order.
template<typename T>
QJsonArray toArray(const QList<T> &items)
{
    QJsonArray a;
    for (const auto &item : items)
        a.append(item.toJson());
    return a;
}

// Logs the raw description to the console and wraps it as a backend error prefixed "Request
// failed: ". It is used for token, transport and decoding failures alike.
AppError requestFailed(const QString &description)
{
    Console::line(QStringLiteral("AnalyticsClient: Error: ") + description);
    return AppError::backendError(QStringLiteral("Request failed: ") + description);
}
}

AnalyticsClient::ExecutionStats AnalyticsClient::ExecutionStats::fromJson(const QJsonObject &object)
{
    // The reader's name labels decoding errors; each key read here is required.
    const JsonReader r(object, QStringLiteral("ExecutionStats"));
    return {r.int64(QStringLiteral("shortcutsExecutedToday")), r.int64(QStringLiteral("totalShortcutsExecuted"))};
}

QJsonObject AnalyticsClient::ExecutionStats::toJson() const
{
    return {{"shortcutsExecutedToday", shortcutsExecutedToday}, {"totalShortcutsExecuted", totalShortcutsExecuted}};
}

Response::ShortcutUsage Response::ShortcutUsage::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("ShortcutUsage"));
    return {r.string(QStringLiteral("sid")), r.string(QStringLiteral("name")), r.int64(QStringLiteral("totalUsage"))};
}

QJsonObject Response::ShortcutUsage::toJson() const
{
    return {{"sid", sid}, {"name", name}, {"totalUsage", totalUsage}};
}

Response::DailyConsumption Response::DailyConsumption::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("DailyConsumption"));
    return {r.string(QStringLiteral("date")), r.int64(QStringLiteral("credits")), r.int64(QStringLiteral("tokensIn")),
            r.int64(QStringLiteral("tokensOut"))};
}

QJsonObject Response::DailyConsumption::toJson() const
{
    return {{"date", date}, {"credits", credits}, {"tokensIn", tokensIn}, {"tokensOut", tokensOut}};
}

// All seven keys are read, including the two lists decoded element by element. A bad entry in
// either list fails the whole answer even when the counters are fine.
Response Response::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("UsageAnalyticsResponse"));
    Response out;
    out.totalCreditsUsed = r.int64(QStringLiteral("totalCreditsUsed"));
    out.totalTokensIn = r.int64(QStringLiteral("totalTokensIn"));
    out.totalTokensOut = r.int64(QStringLiteral("totalTokensOut"));
    out.shortcuts = r.list<ShortcutUsage>(QStringLiteral("shortcuts"), &ShortcutUsage::fromJson);
    out.dailyConsumption = r.list<DailyConsumption>(QStringLiteral("dailyConsumption"), &DailyConsumption::fromJson);
    out.shortcutsExecutedToday = r.int64(QStringLiteral("shortcutsExecutedToday"));
    out.totalShortcutsExecuted = r.int64(QStringLiteral("totalShortcutsExecuted"));
    return out;
}

// Writes the same seven keys that fromJson reads.
QJsonObject Response::toJson() const
{
    return {{"totalCreditsUsed", totalCreditsUsed},
            {"totalTokensIn", totalTokensIn},
            {"totalTokensOut", totalTokensOut},
            {"shortcuts", toArray(shortcuts)},
            {"dailyConsumption", toArray(dailyConsumption)},
            {"shortcutsExecutedToday", shortcutsExecutedToday},
            {"totalShortcutsExecuted", totalShortcutsExecuted}};
}

AnalyticsClient::AnalyticsClient(HttpTransport transport, QString baseURL, QString applicationVersion,
                                 FirebaseAuthManager *session)
    : m_transport(std::move(transport)), m_baseURL(std::move(baseURL)), m_applicationVersion(std::move(applicationVersion)), m_session(session)
{
}

void AnalyticsClient::getExecutionStats(Completion<ExecutionStats> completion)
{
    // This check comes before any network work: with no session or no current user, the completion
    // runs synchronously inside this call with an authentication error.
    if (!m_session || !m_session->currentUser()) {
        Console::line(QStringLiteral("AnalyticsClient: No authenticated user"));
        completion(Result<ExecutionStats>::failure(AppError::authenticationFailed(QStringLiteral("No authenticated user"))));
        return;
    }
    makeAuthenticatedRequest(QStringLiteral("/v3/analytics/usage"), "GET",
                             [completion = std::move(completion)](Result<UsageAnalyticsResponse> result) {
                                 if (!result.isSuccess()) {
                                     completion(Result<ExecutionStats>::failure(result.error()));
                                     return;
                                 }
                                 // Only the two counters are kept; the totals, the shortcut list
                                 // and the daily consumption are discarded here.
                                 const auto &answer = result.value();
                                 completion(Result<ExecutionStats>::success(
                                     {answer.shortcutsExecutedToday, answer.totalShortcutsExecuted}));
                             });
}

QCoro::Task<AnalyticsClient::ExecutionStats> AnalyticsClient::getExecutionStats()
{
    // Wraps the callback form; awaitCompletion resumes with the value or throws the failure's
    // error.
    return awaitCompletion<ExecutionStats>(
        [this](Completion<ExecutionStats> completion) { getExecutionStats(std::move(completion)); });
}

void AnalyticsClient::makeAuthenticatedRequest(const QString &endpoint, const QByteArray &method,
                                               Completion<UsageAnalyticsResponse> completion)
{
    // The coroutine gets copies of everything it needs and holds the client only as a QPointer,
    // because it outlives this call and may outlive the client. launch is given this object as its
    // context.
    launch(run(AuthorizedRequest(m_baseURL, m_transport), m_applicationVersion, endpoint, method, QPointer<AnalyticsClient>(this), std::move(completion)), this);
}

QCoro::Task<void> AnalyticsClient::run(AuthorizedRequest requests, QString version, QString endpoint, QByteArray method,
                                       QPointer<AnalyticsClient> client, Completion<UsageAnalyticsResponse> completion)
{
    // Every result reaches the completion through the event loop, never inline.
    const auto finish = [client, completion](Result<UsageAnalyticsResponse> result) {
        // If the client was destroyed while the request was in flight, the result is dropped and
        // the completion never runs.
        if (client)
            RequestSupport::post(client, [completion, result] { completion(result); });
    };

    QString token;
    std::optional<AppError> failure;
    try {
        // A destroyed client yields a null session here, leaving idTokenOf to decide the outcome.
        // Any exception it throws becomes a request failure.
        token = co_await FirebaseAuthManager::idTokenOf(client ? client->m_session.data() : nullptr);
    } catch (...) {
        failure = requestFailed(errorText(std::current_exception()));
    }
    if (failure) {
        finish(Result<UsageAnalyticsResponse>::failure(*failure));
        co_return;
    }

    // make returns nothing when the base URL and endpoint give no usable address; urlProblem then
    // explains why, for the error.
    std::optional<HttpRequest> request = requests.make(method, endpoint, token);
    if (!request) {
        const AppError refused = AuthorizedRequest::addressError(requests.urlProblem(endpoint));
        Console::line(QStringLiteral("AnalyticsClient: ") + refused.errorDescription());
        finish(Result<UsageAnalyticsResponse>::failure(refused));
        co_return;
    }
    request->setHeader("Content-Type", "application/json");
    if (!version.isEmpty())
        request->setHeader("x-vantrel-version", version.toUtf8());

    const HttpResponse response = co_await requests.transport().send(std::move(*request));
    // This is the case of no HTTP answer at all; status is only read after this check.
    if (!response.isHttp()) {
        finish(Result<UsageAnalyticsResponse>::failure(requestFailed(response.errorDescription())));
        co_return;
    }
    // Only exactly 200 counts as success. A 201, a 204 or a 401 all end here as "HTTP error:
    // <code>", with no token refresh.
    if (*response.status != 200) {
        Console::line(QStringLiteral("AnalyticsClient: HTTP error: %1").arg(*response.status));
        finish(Result<UsageAnalyticsResponse>::failure(
            AppError::backendError(QStringLiteral("HTTP error: %1").arg(*response.status))));
        co_return;
    }
    try {
        // Parsing and decoding both throw JsonDecodeError. The console gets the detailed message,
        // while the caller's error carries the user text.
        finish(Result<UsageAnalyticsResponse>::success(UsageAnalyticsResponse::fromJson(Json::parseObject(response.body))));
    } catch (const JsonDecodeError &e) {
        Console::line(QStringLiteral("AnalyticsClient: Decoding error: ") + e.message());
        finish(Result<UsageAnalyticsResponse>::failure(requestFailed(e.userText())));
    }
}

} // namespace vantrel
