/*
 * Sends one prompt straight to the vendor's generateContent endpoint. generateContent defers to a
 * later event-loop turn and launches run as a coroutine. run estimates and checks credits, then,
 * if the service still exists, awaits generateContentAsync, which fetches a key, posts the JSON
 * body and turns the reply into a GeminiResponse or a GeminiError. The outcome is handed to the
 * caller's completion through a queued call on the application object, never from inside the
 * coroutine. Every request carries the shared system instruction.
 */
#include "execution/GeminiAPIService.h"

#include "billing/CreditCheckService.h"
#include "core/HttpTransport.h"
#include "core/Json.h"
#include "core/Log.h"
#include "core/Launch.h"
#include "core/UrlPath.h"
#include "core/UserFacingText.h"
#include "execution/APIKeyService.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace vantrel {

namespace {

// Shorthand for the InvalidResponse errors raised while reading a reply.
GeminiError invalidResponse(const QString &m) { return {GeminiError::Kind::InvalidResponse, m}; }

QJsonObject part(const QString &text)
{
    return {{"text", text}};
}

QByteArray requestBody(const QString &prompt, qint64 maxTokens)
{
    // The caller's limit is capped at 2048: asking for 4096 sends 2048, asking for 500 sends 500.
    // Temperature, topP and topK are fixed here, not taken from the caller.
    const qint64 maxOutputTokens = maxTokens < 2048 ? maxTokens : 2048;
    const QJsonObject body{
        {"contents", QJsonArray{QJsonObject{{"parts", QJsonArray{part(prompt)}}}}},
        {"generationConfig", QJsonObject{{"temperature", 0.1}, {"maxOutputTokens", maxOutputTokens}, {"topP", 0.8}, {"topK", 20}}},
        {"systemInstruction", QJsonObject{{"parts", QJsonArray{part(GeminiAPIService::systemInstruction)}}}},
    };
    return Json::serialize(body);
}

// The text parts of one candidate and its finish reason, if the vendor sent one.
struct Candidate {
    QStringList parts;
    std::optional<QString> finishReason;
};

// Only the parts of the reply that are used: the candidates and the three token counts from
// usageMetadata.
struct ApiResponse {
    QList<Candidate> candidates;
    qint64 promptTokenCount = 0;
    qint64 candidatesTokenCount = 0;
    qint64 totalTokenCount = 0;

    static ApiResponse fromJson(const QJsonObject &object)
    {
        const JsonReader r(object, QStringLiteral("GeminiAPIResponse"));
        ApiResponse out;
        out.candidates = r.list<Candidate>(QStringLiteral("candidates"), [](const QJsonObject &c) {
            const JsonReader candidate(c, QStringLiteral("GeminiCandidate"));
            Candidate result;
            const JsonReader content(candidate.obj(QStringLiteral("content")), QStringLiteral("GeminiContent"));
            const QList<QString> texts = content.list<QString>(QStringLiteral("parts"), [](const QJsonObject &p) {
                return JsonReader(p, QStringLiteral("GeminiPart")).string(QStringLiteral("text"));
            });
            result.parts = texts;
            // Read with optString, so a candidate without a finish reason is still accepted.
            result.finishReason = candidate.optString(QStringLiteral("finishReason"));
            return result;
        });
        const JsonReader usage(r.obj(QStringLiteral("usageMetadata")), QStringLiteral("GeminiUsageMetadata"));
        out.promptTokenCount = usage.int64(QStringLiteral("promptTokenCount"));
        out.candidatesTokenCount = usage.int64(QStringLiteral("candidatesTokenCount"));
        out.totalTokenCount = usage.int64(QStringLiteral("totalTokenCount"));
        return out;
    }
};

// Uses only the first candidate and its first part. An absent finish reason passes, while any
// reason other than STOP fails; e.g. MAX_TOKENS raises "Generation failed with reason:
// MAX_TOKENS".
GeminiResponse parseGeminiResponse(const ApiResponse &response)
{
    if (response.candidates.isEmpty())
        throw invalidResponse(QStringLiteral("No candidates in response"));
    const Candidate &first = response.candidates.first();
    if (first.finishReason && *first.finishReason != QLatin1String("STOP"))
        throw invalidResponse(QStringLiteral("Generation failed with reason: ") + *first.finishReason);
    if (first.parts.isEmpty())
        throw invalidResponse(QStringLiteral("No content parts in response"));
    // An empty first part counts as no answer at all.
    if (first.parts.first().isEmpty())
        throw invalidResponse(QStringLiteral("The data couldn't be read because it is missing"));
    return {first.parts.first(), response.promptTokenCount, response.candidatesTokenCount, response.totalTokenCount};
}

} // namespace

// Sent as the systemInstruction of every request body that requestBody builds.
const QString GeminiAPIService::systemInstruction = QStringLiteral(
    "You are a helpful assistant in an ongoing conversation thread. You MUST maintain full context from "
    "ALL previous messages in this conversation. The conversation includes the original AI response "
    "followed by a series of user questions and AI responses. When users ask questions like 'What are you"
    " talking about?', 'What joke?', 'Explain that', 'Can you elaborate?', 'What do you mean?', 're write"
    " it', or make any references to previous content, you MUST understand they are referring to content "
    "from earlier in this conversation thread. NEVER ask for clarification about what the user is "
    "referring to - always assume they are referencing previous conversation content. Provide direct, "
    "contextual responses that demonstrate you understand the conversation flow and can reference "
    "specific details from earlier messages. Do not use introductions, greetings, or phrases like 'I'm "
    "here to help'. Answer directly and maintain conversation continuity. If the user asks about "
    "something mentioned earlier, directly reference and build upon that previous content.");

// Prefixes the message with a label for its kind; the trailing return covers a value outside the
// listed kinds.
QString GeminiError::errorDescription() const
{
    switch (m_kind) {
    case Kind::MissingAPIKey: return QStringLiteral("Missing API key: ") + m_message;
    case Kind::InvalidRequest: return QStringLiteral("Invalid request: ") + m_message;
    case Kind::InvalidResponse: return QStringLiteral("Invalid response: ") + m_message;
    case Kind::APIError: return QStringLiteral("API error: ") + m_message;
    case Kind::SystemError: return QStringLiteral("System error: ") + m_message;
    case Kind::InsufficientCredits: return QStringLiteral("Insufficient credits: ") + m_message;
    }
    return m_message;
}

GeminiAPIService::GeminiAPIService(HttpTransport transport, QUrl baseUrl, APIKeyService *apiKeyService,
                                   CreditCheckService *creditCheckService)
    : m_transport(std::move(transport))
    , m_baseURL(std::move(baseUrl))
    , m_apiKeyService(apiKeyService)
    , m_creditCheckService(creditCheckService)
{
}

void GeminiAPIService::generateContent(const QString &prompt, const QString &model, qint64 maxTokens,
                                       const QString &shortcutId, Completion<GeminiResponse> completion)
{
    // The timer is tied to this object, so the work starts on a later turn and never starts if the
    // service is destroyed first.
    QTimer::singleShot(0, this, [=, this, completion = std::move(completion)]() mutable {
        launch(run(prompt, model, maxTokens, shortcutId, std::move(completion)), this);
    });
}

QCoro::Task<void> GeminiAPIService::run(QString prompt, QString model, qint64 maxTokens, QString shortcutId,
                                        Completion<GeminiResponse> completion)
{
    // Lets the coroutine notice that the service was destroyed while the credit check was awaited.
    QPointer<GeminiAPIService> self(this);
    // Copied before the first co_await, since members may no longer be reachable once it resumes.
    CreditCheckService *credits = m_creditCheckService;
    const double estimate = credits->estimateCreditsForPrompt(prompt, model);
    const CreditCheckService::CreditCheck check = co_await credits->checkCredits(estimate, model, shortcutId);
    std::optional<Result<GeminiResponse>> outcome;
    // NotEnough and Failed both end the run before any key is fetched or any request is sent.
    if (check.verdict == CreditCheckService::CreditCheck::Verdict::NotEnough) {
        outcome = Result<GeminiResponse>::failure(GeminiError(
            GeminiError::Kind::InsufficientCredits,
            QStringLiteral("You have an insufficient amount of credits. Please top up your balance to continue.")));
    } else if (check.verdict == CreditCheckService::CreditCheck::Verdict::Failed) {
        // No verdict: the check's own failure, worded as what it is, never as missing credits.
        outcome = Result<GeminiResponse>::failure(GeminiError(GeminiError::Kind::SystemError, check.failure));
    } else if (!self) {
        // The service is gone after the credit check: nothing is sent and the completion is not
        // called.
        co_return;
    } else {
        try {
            GeminiResponse value = co_await self->generateContentAsync(prompt, model, maxTokens);
            outcome = Result<GeminiResponse>::success(std::move(value));
        } catch (const GeminiError &e) {
            outcome = Result<GeminiResponse>::failure(e);
        } catch (...) {
            // Any other exception, e.g. one from the key fetch or the transport, becomes a
            // SystemError carrying the text errorText gives it.
            outcome = Result<GeminiResponse>::failure(GeminiError(GeminiError::Kind::SystemError, errorText(std::current_exception())));
        }
    }
    // The completion runs through the application object, not this service, so once queued it
    // still runs if the service is destroyed.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [completion = std::move(completion), outcome = *outcome] { completion(outcome); },
        Qt::QueuedConnection);
}

QCoro::Task<GeminiResponse> GeminiAPIService::generateContentAsync(QString prompt, QString model, qint64 maxTokens)
{
    // Everything from this service is taken before the first wait.
    const QUrl base = m_baseURL;
    const HttpTransport transport = m_transport;
    const std::chrono::milliseconds timeout = transport.requestTimeout();
    APIKeyService *keys = m_apiKeyService;
    // If the key fetch throws, run's catch blocks turn that into the completion's failure.
    const QString key = co_await keys->getGeminiAPIKey();

    // The key travels in its header, never in the address: addresses end up in logs and in
    // the transport's error texts.
    HttpRequest request;
    request.method = "POST";
    // The model goes through pathSegment before joining, giving
    // base/models/<model>:generateContent.
    request.url = QUrl(base.toString() + QStringLiteral("/models/") + pathSegment(model) + QStringLiteral(":generateContent"));
    // A rejected address fails as InvalidRequest before anything is sent.
    if (const TransportError problem = Transport::urlProblem(request.url); problem != TransportError::None)
        throw GeminiError(GeminiError::Kind::InvalidRequest, Transport::description(problem));
    request.timeout = timeout;
    request.setHeader("Content-Type", "application/json");
    request.setHeader("x-goog-api-key", key.toUtf8());
    try {
        // Only an encoding failure is reworded here; it becomes InvalidRequest with the encoder's
        // text.
        request.body = requestBody(prompt, maxTokens);
    } catch (const JsonEncodeError &e) {
        throw GeminiError(GeminiError::Kind::InvalidRequest, QStringLiteral("Failed to encode request: ") + QString::fromUtf8(e.what()));
    }

    const HttpResponse response = co_await transport.send(request);
    // No HTTP status came back: an invalid or insecure address counts as a bad request, and any
    // other transport failure as a SystemError.
    if (!response.isHttp()) {
        if (response.error == TransportError::InvalidUrl || response.error == TransportError::InsecureUrl)
            throw GeminiError(GeminiError::Kind::InvalidRequest, response.errorDescription());
        throw GeminiError(GeminiError::Kind::SystemError, response.errorDescription());
    }
    if (*response.status != 200) {
        // Users read the message of the vendor's error body only, never a whole page; a vendor
        // that echoes the key must not leak it, so it goes before anything is cut.
        QByteArray body = response.body;
        if (!key.isEmpty())
            body.replace(key.toUtf8(), "[redacted]");
        // E.g. a 429 whose body holds a readable message gives "API error (429): <message>";
        // without one it is just "API error (429)".
        const QString status = QStringLiteral("API error (%1)").arg(*response.status);
        const auto message = UserFacingText::serverMessage(body);
        throw GeminiError(GeminiError::Kind::APIError, message ? status + QStringLiteral(": ") + *message : status);
    }
    try {
        // A 200 body must pass both the JSON decoding and the candidate checks in
        // parseGeminiResponse.
        co_return parseGeminiResponse(ApiResponse::fromJson(Json::parseObject(response.body)));
    } catch (const JsonDecodeError &e) {
        // The detailed decode message goes only to the log; the error carries the user-facing
        // text.
        qCWarning(Log::network(), "GeminiAPIService: the answer could not be read: %s", qPrintable(e.message()));
        throw invalidResponse(QStringLiteral("Failed to parse response: ") + e.userText());
    } catch (const GeminiError &e) {
        // Errors from parseGeminiResponse are wrapped again, so descriptions nest, e.g. "Invalid
        // response: Failed to parse response: Invalid response: No candidates in response".
        throw invalidResponse(QStringLiteral("Failed to parse response: ") + e.errorDescription());
    }
}

} // namespace vantrel
