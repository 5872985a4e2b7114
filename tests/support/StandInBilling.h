#pragma once

#include "StandInBackend.h"

#include <QDateTime>
#include <QJsonArray>
#include <QMap>
#include <QString>

#include <optional>

namespace vantrel::testing {

// Wallets, preflight and settlement, the model list, usage analytics, usage events, the
// legacy billing routes and the API-key lookup. Every route serves the user of the bearer
// token; a body's e-mail never decides whose wallet is touched.
class StandInBilling : public StandInModule
{
public:
    void install(StandInBackend &backend) override;

    struct Wallet {
        qint64 monthly = 100;
        qint64 yearly = 0;
        qint64 permanent = 50;
        bool eligibilityThisMonth = true;
        qint64 spentThisMonth = 0;
        qint64 total() const;
    };
    struct Analytics {
        qint64 shortcutsExecutedToday = 0;
        qint64 totalShortcutsExecuted = 0;
        qint64 totalCreditsUsed = 0;
        qint64 totalTokensIn = 0;
        qint64 totalTokensOut = 0;
        QMap<QString, qint64> usageByShortcut;
        QMap<QString, qint64> creditsByDay; // "yyyy-MM-dd"
    };
    // The preflight's bookkeeping for one request token.
    struct Run {
        QString userId;
        QString modelId;
        QString sid;
        bool settled = false;
    };

    // Made on first use with the default pools.
    Wallet &wallet(const QString &userId);
    Analytics &analytics(const QString &userId);
    QList<QJsonObject> &events(const QString &userId);

    // The verdict every preflight gives while set; otherwise it is worked out from the wallet.
    std::optional<QString> forcedVerdict;
    std::optional<QString> forcedLegacyVerdict;
    QString suggestedModelId = QStringLiteral("gemini-2.5-flash");
    QJsonArray models = defaultModels();
    // The only value the key lookup ever hands out.
    QString apiKeyFixture = QStringLiteral("stand-in-key-0000-fixture");
    QMap<QString, Run> runs; // by request token

    static QJsonArray defaultModels();
    // Credits for a run: input and output tokens weighted by the model's multipliers, per 100
    // tokens, rounded up; at least 1.
    qint64 costOf(const QString &modelId, qint64 tokensIn, qint64 tokensOut) const;

private:
    QJsonObject walletJson(const Wallet &w) const;
    std::optional<QJsonObject> model(const QString &id) const;
    QString verdictFor(const Wallet &w, const QString &modelId, qint64 estimatedCost, bool legacy) const;
    // Takes the credits from the monthly, then the yearly, then the permanent pool.
    QJsonObject debit(Wallet &w, qint64 cost) const;
    void recordUsage(const QString &userId, const QString &sid, const QString &modelId, qint64 tokensIn,
                     qint64 tokensOut, qint64 cost);

    QMap<QString, Wallet> m_wallets;
    QMap<QString, Analytics> m_analytics;
    QMap<QString, QList<QJsonObject>> m_events;
    int m_counter = 0;
};

} // namespace vantrel::testing
