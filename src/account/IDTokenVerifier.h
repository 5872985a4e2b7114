#pragma once

#include "core/Error.h"
#include "core/HttpTransport.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace vantrel {

struct IDTokenClaims {
    QString iss;
    QString aud;
    double exp = 0; // seconds since 1970
    QString sub;
    std::optional<QString> email;
    std::optional<QString> name;
    std::optional<QString> picture;

    static IDTokenClaims fromJson(const QJsonObject &object); // throws JsonDecodeError
    QJsonObject toJson() const;
};

// Failures of the verifier, in the order it checks: the token's form, its header and
// signature, then issuer, audience and expiry.
class IDTokenVerifierError : public Error
{
public:
    enum Code {
        InvalidFormat = 1,
        InvalidPayload = 2,
        InvalidIssuer = 3,
        InvalidAudience = 4,
        Expired = 5,
        UnsupportedHeader = 6,
        UnknownKey = 7,
        InvalidSignature = 8,
        KeySetUnavailable = 9,
    };
    explicit IDTokenVerifierError(Code code) : m_code(code) {}
    static QString domain() { return QStringLiteral("IDTokenVerifier"); }
    Code code() const { return m_code; }
    QString errorDescription() const override;

private:
    Code m_code;
};

// Verifies an ID token (a JSON Web Token) before its claims are trusted: the RS256
// signature against the issuer's public key set (fetched from the configured address and
// cached by key id), then issuer, audience and expiry.
class IDTokenVerifier : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    // The accepted issuers are read from the settings ("IDTokenVerifier/acceptedIssuers").
    IDTokenVerifier(HttpTransport transport, QUrl keySet, QSettings *settings, Clock clock,
                    QObject *parent = nullptr);
    ~IDTokenVerifier() override;

    // The two accepted issuers: the accounts service as an https address and as a bare host.
    QStringList acceptedIssuers() const { return m_issuers; }
    void setAcceptedIssuers(const QStringList &issuers) { m_issuers = issuers; }

    // Throws IDTokenVerifierError, or JsonDecodeError when the claims do not decode.
    QCoro::Task<IDTokenClaims> parseAndValidate(const QString &idToken, const QString &expectedClientId);

private:
    struct PublicKey;
    QCoro::Task<void> refreshKeys();
    bool verifySignature(const QString &keyId, const QByteArray &signingInput, const QByteArray &signature) const;

    QUrl m_keySet;
    const HttpTransport m_transport;
    Clock m_clock;
    QStringList m_issuers;
    QHash<QString, std::shared_ptr<PublicKey>> m_keys;
};

} // namespace vantrel
