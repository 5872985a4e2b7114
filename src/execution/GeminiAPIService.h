#pragma once

#include "core/Error.h"
#include "core/HttpTransport.h"
#include "core/Result.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>

namespace vantrel {

class APIKeyService;
class CreditCheckService;

// The vendor's answer to one prompt.
struct GeminiResponse {
    QString text;
    qint64 tokensIn = 0;
    qint64 tokensOut = 0;
    qint64 totalTokens = 0;
};

// Why a direct generation failed. The description is a fixed prefix and the message.
class GeminiError : public Error
{
public:
    enum class Kind { MissingAPIKey, InvalidRequest, InvalidResponse, APIError, SystemError, InsufficientCredits };

    GeminiError(Kind kind, QString message) : m_kind(kind), m_message(std::move(message)) {}
    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }
    QString errorDescription() const override;

private:
    Kind m_kind;
    QString m_message;
};

// Runs one prompt directly against the generative-language vendor's generateContent call,
// after a credit check, with a key from the backend. It settles nothing and records nothing.
class GeminiAPIService : public QObject
{
    Q_OBJECT
public:
    // baseUrl is the vendor's API root; the transport's request time-out bounds each generation
    // request.
    GeminiAPIService(HttpTransport transport, QUrl baseUrl, APIKeyService *apiKeyService,
                     CreditCheckService *creditCheckService);

    // The completion is called exactly once, on a later turn of the event loop.
    void generateContent(const QString &prompt, const QString &model, qint64 maxTokens, const QString &shortcutId,
                         Completion<GeminiResponse> completion);

    static const QString systemInstruction;

private:
    QCoro::Task<GeminiResponse> generateContentAsync(QString prompt, QString model, qint64 maxTokens);
    QCoro::Task<void> run(QString prompt, QString model, qint64 maxTokens, QString shortcutId,
                          Completion<GeminiResponse> completion);

    const HttpTransport m_transport;
    QUrl m_baseURL;
    APIKeyService *m_apiKeyService;
    CreditCheckService *m_creditCheckService;
};

} // namespace vantrel
