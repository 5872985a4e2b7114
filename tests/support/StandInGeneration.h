#pragma once

#include "StandInBackend.h"

#include <QAbstractHttpServer>

#include <optional>

namespace vantrel::testing {

// "/v2/ai/generate": a deterministic answer derived from the prompt, with token counts.
// Tests ask for failures and slow answers through overrideRoute(), or set the fields below.
class StandInGeneration : public StandInModule
{
public:
    void install(StandInBackend &backend) override;

    // The text the stand-in generates for a prompt.
    static QString answerFor(const QString &prompt);
    // Token counts the stand-in reports: one token per four UTF-8 bytes, at least one.
    static qint64 tokenCount(const QString &text);

    std::optional<QString> textOverride;   // e.g. "" or "   " for an empty or blank answer
    bool includeRequestId = true;
    int generated = 0;                     // successful generations so far
};

// A loopback stand-in for the generative-language vendor's generateContent call. It checks
// the "x-goog-api-key" header against apiKey and answers with a fixed candidate.
class StandInVendor : public QAbstractHttpServer
{
    Q_OBJECT
public:
    explicit StandInVendor(QObject *parent = nullptr);

    bool start();
    QUrl baseUrl() const;  // http://127.0.0.1:<port>/v1beta

    static QString answerFor(const QString &prompt);

    QString apiKey = QStringLiteral("vendor-test-key");
    // Replaces the answer when set (status and raw body).
    std::optional<int> replyStatus;
    std::optional<QByteArray> replyBody;

    QList<RecordedRequest> requests() const { return m_requests; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    quint16 m_port = 0;
    QList<RecordedRequest> m_requests;
};

} // namespace vantrel::testing
