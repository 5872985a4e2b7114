#include "StandInGeneration.h"

#include "core/Json.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QTcpSocket>

namespace vantrel::testing {

QString StandInGeneration::answerFor(const QString &prompt)
{
    return QStringLiteral("Stand-in answer (%1 chars): %2").arg(prompt.size()).arg(prompt.left(80));
}

qint64 StandInGeneration::tokenCount(const QString &text)
{
    // Integer division by four rounds down, then the result is raised to at least one: an empty
    // prompt and "abc" both report 1, and "hello world" (11 bytes) reports 2.
    return std::max<qint64>(1, text.toUtf8().size() / 4);
}

void StandInGeneration::install(StandInBackend &backend)
{
    // The lambda keeps this and the backend by reference, so both must outlive the installed
    // route.
    backend.route("POST", QStringLiteral("/v2/ai/generate"), [this, &backend](const RecordedRequest &request, const QStringList &) {
        // Authentication is checked before the body, so a bad token with a bad body still gets
        // 401.
        if (backend.userFor(request).isEmpty())
            return StandInReply::error(401, QStringLiteral("unauthorized"), QStringLiteral("Invalid or expired token"));
        const QJsonObject body = request.json();
        if (!body.value(QStringLiteral("prompt")).isString() || !body.value(QStringLiteral("model")).isString())
            return StandInReply::error(400, QStringLiteral("bad_request"), QStringLiteral("prompt and model are required"));
        const QString prompt = body.value(QStringLiteral("prompt")).toString();
        // value_or's argument is built even when the override is set; an override of "" still
        // reports a completion count of 1.
        const QString text = textOverride.value_or(answerFor(prompt));
        const qint64 in = tokenCount(prompt);
        const qint64 out = tokenCount(text);
        // Counted only on success and before the id is built, so the first successful answer
        // carries requestId "gen_1".
        ++generated;
        QJsonObject answer{{"text", text},
                           {"model", body.value(QStringLiteral("model"))},
                           {"usage", QJsonObject{{"prompt", in}, {"completion", out}, {"total", Json::saturatingAdd(in, out)},
                                                 {"estimated", false}}}};
        if (includeRequestId)
            answer.insert(QStringLiteral("requestId"), QStringLiteral("gen_%1").arg(generated));
        return StandInReply::json(answer);
    });
}

StandInVendor::StandInVendor(QObject *parent)
    : QAbstractHttpServer(parent)
{
}

bool StandInVendor::start()
{
    // Port 0 asks the system for any free port; listen returns 0 on failure, which start reports
    // as false.
    m_port = listen(QHostAddress::LocalHost, 0);
    return m_port != 0;
}

QUrl StandInVendor::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/v1beta").arg(m_port));
}

QString StandInVendor::answerFor(const QString &prompt)
{
    return QStringLiteral("Vendor answer: ") + prompt.left(80);
}

bool StandInVendor::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    RecordedRequest rec;
    // Every method other than POST is recorded as "OTHER", which the routing check below answers
    // with 404.
    rec.method = request.method() == QHttpServerRequest::Method::Post ? "POST" : "OTHER";
    rec.target = request.url().toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
    rec.path = request.url().path(QUrl::FullyEncoded).toUtf8();
    rec.query = request.query();
    for (const auto &h : request.headers())
        rec.headers.insert(h.first.toLower(), h.second);
    rec.body = request.body();
    // Recorded before any check, so tests can inspect rejected and overridden requests too.
    m_requests.append(rec);

    int status = 200;
    QByteArray body;
    auto error = [](int code, const QString &message) {
        return QJsonDocument(QJsonObject{{"error", QJsonObject{{"code", code}, {"message", message}}}}).toJson(QJsonDocument::Compact);
    };
    // Either override alone takes over: replyBody alone answers 200 with that body, and
    // replyStatus alone answers with an empty body.
    if (replyStatus || replyBody) {
        status = replyStatus.value_or(200);
        body = replyBody.value_or(QByteArray());
    } else if (rec.method != "POST" || !rec.path.startsWith("/v1beta/models/") || !rec.path.endsWith(":generateContent")) {
        status = 404;
        body = error(404, QStringLiteral("Not found"));
    } else if (rec.header("x-goog-api-key") != apiKey.toUtf8()) {
        status = 403;
        body = error(403, QStringLiteral("API key not valid"));
    } else {
        const QJsonObject json = rec.json();
        // A body lacking contents or parts reads as an empty prompt, which still answers "Vendor
        // answer: " with a prompt count of 1.
        const QString prompt = json.value(QStringLiteral("contents")).toArray().at(0).toObject().value(QStringLiteral("parts"))
                                   .toArray().at(0).toObject().value(QStringLiteral("text")).toString();
        const QString text = answerFor(prompt);
        const qint64 in = StandInGeneration::tokenCount(prompt);
        const qint64 out = StandInGeneration::tokenCount(text);
        body = QJsonDocument(QJsonObject{
                                 {"candidates", QJsonArray{QJsonObject{
                                                    {"content", QJsonObject{{"parts", QJsonArray{QJsonObject{{"text", text}}}},
                                                                            {"role", "model"}}},
                                                    {"finishReason", "STOP"}}}},
                                 {"usageMetadata", QJsonObject{{"promptTokenCount", in},
                                                               {"candidatesTokenCount", out},
                                                               {"totalTokenCount", Json::saturatingAdd(in, out)}}}})
                   .toJson(QJsonDocument::Compact);
    }
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(status));
    responder.writeHeader("Content-Type", "application/json");
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    responder.writeBody(body);
    // Returning true marks the request as answered here.
    return true;
}

void StandInVendor::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    // Answers 404 with an empty body and no content type.
    responder.writeStatusLine(QHttpServerResponder::StatusCode::NotFound);
    responder.writeHeader("Content-Length", "0");
    responder.writeBody(QByteArray());
}

} // namespace vantrel::testing
