/*
 * Keeps accounts in memory, keyed by e-mail, and answers the account routes that install()
 * registers on the backend. Tokens come from the backend, so sign-up and sign-in tokens are the
 * ones userFor() later resolves on other routes. The legacy-migration map, password-reset list,
 * scripted validation statuses and key set are public, so a test can seed or inspect them around
 * its requests. State lasts as long as the module does; nothing is reset between tests here.
 */
#include "StandInAccounts.h"

#include <QDateTime>
#include <QJsonArray>

namespace vantrel::testing {

namespace {
StandInReply unauthorized()
{
    // The shared 401 answer for a missing, unknown or revoked token.
    return StandInReply::error(401, QStringLiteral("unauthorized"), QStringLiteral("Invalid or expired token"));
}

StandInReply badRequest(const QString &message)
{
    return StandInReply::error(400, QStringLiteral("bad_request"), message);
}
} // namespace

// The account an e-mail already maps to is replaced by QMap::insert; the routes check for a
// duplicate before calling this.
QString StandInAccounts::createAccount(const QString &email, const QString &password, const std::optional<QString> &name)
{
    // Ids come from a counter that only grows: user-1, user-2 and so on. After a deletion, the
    // deleted account's id is not handed out again.
    Account a{QStringLiteral("user-%1").arg(++m_counter), email, password, name, false};
    m_accounts.insert(email, a);
    return a.userId;
}

std::optional<StandInAccounts::Account> StandInAccounts::account(const QString &email) const
{
    const auto it = m_accounts.constFind(email);
    if (it == m_accounts.constEnd())
        return std::nullopt;
    // Returns a copy, so a test cannot change the stored account through it.
    return *it;
}

QJsonObject StandInAccounts::userJson(StandInBackend &backend, const Account &account) const
{
    // Each call issues a fresh token in the backend, so two sign-ins give two tokens that are both
    // valid until revoked.
    QJsonObject user{{"userId", account.userId}, {"email", account.email}, {"emailVerified", account.emailVerified},
                     {"idToken", backend.issueToken(account.userId)},
                     {"refreshToken", QStringLiteral("refresh-%1").arg(account.userId)}};
    // The name key is left out entirely, not sent as null, when the account has no name.
    if (account.name)
        user.insert(QStringLiteral("name"), *account.name);
    return user;
}

StandInReply StandInAccounts::signUp(StandInBackend &backend, const RecordedRequest &request)
{
    const QJsonObject body = request.json();
    const QString email = body.value(QStringLiteral("email")).toString();
    const QString password = body.value(QStringLiteral("password")).toString();
    // A missing key or a non-string value reads as empty, so either one gives 400.
    if (email.isEmpty() || password.isEmpty())
        return badRequest(QStringLiteral("Email and password are required"));
    // E-mails are compared as exact text, so addresses that differ only in letter case count as
    // two accounts.
    if (m_accounts.contains(email))
        return StandInReply::error(409, QStringLiteral("conflict"), QStringLiteral("An account with this email already exists"));
    std::optional<QString> name;
    // A name is kept only when it is a JSON string; a number or null leaves the account without
    // one.
    if (body.value(QStringLiteral("name")).isString())
        name = body.value(QStringLiteral("name")).toString();
    createAccount(email, password, name);
    // The account is read back from the map just after createAccount() stored it, so value() finds
    // it.
    return StandInReply::json(QJsonObject{{"success", true}, {"message", QStringLiteral("Account created")},
                                          {"user", userJson(backend, m_accounts.value(email))}});
}

StandInReply StandInAccounts::signIn(StandInBackend &backend, const RecordedRequest &request)
{
    const QJsonObject body = request.json();
    const QString email = body.value(QStringLiteral("email")).toString();
    const auto it = m_accounts.constFind(email);
    // An unknown e-mail gives 404 rather than 401, so a test can tell it apart from a wrong
    // password.
    if (it == m_accounts.constEnd())
        return StandInReply::error(404, QStringLiteral("not_found"), QStringLiteral("No account for this email"));
    if (it->password != body.value(QStringLiteral("password")).toString())
        return StandInReply::error(401, QStringLiteral("invalid_credentials"), QStringLiteral("Invalid email or password"));
    return StandInReply::json(QJsonObject{{"success", true}, {"user", userJson(backend, *it)}});
}

void StandInAccounts::install(StandInBackend &backend)
{
    backend.route("GET", QStringLiteral("/v2/auth/validate"), [this, &backend](const RecordedRequest &request, const QStringList &) {
        // Scripted statuses are used only for requests with a bearer token. Each such request
        // takes the first status: for [401, 200], the first check fails with 401 and the second
        // passes. After that, answers depend on the token.
        if (!request.bearer().isEmpty() && !scriptedValidations.isEmpty()) {
            const int status = scriptedValidations.takeFirst();
            if (status != 200)
                return StandInReply::error(status, QStringLiteral("scripted"), QStringLiteral("Scripted answer"));
            // A scripted success has no userId, unlike a success based on the token.
            return StandInReply::json(QJsonObject{{"valid", true}});
        }
        // An unknown or revoked token gives an empty user id and so a 401.
        const QString user = backend.userFor(request);
        if (user.isEmpty())
            return unauthorized();
        return StandInReply::json(QJsonObject{{"valid", true}, {"userId", user}});
    });
    backend.route("POST", QStringLiteral("/v2/auth/signup"), [this, &backend](const RecordedRequest &request, const QStringList &) {
        return signUp(backend, request);
    });
    backend.route("POST", QStringLiteral("/v2/auth/signin"), [this, &backend](const RecordedRequest &request, const QStringList &) {
        return signIn(backend, request);
    });
    backend.route("POST", QStringLiteral("/v2/auth/password-reset"), [this](const RecordedRequest &request, const QStringList &) {
        const QString email = request.json().value(QStringLiteral("email")).toString();
        if (email.isEmpty())
            return badRequest(QStringLiteral("Email is required"));
        // Recorded whether or not an account exists for the e-mail, and the reply is the same
        // either way.
        passwordResets.append(email);
        return StandInReply::json(QJsonObject{{"success", true},
                                              {"message", QStringLiteral("If an account exists, a reset link has been sent")}});
    });
    backend.route("DELETE", QStringLiteral("/v2/user/account"), [this, &backend](const RecordedRequest &request, const QStringList &) {
        const QString user = backend.userFor(request);
        if (user.isEmpty())
            return unauthorized();
        // Removes only the first account with this id. The reply reports a pseudonymization, but
        // the stored account is deleted outright.
        for (auto it = m_accounts.begin(); it != m_accounts.end(); ++it) {
            if (it->userId == user) {
                m_accounts.erase(it);
                break;
            }
        }
        // Every token of the user stops resolving, so later requests with any of them get 401.
        backend.revokeTokensOf(user);
        return StandInReply::json(QJsonObject{
            {"success", true},
            {"message", QStringLiteral("Account pseudonymized")},
            {"pseudonymizedUserId", QStringLiteral("deleted-%1").arg(user)},
            {"pseudonymizedEmail", QStringLiteral("deleted-%1@deleted.invalid").arg(user)},
            {"pseudonymizedName", QStringLiteral("Deleted user")},
            {"updatedDocuments", 3},
            {"timestamp", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}});
    });
    backend.route("GET", QStringLiteral("/v2/auth/migration-status/:uid"), [this](const RecordedRequest &, const QStringList &params) {
        // The value of :uid is the first and only captured parameter.
        const auto it = migrations.constFind(params.value(0));
        if (it == migrations.constEnd())
            return StandInReply::json(QJsonObject{{"isMigrated", false}});
        return StandInReply::json(QJsonObject{{"isMigrated", true}, {"newUserId", it->newUserId}, {"migrationId", it->migrationId}});
    });
    backend.route("POST", QStringLiteral("/v2/auth/link-legacy"), [this](const RecordedRequest &request, const QStringList &) {
        const QJsonObject body = request.json();
        const QString uid = body.value(QStringLiteral("legacyGoogleUid")).toString();
        const QString email = body.value(QStringLiteral("email")).toString();
        const QString password = body.value(QStringLiteral("password")).toString();
        if (uid.isEmpty() || email.isEmpty() || password.isEmpty())
            return badRequest(QStringLiteral("legacyGoogleUid, email and password are required"));
        // Checked before the e-mail, so a uid that is already linked gives the migration conflict
        // even when the e-mail is also taken.
        if (migrations.contains(uid))
            return StandInReply::error(409, QStringLiteral("conflict"), QStringLiteral("This account has already been migrated"));
        if (m_accounts.contains(email))
            return StandInReply::error(409, QStringLiteral("conflict"), QStringLiteral("An account with this email already exists"));
        std::optional<QString> name;
        if (body.value(QStringLiteral("name")).isString())
            name = body.value(QStringLiteral("name")).toString();
        const QString userId = createAccount(email, password, name);
        // Numbered by how many links exist, so the first link gets migration-1. Entries a test
        // puts into migrations also count.
        const Migration migration{userId, QStringLiteral("migration-%1").arg(migrations.size() + 1)};
        migrations.insert(uid, migration);
        return StandInReply::json(QJsonObject{
            {"newUserId", migration.newUserId},
            {"migrationId", migration.migrationId},
            {"migratedData", QJsonObject{{"walletBalance", 12.5}, {"shortcutsCount", 4}, {"plan", "free"}, {"role", "user"}}}});
    });
    backend.route("GET", QStringLiteral("/v2/auth/keys"), [this](const RecordedRequest &, const QStringList &) {
        // Served exactly as the test set it; by default a set with no keys.
        return StandInReply::json(keySet);
    });
}

} // namespace vantrel::testing
