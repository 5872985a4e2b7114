#pragma once

#include "StandInBackend.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vantrel::testing {

// Accounts and tokens: sign-up, sign-in, token check, password reset, account
// deletion, legacy-account migration and the token issuer's public key set.
class StandInAccounts : public StandInModule
{
public:
    struct Account {
        QString userId;
        QString email;
        QString password;
        std::optional<QString> name;
        bool emailVerified = false;
    };
    struct Migration {
        QString newUserId;
        QString migrationId;
    };

    void install(StandInBackend &backend) override;

    // Creates an account directly (no request); returns its user id.
    QString createAccount(const QString &email, const QString &password, const std::optional<QString> &name = std::nullopt);
    std::optional<Account> account(const QString &email) const;
    bool hasAccount(const QString &email) const { return m_accounts.contains(email); }

    // Statuses for the next token checks that carry a token (the connectivity probe, which
    // carries none, is not affected); consumed in order, then checks answer by the token.
    QList<int> scriptedValidations;

    // Legacy uids already linked.
    QMap<QString, Migration> migrations;
    // E-mail addresses a reset was asked for.
    QStringList passwordResets;
    // The issuer's public key set, served at "/v2/auth/keys".
    QJsonObject keySet{{"keys", QJsonArray()}};

private:
    StandInReply signUp(StandInBackend &backend, const RecordedRequest &request);
    StandInReply signIn(StandInBackend &backend, const RecordedRequest &request);
    QJsonObject userJson(StandInBackend &backend, const Account &account) const;

    QMap<QString, Account> m_accounts; // by e-mail, exact text
    int m_counter = 0;
};

} // namespace vantrel::testing
