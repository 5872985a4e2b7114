#include "StandInAccounts.h"
#include "TestEnvironment.h"

#include "account/IDTokenVerifier.h"
#include "core/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

QByteArray b64url(const QByteArray &data)
{
    // Base64url without = padding, the encoding all three token parts use.
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// A throw-away RSA key pair that signs tokens the way the issuer does.
class Signer
{
public:
    // A fresh 2048-bit RSA key per Signer, so a second Signer acts as a forger whose signatures
    // the published key rejects.
    Signer() { m_key = EVP_RSA_gen(2048); }
    ~Signer() { EVP_PKEY_free(m_key); }

    QJsonObject jwk(const QString &kid) const
    {
        BIGNUM *n = nullptr;
        BIGNUM *e = nullptr;
        // get_bn_param allocates copies of the modulus and exponent; this code owns them and frees
        // them below.
        EVP_PKEY_get_bn_param(m_key, OSSL_PKEY_PARAM_RSA_N, &n);
        EVP_PKEY_get_bn_param(m_key, OSSL_PKEY_PARAM_RSA_E, &e);
        auto bytes = [](const BIGNUM *bn) {
            // Big-endian bytes with no leading zero bytes, the form JWK uses for n and e.
            QByteArray out(BN_num_bytes(bn), 0);
            BN_bn2bin(bn, reinterpret_cast<unsigned char *>(out.data()));
            return out;
        };
        QJsonObject key{{"kty", "RSA"}, {"alg", "RS256"}, {"use", "sig"}, {"kid", kid},
                        {"n", QString::fromLatin1(b64url(bytes(n)))}, {"e", QString::fromLatin1(b64url(bytes(e)))}};
        BN_free(n);
        BN_free(e);
        return key;
    }

    QByteArray sign(const QByteArray &input) const
    {
        EVP_MD_CTX *ctx = EVP_MD_CTX_new();
        size_t length = 0;
        EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, m_key);
        // The first call, with a null buffer, only reports the maximum signature size. The second
        // call signs, and left() trims to the length actually written.
        EVP_DigestSign(ctx, nullptr, &length, reinterpret_cast<const unsigned char *>(input.constData()), size_t(input.size()));
        QByteArray signature(qsizetype(length), 0);
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char *>(signature.data()), &length,
                       reinterpret_cast<const unsigned char *>(input.constData()), size_t(input.size()));
        EVP_MD_CTX_free(ctx);
        return signature.left(qsizetype(length));
    }

    // The alg argument only changes the header: the signature is always RSA with SHA-256, so a
    // header naming none still carries a valid signature.
    QString token(const QJsonObject &claims, const QString &kid = QStringLiteral("k1"), const QString &alg = QStringLiteral("RS256")) const
    {
        const QByteArray input = b64url(Json::serialize(QJsonObject{{"alg", alg}, {"kid", kid}, {"typ", "JWT"}})) + '.'
                               + b64url(Json::serialize(claims));
        return QString::fromLatin1(input + '.' + b64url(sign(input)));
    }

private:
    EVP_PKEY *m_key = nullptr;
};

const QString kClient = QStringLiteral("client-1");

QJsonObject claims(double exp, const QString &iss = QStringLiteral("https://accounts.google.com"), const QString &aud = kClient)
{
    // Only exp, iss and aud vary between tests; sub and email stay fixed so verifies can read them
    // back.
    return {{"iss", iss}, {"aud", aud}, {"exp", exp}, {"sub", "user-9"}, {"email", "a@example.com"}};
}

int codeOf(TestEnvironment &world, const QString &token)
{
    try {
        await(world.account().tokenVerifier()->parseAndValidate(token, kClient));
        return 0;
    } catch (const IDTokenVerifierError &e) {
        return e.code();
    } catch (const JsonDecodeError &) {
        return -1;
    }
}

} // namespace

class IDTokenVerifierTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void verifies();
    void rejects();
};

void IDTokenVerifierTest::verifies()
{
    TestEnvironment world;
    Signer signer;
    world.backend().module<StandInAccounts>().keySet = QJsonObject{{"keys", QJsonArray{signer.jwk("k1")}}};
    // One hour ahead: now plus 3600 seconds since the epoch.
    const double future = double(QDateTime::currentSecsSinceEpoch() + 3600);
    const auto result = await(world.account().tokenVerifier()->parseAndValidate(signer.token(claims(future)), kClient));
    QCOMPARE(result.sub, QStringLiteral("user-9"));
    QCOMPARE(result.email, std::optional<QString>(QStringLiteral("a@example.com")));
    // The issuer without a scheme is accepted as well.
    QCOMPARE(codeOf(world, signer.token(claims(future, QStringLiteral("accounts.google.com")))), 0);
    // The key set is fetched once and kept.
    QCOMPARE(world.backend().countOf("GET", "/v2/auth/keys"), 1);
}

void IDTokenVerifierTest::rejects()
{
    TestEnvironment world;
    Signer signer;
    Signer forger;
    world.backend().module<StandInAccounts>().keySet = QJsonObject{{"keys", QJsonArray{signer.jwk("k1")}}};
    const double future = double(QDateTime::currentSecsSinceEpoch() + 3600);
    const double past = double(QDateTime::currentSecsSinceEpoch() - 1);
    const QString good = signer.token(claims(future));
    const QStringList parts = good.split(QLatin1Char('.'));

    QCOMPARE(codeOf(world, QStringLiteral("nodots")), IDTokenVerifierError::InvalidFormat);
    QCOMPARE(codeOf(world, QStringLiteral("..x")), IDTokenVerifierError::InvalidFormat);
    // Payload damage is reported as InvalidPayload even though the signature no longer matches, so
    // the payload is parsed before the signature is checked.
    QCOMPARE(codeOf(world, parts[0] + QStringLiteral(".ab cd.") + parts[2]), IDTokenVerifierError::InvalidPayload);
    QCOMPARE(codeOf(world, parts[0] + QStringLiteral(".abcde.") + parts[2]), IDTokenVerifierError::InvalidPayload);
    // A signature by another key, a missing one, a header that names another algorithm.
    QCOMPARE(codeOf(world, forger.token(claims(future))), IDTokenVerifierError::InvalidSignature);
    // Two parts pass the format check; the missing signature fails later.
    QCOMPARE(codeOf(world, parts[0] + QLatin1Char('.') + parts[1]), IDTokenVerifierError::InvalidSignature);
    QCOMPARE(codeOf(world, signer.token(claims(future), QStringLiteral("k1"), QStringLiteral("none"))), IDTokenVerifierError::UnsupportedHeader);
    QCOMPARE(codeOf(world, signer.token(claims(future), QStringLiteral("k2"))), IDTokenVerifierError::UnknownKey);
    // Payload swapped under a valid signature.
    const QString swapped = parts[0] + QLatin1Char('.') + QString::fromLatin1(b64url(Json::serialize(claims(future + 9999)))) + QLatin1Char('.') + parts[2];
    QCOMPARE(codeOf(world, swapped), IDTokenVerifierError::InvalidSignature);
    // Claims, checked in order once the signature holds.
    QCOMPARE(codeOf(world, signer.token(claims(past, QStringLiteral("https://accounts.google.com/")))), IDTokenVerifierError::InvalidIssuer);
    QCOMPARE(codeOf(world, signer.token(claims(future, QStringLiteral("HTTPS://accounts.google.com")))), IDTokenVerifierError::InvalidIssuer);
    QCOMPARE(codeOf(world, signer.token(claims(future, QStringLiteral("accounts.google.com"), QStringLiteral("other")))), IDTokenVerifierError::InvalidAudience);
    QCOMPARE(codeOf(world, signer.token(claims(past))), IDTokenVerifierError::Expired);
    QJsonObject arrayAudience = claims(future);
    arrayAudience.insert(QStringLiteral("aud"), QJsonArray{kClient});
    // An array audience fails to decode instead of giving an audience error.
    QCOMPARE(codeOf(world, signer.token(arrayAudience)), -1);

    // No key set to be had.
    world.backend().overrideRoute("GET", QStringLiteral("/v2/auth/keys"), RouteOverride{500, QByteArray("{}")});
    QCOMPARE(codeOf(world, signer.token(claims(future), QStringLiteral("k3"))), IDTokenVerifierError::KeySetUnavailable);
}

QTEST_GUILESS_MAIN(IDTokenVerifierTest)
#include "tst_id_token_verifier.moc"
