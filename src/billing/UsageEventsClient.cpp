/*
 * Maps the usage-log records to and from JSON and runs the two usage requests. A public call
 * builds the endpoint and an optional body encoder. makeAuthenticatedRequest then splits the typed
 * completion into a decoder and a failure and hands them to start. start checks that a user is
 * signed in and launches run. run gets an ID token, builds and sends the request, and requires
 * status 200. It then decodes the body and posts the result through the event loop. run holds the
 * client only through a QPointer, so results meant for a destroyed client are dropped.
 */
#include "billing/UsageEventsClient.h"

#include "account/FirebaseAuthManager.h"
#include "billing/RequestSupport.h"
#include "core/AppError.h"
#include "core/AuthorizedRequest.h"
#include "core/Console.h"
#include "core/Environment.h"
#include "core/HttpTransport.h"
#include "core/Json.h"
#include "core/Log.h"
#include "core/SuccessEnvelope.h"
#include "core/UserFacingText.h"
#include "core/UrlPath.h"
#include "core/Launch.h"

#include <QJsonArray>

namespace vantrel {

using UsageEvent = UsageEventsClient::UsageEvent;
using UsageEventsResponse = UsageEventsClient::UsageEventsResponse;
using UsageEventRequest = UsageEventsClient::UsageEventRequest;
using UsageEventResponse = UsageEventsClient::UsageEventResponse;

UsageEvent UsageEvent::fromJson(const QJsonObject &object)
{
    // Required keys are read with the plain readers. Optional keys go through the opt readers into
    // the std::optional fields.
    const JsonReader r(object, QStringLiteral("UsageEvent"));
    UsageEvent e;
    e.id = r.string(QStringLiteral("id"));
    e.event_type = r.string(QStringLiteral("event_type"));
    e.shortcut_id = r.optString(QStringLiteral("shortcut_id"));
    e.model = r.optString(QStringLiteral("model"));
    e.tokens_used = r.optInt64(QStringLiteral("tokens_used"));
    e.cost = r.optNumber(QStringLiteral("cost"));
    e.status = r.string(QStringLiteral("status"));
    e.created_at = r.string(QStringLiteral("created_at"));
    return e;
}

QJsonObject UsageEvent::toJson() const
{
    // Each optional key is written only when its field is set, so a record read without it writes
    // back without it.
    QJsonObject o{{"id", id}, {"event_type", event_type}, {"status", status}, {"created_at", created_at}};
    if (shortcut_id)
        o.insert(QStringLiteral("shortcut_id"), *shortcut_id);
    if (model)
        o.insert(QStringLiteral("model"), *model);
    if (tokens_used)
        o.insert(QStringLiteral("tokens_used"), *tokens_used);
    if (cost)
        o.insert(QStringLiteral("cost"), Json::finite(*cost, QStringLiteral("cost")));
    return o;
}

UsageEventsResponse UsageEventsResponse::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("UsageEventsResponse"));
    // The values are listed positionally, so their order must match the fields: events, total,
    // has_more.
    return {r.list<UsageEvent>(QStringLiteral("events"), &UsageEvent::fromJson), r.int64(QStringLiteral("total")),
            r.boolean(QStringLiteral("has_more"))};
}

QJsonObject UsageEventsResponse::toJson() const
{
    QJsonArray a;
    for (const auto &e : events)
        a.append(e.toJson());
    return {{"events", a}, {"total", total}, {"has_more", has_more}};
}

UsageEventRequest UsageEventRequest::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("UsageEventRequest"));
    // The values are positional and must follow the member order: sid, model_id, request_id,
    // tokens_in, tokens_out, debited_credits, status.
    return {r.string(QStringLiteral("sid")),        r.string(QStringLiteral("model_id")),
            r.string(QStringLiteral("request_id")), r.int64(QStringLiteral("tokens_in")),
            r.int64(QStringLiteral("tokens_out")),  r.number(QStringLiteral("debited_credits")),
            r.string(QStringLiteral("status"))};
}

QJsonObject UsageEventRequest::toJson() const
{
    return {{"sid", sid},
            {"model_id", model_id},
            {"request_id", request_id},
            {"tokens_in", tokens_in},
            {"tokens_out", tokens_out},
            {"debited_credits", Json::finite(debited_credits, QStringLiteral("debited_credits"))},
            {"status", status}};
}

UsageEventResponse UsageEventResponse::fromJson(const QJsonObject &object)
{
    const QString record = QStringLiteral("UsageEventResponse");
    const SuccessEnvelope stated = SuccessEnvelope::require(object, record);
    // A refusal logged nothing, whatever came with it: only its reason is kept, when it is text.
    if (!stated.success)
        return {false, QString(), stated.reason().value_or(QString())};
    // Only an accepted event must carry eventId and message.
    const JsonReader r(object, record);
    return {true, r.string(QStringLiteral("eventId")), r.string(QStringLiteral("message"))};
}

QJsonObject UsageEventResponse::toJson() const
{
    return {{"success", success}, {"eventId", eventId}, {"message", message}};
}

UsageEventsClient::UsageEventsClient(HttpTransport transport, QString baseURL, FirebaseAuthManager *session)
    : m_transport(std::move(transport)), m_baseURL(std::move(baseURL)), m_session(session)
{
}

void UsageEventsClient::logUsageEvent(const QString &shortcutId, const QString &model, const QString &requestId,
                                      qint64 tokensIn, qint64 tokensOut, double cost,
                                      Completion<UsageEventResponse> completion)
{
    // The shortcut id goes into sid, the model into model_id and the cost into debited_credits,
    // and the status is always "debited".
    const UsageEventRequest body{shortcutId, model, requestId, tokensIn, tokensOut, cost, QStringLiteral("debited")};
    // A refused event was not logged: the completion hears a failure, never a success.
    Completion<UsageEventResponse> refusalFails = [completion = std::move(completion)](Result<UsageEventResponse> result) {
        // Transport, HTTP and decoding failures pass through unchanged; only a decoded refusal is
        // turned into a failure. The refusal's reason sits in message, as fromJson put it there.
        if (result.isSuccess() && !result.value().success) {
            const QString reason = UserFacingText::backendText(result.value().message).value_or(QString());
            // When backendText yields nothing usable, the log and the error both use fixed text
            // instead.
            Console::line(QStringLiteral("UsageEventsClient: Refused: ") + (reason.isEmpty() ? QStringLiteral("no reason given") : reason));
            completion(Result<UsageEventResponse>::failure(AppError::backendError(
                reason.isEmpty() ? QStringLiteral("The server refused the usage event") : reason)));
            return;
        }
        completion(std::move(result));
    };
    // The encoder keeps its own copy of the body. It only runs when run builds the request, so an
    // encoding error arrives through the completion.
    makeAuthenticatedRequest<UsageEventResponse>(QStringLiteral("/v2/billing/usage-events"), "POST",
                                                 BodyEncoder([body] { return Json::serialize(body.toJson()); }),
                                                 std::move(refusalFails));
}

void UsageEventsClient::getUsageEvents(qint64 limit, qint64 offset, Completion<UsageEventsResponse> completion)
{
    // For example, a limit of 20 and an offset of 40 give
    // "/v2/billing/usage-events?limit=20&offset=40".
    const QUrlQuery query = literalQuery({{QStringLiteral("limit"), QString::number(limit)}, {QStringLiteral("offset"), QString::number(offset)}});
    const QString endpoint = QStringLiteral("/v2/billing/usage-events?") + query.query(QUrl::FullyEncoded);
    // A GET carries no body encoder, so run leaves the request body unset.
    makeAuthenticatedRequest<UsageEventsResponse>(endpoint, "GET", std::nullopt, std::move(completion));
}

void UsageEventsClient::start(const QString &endpoint, const QByteArray &method, std::optional<BodyEncoder> body,
                              Decoder decode, Failure fail)
{
    // A null session counts the same as no signed-in user.
    const auto user = m_session ? m_session->currentUser() : std::nullopt;
    if (!user) {
        Console::line(QStringLiteral("UsageEventsClient: No Firebase user - returning authentication error"));
        // This failure is called directly, not posted, so the completion runs before logUsageEvent
        // or getUsageEvents returns.
        fail(std::make_exception_ptr(AppError::authenticationFailed(QStringLiteral("Authentication required"))));
        return;
    }
    Console::line(QStringLiteral("UsageEventsClient: Firebase user found: ") + Log::priv(user->email));
    // run is static and gets a QPointer instead of this, so it can notice if the client is
    // destroyed while a step is suspended.
    launch(run(AuthorizedRequest(m_baseURL, m_transport), endpoint, method, std::move(body), QPointer<UsageEventsClient>(this), std::move(decode), std::move(fail)),
           this);
}

QCoro::Task<void> UsageEventsClient::run(AuthorizedRequest requests, QString endpoint, QByteArray method,
                                         std::optional<BodyEncoder> body, QPointer<UsageEventsClient> client,
                                         Decoder decode, Failure fail)
{
    // Results reach the completion through the event loop, never inline.
    const auto post = [client](std::function<void()> call) {
        // Once the client is gone, the call is dropped and the completion never runs.
        if (client)
            RequestSupport::post(client, std::move(call));
    };
    const auto failWith = [post, fail](const AppError &error) {
        post([fail, error] { fail(std::make_exception_ptr(error)); });
    };

    QString token;
    bool haveToken = false;
    try {
        // If the client is already gone, idTokenOf receives a null session.
        token = co_await FirebaseAuthManager::idTokenOf(client ? client->m_session.data() : nullptr);
        haveToken = true;
    } catch (...) {
        Console::line(QStringLiteral("UsageEventsClient: Failed to get ID token: ") + errorText(std::current_exception()));
    }
    if (!haveToken) {
        failWith(AppError::authenticationFailed(QStringLiteral("Failed to get authentication token")));
        co_return;
    }

    // make gives nothing when the base URL and endpoint do not form a usable request. urlProblem
    // then says why.
    std::optional<HttpRequest> request = requests.make(method, endpoint, token);
    if (!request) {
        failWith(AuthorizedRequest::addressError(requests.urlProblem(endpoint)));
        co_return;
    }
    // The JSON content type is set on every request, including a GET.
    request->setHeader("Content-Type", "application/json");
    if (body) {
        try {
            // The body is encoded only now. A JsonEncodeError, such as a non-finite cost, becomes
            // a backendError.
            request->body = (*body)();
        } catch (const JsonEncodeError &) {
            failWith(AppError::backendError(QStringLiteral("Failed to encode request body")));
            co_return;
        }
    }

    const HttpResponse response = co_await requests.transport().send(std::move(*request));
    // A response that is not HTTP means the request got no answer at all.
    if (!response.isHttp()) {
        Console::line(QStringLiteral("UsageEventsClient: Network error: ") + response.errorDescription());
        // In the words every client uses for a request that got no answer, as the failure of the
        // network it is: the server said nothing, so it is not told as the server's error.
        failWith(AuthorizedRequest::transportError(response.error));
        co_return;
    }
    // Only 200 counts as success. Any other status, for example 401, becomes the backendError
    // "HTTP error: 401".
    if (*response.status != 200) {
        Console::line(QStringLiteral("UsageEventsClient: HTTP error: %1").arg(*response.status));
        failWith(AppError::backendError(QStringLiteral("HTTP error: %1").arg(*response.status)));
        co_return;
    }
    std::function<void()> deliver;
    try {
        // decode parses the body and builds the delivering call but does not run it. A body that
        // does not decode becomes a failure here, and the completion never sees a partial result.
        deliver = decode(response.body);
    } catch (const JsonDecodeError &e) {
        Console::line(QStringLiteral("UsageEventsClient: Decoding error: ") + e.message());
        failWith(AppError::backendError(QStringLiteral("Failed to decode response: ") + e.userText()));
        co_return;
    }
    // A success reaches the completion through the event loop as well, never inline.
    post(std::move(deliver));
}

} // namespace vantrel
