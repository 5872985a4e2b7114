/*
 * Builds prompt-history records for successful, failed and canceled runs and hands them to the
 * history manager. A PromptTrackingContext taken at a run's start copies itself and forwards to
 * the tracker's matching method. That method writes console lines, fills a shared base record with
 * a status and executionType metadata, and awaits trackExecution. trackExecution writes nothing
 * while the session manager reports no signed-in user, and it catches every exception from
 * createRecord, so a tracking call never fails its caller.
 */
#include "execution/PromptExecutionTracker.h"

#include "account/FirebaseAuthManager.h"
#include "core/Console.h"
#include "core/Json.h"
#include "core/Log.h"
#include "core/Result.h"
#include "core/Utf8Text.h"
#include "execution/ExecutionText.h"
#include "history/PromptHistoryManager.h"


namespace vantrel {

namespace {
// Prefix for most console lines here; the failure line in trackExecution spells out its own text.
const QString trackerPrefix = QStringLiteral("📊 PromptExecutionTracker: ");

// Metadata stored in every record: the request id and the outcome word ("success", "error" or
// "canceled"), each wrapped as an AnyCodable string.
Metadata metadataFor(const QString &requestId, const QString &executionType)
{
    Metadata m;
    m.insert(QStringLiteral("requestId"), AnyCodable(QVariant(requestId)));
    m.insert(QStringLiteral("executionType"), AnyCodable(QVariant(executionType)));
    return m;
}

// Fields common to all three outcomes. outputText starts empty, so error and canceled records
// carry no output, and trackSuccess overwrites it. The request id is stored twice, once as a field
// and once inside metadata.
CreatePromptHistoryRequest baseRecord(const QString &shortcutId, const std::optional<QString> &shortcutName,
                                      const QString &inputText, const QString &model, const QString &requestId,
                                      PromptStatus status, const QString &executionType)
{
    CreatePromptHistoryRequest r;
    r.shortcutId = shortcutId;
    r.shortcutName = shortcutName;
    r.inputText = inputText;
    r.outputText = QString();
    r.status = status;
    r.model = model;
    r.metadata = metadataFor(requestId, executionType);
    r.requestId = requestId;
    return r;
}

// Encodes the whole record as JSON text for a console line only. An encoding exception and a
// utf8Text result with no value both give the same placeholder, so this helper never throws out of
// trackSuccess.
QString requestJson(const CreatePromptHistoryRequest &record)
{
    try {
        return utf8Text(Json::serialize(record.toJson())).value_or(QStringLiteral("failed to encode"));
    } catch (const JsonEncodeError &) {
        return QStringLiteral("failed to encode");
    }
}
}

QCoro::Task<void> PromptTrackingContext::trackSuccess(QString outputText, qint64 tokensInput, qint64 tokensOutput,
                                                      double creditsCharged) const
{
    // The context is copied before the first co_await, so nothing after the suspension reads the
    // object the method was called on.
    const PromptTrackingContext self = *this;
    // The duration runs from the context's start stamp to the tracker clock's current time, in
    // milliseconds; a start at t and a now of t plus 1.25 s gives 1250.
    const qint64 durationMs = startTime.msecsTo(self.tracker->now());
    // Wrapping the context's QString in an optional always yields a value, so the tracker's UUID
    // fallback is never taken on this path.
    const std::optional<QString> requestId = self.requestId;
    co_await self.tracker->trackSuccess(self.shortcutId, self.shortcutName, self.inputText, outputText, self.model,
                                        tokensInput, tokensOutput, creditsCharged, durationMs, requestId);
}

QCoro::Task<void> PromptTrackingContext::trackError(QString errorMessage) const
{
    const PromptTrackingContext self = *this;
    const std::optional<QString> requestId = self.requestId;
    co_await self.tracker->trackError(self.shortcutId, self.shortcutName, self.inputText, errorMessage, self.model,
                                      requestId);
}

QCoro::Task<void> PromptTrackingContext::trackCanceled() const
{
    const PromptTrackingContext self = *this;
    const std::optional<QString> requestId = self.requestId;
    co_await self.tracker->trackCanceled(self.shortcutId, self.shortcutName, self.inputText, self.model, requestId);
}

PromptExecutionTracker::PromptExecutionTracker(PromptHistoryManager *historyManager, FirebaseAuthManager *authManager,
                                               Clock clock)
    : m_historyManager(historyManager)
    , m_authManager(authManager)
    , m_clock(std::move(clock))
{
}

PromptTrackingContext PromptExecutionTracker::createTrackingContext(const QString &shortcutId,
                                                                    const std::optional<QString> &shortcutName,
                                                                    const QString &inputText, const QString &model,
                                                                    const std::optional<QString> &requestId)
{
    // A caller with no request id gets one new UUID here, and the run's later record reuses it
    // through the context. The start time comes from the injected clock.
    return {this, shortcutId, shortcutName, inputText, model, requestId.value_or(ExecutionText::newUuid()), m_clock()};
}

QCoro::Task<void> PromptExecutionTracker::trackSuccess(QString shortcutId, std::optional<QString> shortcutName,
                                                       QString inputText, QString outputText, QString model,
                                                       qint64 tokensInput, qint64 tokensOutput, double creditsCharged,
                                                       qint64 durationMs, std::optional<QString> requestId)
{
    Console::line(trackerPrefix + QStringLiteral("Tracking successful execution for shortcut: ") + shortcutId);
    Console::line(trackerPrefix + QStringLiteral("Credits charged: ") + ExecutionText::doubleText(creditsCharged));
    Console::line(trackerPrefix + QStringLiteral("Tokens - Input: %1, Output: %2").arg(tokensInput).arg(tokensOutput));
    Console::line(trackerPrefix + QStringLiteral("Model: ") + model);

    // A direct call without a request id gets a fresh UUID on each call, so separate calls for one
    // run would not share an id.
    const QString id = requestId.value_or(ExecutionText::newUuid());
    CreatePromptHistoryRequest record =
        baseRecord(shortcutId, shortcutName, inputText, model, id, PromptStatus::Success, QStringLiteral("success"));
    // Only success records carry output, token counts, credits and duration; error and canceled
    // records leave these fields at their defaults.
    record.outputText = outputText;
    record.tokensInput = tokensInput;
    record.tokensOutput = tokensOutput;
    record.creditsCharged = creditsCharged;
    record.durationMs = durationMs;

    // The optional was assigned two lines above, so dereferencing it here always finds a value.
    Console::line(trackerPrefix + QStringLiteral("Request creditsCharged: ") + ExecutionText::doubleText(*record.creditsCharged));
    Console::line(trackerPrefix + QStringLiteral("Request creditsCharged type: Optional<Double>"));
    // The record holds the selected text and the answer: it is encoded only to be shown.
    Console::line(trackerPrefix + QStringLiteral("Request JSON: ") + Log::privOf([&record] { return requestJson(record); }));
    co_await trackExecution(record);
}

QCoro::Task<void> PromptExecutionTracker::trackError(QString shortcutId, std::optional<QString> shortcutName,
                                                     QString inputText, QString errorMessage, QString model,
                                                     std::optional<QString> requestId)
{
    Console::line(trackerPrefix + QStringLiteral("Tracking failed execution for shortcut: ") + shortcutId);
    const QString id = requestId.value_or(ExecutionText::newUuid());
    CreatePromptHistoryRequest record =
        baseRecord(shortcutId, shortcutName, inputText, model, id, PromptStatus::Error, QStringLiteral("error"));
    // Beyond the base fields, an error record carries only the message.
    record.errorMessage = errorMessage;
    co_await trackExecution(record);
}

QCoro::Task<void> PromptExecutionTracker::trackCanceled(QString shortcutId, std::optional<QString> shortcutName,
                                                        QString inputText, QString model, std::optional<QString> requestId)
{
    Console::line(trackerPrefix + QStringLiteral("Tracking canceled execution for shortcut: ") + shortcutId);
    const QString id = requestId.value_or(ExecutionText::newUuid());
    const CreatePromptHistoryRequest record =
        baseRecord(shortcutId, shortcutName, inputText, model, id, PromptStatus::Canceled, QStringLiteral("canceled"));
    // A canceled record carries nothing beyond the base fields.
    co_await trackExecution(record);
}

QCoro::Task<void> PromptExecutionTracker::trackExecution(CreatePromptHistoryRequest request)
{
    // With no signed-in user, the record is dropped after one console line; nothing is kept for a
    // later retry.
    if (!m_authManager->isAuthenticated()) {
        Console::line(trackerPrefix + QStringLiteral("Skipping history tracking - user not authenticated"));
        co_return;
    }
    PromptHistoryManager *history = m_historyManager;
    try {
        const QString id = co_await history->createRecord(request);
        Console::line(trackerPrefix + QStringLiteral("Successfully tracked execution with ID: ") + id);
    } catch (...) {
        Console::line(QStringLiteral("❌ PromptExecutionTracker: Failed to track execution: ") + errorText(std::current_exception()));
    }
}

} // namespace vantrel
