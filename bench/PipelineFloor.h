#pragma once

// The floor of a prompt run: the four HTTP exchanges of one run (preflight, generate, settle,
// history record) made directly with QNetworkAccessManager and no logic, against the stand-in.
// Shared by the benchmarks that put a run's cost next to it.

#include "Percentiles.h"
#include "core/VersionManager.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>

#include <QCoroNetworkReply>
#include <QCoroTask>

#include <algorithm>
#include <vector>

namespace bench {

inline const QString prompt = QStringLiteral("Rewrite the following paragraph so that it reads clearly and keeps its meaning: "
                                      "the quarterly figures came in later than planned, but they show steady growth.");
inline const QString model = QStringLiteral("gemini-2.5-flash");
inline const QString shortcutId = QStringLiteral("bench-shortcut");

struct Floor {
    QNetworkAccessManager nam;
    QString base;
    QByteArray bearer;
    QByteArray email;

    QNetworkRequest request(const QString &path) const
    {
        QNetworkRequest r(QUrl(base + path));
        r.setRawHeader("Content-Type", "application/json");
        r.setRawHeader("Authorization", "Bearer " + bearer);
        const auto headers = vantrel::VersionManager::getVersionHeaders(QStringLiteral(VANTREL_VERSION));
        for (auto it = headers.cbegin(); it != headers.cend(); ++it)
            r.setRawHeader(it.key(), it.value());
        return r;
    }

    QCoro::Task<QByteArray> get(QString path)
    {
        QNetworkReply *reply = nam.get(request(path));
        co_await qCoro(reply).waitForFinished();
        const QByteArray answer = reply->readAll();
        reply->deleteLater();
        co_return answer;
    }

    // The list refresh a successful history write makes the history service send: not one
    // of the four exchanges, measured apart to show what it adds.
    QCoro::Task<void> refresh()
    {
        const QString path = QStringLiteral("/v2/prompt-history?limit=50");
        const QByteArray page = co_await get(path);
        QJsonDocument::fromJson(page);
    }

    QCoro::Task<QByteArray> post(QString path, QByteArray body)
    {
        QNetworkReply *reply = nam.post(request(path), body);
        co_await qCoro(reply).waitForFinished();
        const QByteArray answer = reply->readAll();
        reply->deleteLater();
        co_return answer;
    }

    // The four exchanges of a run with nothing but what the next one needs. Arguments are
    // named values: GCC 12 destroys temporaries inside a co_await expression twice.
    QCoro::Task<void> run()
    {
        const QString preflightPath = QStringLiteral("/v3/preflight");
        const QByteArray preflightBody = QByteArray(R"({"email":")") + email
            + R"(","sid":"bench-shortcut","model_id":"gemini-2.5-flash","expected_max_tokens":40})";
        const QByteArray preflight = co_await post(preflightPath, preflightBody);
        const QByteArray token = QJsonDocument::fromJson(preflight).object().value("request_token").toString().toUtf8();

        const QString generatePath = QStringLiteral("/v2/ai/generate");
        const QByteArray generateBody =
            QJsonDocument(QJsonObject{{"prompt", prompt}, {"model", model}, {"maxTokens", 2048}}).toJson(QJsonDocument::Compact);
        const QByteArray generated = co_await post(generatePath, generateBody);
        const QJsonObject answer = QJsonDocument::fromJson(generated).object();

        const QString settlePath = QStringLiteral("/v3/settle");
        const QByteArray settleBody = QByteArray(R"({"email":")") + email
            + R"(","sid":"bench-shortcut","model_id":"gemini-2.5-flash","tokens_in":40,"tokens_out":30,"request_id":")"
            + answer.value("requestId").toString().toUtf8() + R"(","request_token":")" + token + R"("})";
        co_await post(settlePath, settleBody);

        const QString historyPath = QStringLiteral("/v2/prompt-history");
        const QByteArray historyBody =
            QJsonDocument(QJsonObject{{"shortcutId", shortcutId}, {"inputText", prompt}, {"outputText", answer.value("text")},
                                      {"status", "success"}, {"model", model}, {"creditsCharged", 1.0},
                                      {"tokensInput", 40}, {"tokensOutput", 30}})
                .toJson(QJsonDocument::Compact);
        co_await post(historyPath, historyBody);
    }
};

} // namespace bench
