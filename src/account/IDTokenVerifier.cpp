/*
 * Checks ID tokens that are signed with RS256. parseAndValidate splits the token and decodes its
 * segments. It then requires an RS256 header with a key id, verifies the signature with a key from
 * m_keys, and only after that reads the claims and checks issuer, audience and expiry. m_keys maps
 * key ids to shared public keys. refreshKeys fills it from the m_keySet URL, and parseAndValidate
 * calls it only when a token names a key id it does not hold. The accepted issuers come from
 * settings, or from built-in defaults.
 */
#include "account/IDTokenVerifier.h"

#include "account/CryptoLibrary.h"
#include "core/HttpTransport.h"
#include "core/Json.h"

#include <QJsonArray>
#include <QPointer>
#include <QSettings>

#include <openssl/core_names.h>

namespace vantrel {

namespace {

// The base64url text of a segment as standard base64 with padding; nullopt when it is not
// base64 at all.
std::optional<QByteArray> decodeSegment(const QString &segment)
{
    // toLatin1 substitutes characters outside Latin-1, so the round-trip comparison rejects such a
    // segment instead of decoding the substituted bytes.
    QByteArray text = segment.toLatin1();
    if (QString::fromLatin1(text) != segment)
        return std::nullopt;
    text.replace('-', '+').replace('_', '/');
    // Base64url drops padding, so it is restored here: a 6-character segment has r = 2 and gains
    // "==" to reach 8.
    if (const int r = int(text.size() % 4); r > 0)
        text.append(QByteArray(4 - r, '='));
    // Aborting on decoding errors turns any stray character into nullopt instead of letting the
    // decoder skip it.
    auto result = QByteArray::fromBase64Encoding(text, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

// Frees through the same library instance that made the number, so every exit from the key loop,
// including each `continue`, releases both numbers.
struct BnDeleter {
    const CryptoLibrary *crypto;
    void operator()(BIGNUM *bn) const { crypto->bnFree(bn); }
};
using Bn = std::unique_ptr<BIGNUM, BnDeleter>;

} // namespace

// Made only once the library has loaded.
struct IDTokenVerifier::PublicKey {
    EVP_PKEY *key = nullptr;
    ~PublicKey() { CryptoLibrary::get()->keyFree(key); }
};

IDTokenClaims IDTokenClaims::fromJson(const QJsonObject &object)
{
    const JsonReader r(object, QStringLiteral("IDTokenClaims"));
    IDTokenClaims c;
    c.iss = r.string(QStringLiteral("iss"));
    c.aud = r.string(QStringLiteral("aud"));
    c.exp = r.number(QStringLiteral("exp"));
    c.sub = r.string(QStringLiteral("sub"));
    c.email = r.optString(QStringLiteral("email"));
    c.name = r.optString(QStringLiteral("name"));
    c.picture = r.optString(QStringLiteral("picture"));
    return c;
}

QJsonObject IDTokenClaims::toJson() const
{
    QJsonObject o{{"iss", iss}, {"aud", aud}, {"exp", Json::finite(exp, QStringLiteral("exp"))}, {"sub", sub}};
    if (email)
        o.insert(QStringLiteral("email"), *email);
    if (name)
        o.insert(QStringLiteral("name"), *name);
    if (picture)
        o.insert(QStringLiteral("picture"), *picture);
    return o;
}

QString IDTokenVerifierError::errorDescription() const
{
    switch (m_code) {
    case InvalidFormat: return QStringLiteral("Invalid JWT format");
    case InvalidPayload: return QStringLiteral("Invalid base64url payload");
    case InvalidIssuer: return QStringLiteral("Invalid issuer");
    case InvalidAudience: return QStringLiteral("Invalid audience");
    case Expired: return QStringLiteral("Token expired");
    case UnsupportedHeader: return QStringLiteral("Invalid or unsupported token header");
    case UnknownKey: return QStringLiteral("Unknown signing key");
    case InvalidSignature: return QStringLiteral("Invalid token signature");
    case KeySetUnavailable: return QStringLiteral("Signing keys are not available");
    }
    return QStringLiteral("Invalid JWT format");
}

// A settings value under IDTokenVerifier/acceptedIssuers replaces the defaults outright. With no
// settings object, only the defaults apply.
IDTokenVerifier::IDTokenVerifier(HttpTransport transport, QUrl keySet, QSettings *settings, Clock clock, QObject *parent)
    : QObject(parent), m_keySet(std::move(keySet)), m_transport(std::move(transport)), m_clock(std::move(clock))
{
    const QStringList defaults{QStringLiteral("https://accounts.google.com"), QStringLiteral("accounts.google.com")};
    m_issuers = settings ? settings->value(QStringLiteral("IDTokenVerifier/acceptedIssuers"), defaults).toStringList() : defaults;
}

IDTokenVerifier::~IDTokenVerifier() = default;


// A failed request, an unreadable body or a missing crypto library throws KeySetUnavailable before
// m_keys is touched. Keys that cannot be built are skipped silently, so a successful answer with
// no usable keys leaves the map empty.
QCoro::Task<void> IDTokenVerifier::refreshKeys()
{
    // The verifier may be destroyed while the request is in flight. After the await, only this
    // guard is read before any member.
    QPointer<IDTokenVerifier> self(this);
    HttpRequest request;
    request.url = m_keySet;
    request.timeout = m_transport.requestTimeout();
    request.setHeader("Accept", "application/json");
    const HttpResponse response = co_await m_transport.send(request);
    if (!self || !response.isSuccess())
        throw IDTokenVerifierError(IDTokenVerifierError::KeySetUnavailable);
    QJsonArray keys;
    try {
        keys = JsonReader(Json::parseObject(response.body)).array(QStringLiteral("keys"));
    } catch (const JsonDecodeError &) {
        throw IDTokenVerifierError(IDTokenVerifierError::KeySetUnavailable);
    }
    const CryptoLibrary *crypto = CryptoLibrary::get();
    if (!crypto)
        throw IDTokenVerifierError(IDTokenVerifierError::KeySetUnavailable);
    QHash<QString, std::shared_ptr<PublicKey>> fresh;
    for (const QJsonValue &value : keys) {
        const QJsonObject jwk = value.toObject();
        // Only RSA keys are taken, and a key that declares an algorithm must declare RS256. A key
        // with no "alg" field is still accepted.
        if (jwk.value(QStringLiteral("kty")).toString() != QLatin1String("RSA"))
            continue;
        if (jwk.contains(QStringLiteral("alg")) && jwk.value(QStringLiteral("alg")).toString() != QLatin1String("RS256"))
            continue;
        const auto n = decodeSegment(jwk.value(QStringLiteral("n")).toString());
        const auto e = decodeSegment(jwk.value(QStringLiteral("e")).toString());
        const QString kid = jwk.value(QStringLiteral("kid")).toString();
        if (!n || !e || n->isEmpty() || e->isEmpty() || kid.isEmpty())
            continue;
        // The decoded bytes of n and e are read as unsigned big-endian magnitudes.
        Bn bnN(crypto->bnFromBytes(reinterpret_cast<const unsigned char *>(n->constData()), int(n->size()), nullptr),
               BnDeleter{crypto});
        Bn bnE(crypto->bnFromBytes(reinterpret_cast<const unsigned char *>(e->constData()), int(e->size()), nullptr),
               BnDeleter{crypto});
        OSSL_PARAM_BLD *builder = crypto->paramBuilderNew();
        OSSL_PARAM *params = nullptr;
        EVP_PKEY_CTX *ctx = nullptr;
        EVP_PKEY *pkey = nullptr;
        // The chain short-circuits at the first failing step and leaves pkey null. The three frees
        // below then run for whatever was made, and receive null for anything that was not.
        if (builder && bnN && bnE && crypto->paramBuilderPushBn(builder, OSSL_PKEY_PARAM_RSA_N, bnN.get())
            && crypto->paramBuilderPushBn(builder, OSSL_PKEY_PARAM_RSA_E, bnE.get())
            && (params = crypto->paramBuilderToParam(builder))
            && (ctx = crypto->keyContextNewFromName(nullptr, "RSA", nullptr))
            && crypto->keyFromDataInit(ctx) > 0) {
            // The return code is not read; whether pkey was set decides if the key is kept.
            crypto->keyFromData(ctx, &pkey, EVP_PKEY_PUBLIC_KEY, params);
        }
        crypto->keyContextFree(ctx);
        crypto->paramFree(params);
        crypto->paramBuilderFree(builder);
        if (pkey) {
            auto key = std::make_shared<PublicKey>();
            key->key = pkey;
            // If two keys share a kid, the later one replaces the earlier one in the map.
            fresh.insert(kid, key);
        }
    }
    // The whole map is swapped, so keys that have rotated out of the set stop verifying.
    m_keys = fresh;
}

bool IDTokenVerifier::verifySignature(const QString &keyId, const QByteArray &signingInput, const QByteArray &signature) const
{
    // A missing key or an empty signature fails here, before any library call.
    const auto key = m_keys.value(keyId);
    if (!key || signature.isEmpty())
        return false;
    const CryptoLibrary *crypto = CryptoLibrary::get(); // loaded: there is a key
    EVP_MD_CTX *ctx = crypto->digestContextNew();
    // Only a result of exactly 1 counts as verified; a mismatch or an error gives any other value.
    bool ok = ctx && crypto->digestVerifyInit(ctx, nullptr, crypto->sha256(), nullptr, key->key) == 1
           && crypto->digestVerify(ctx, reinterpret_cast<const unsigned char *>(signature.constData()),
                                   size_t(signature.size()), reinterpret_cast<const unsigned char *>(signingInput.constData()),
                                   size_t(signingInput.size())) == 1;
    crypto->digestContextFree(ctx);
    return ok;
}

QCoro::Task<IDTokenClaims> IDTokenVerifier::parseAndValidate(const QString &idToken, const QString &expectedClientId)
{
    QPointer<IDTokenVerifier> self(this);
    const QString clientId = expectedClientId;
    // Empty segments are dropped. For example, "h.p." yields two pieces, passes the first checks
    // and then fails as InvalidSignature because there are not three pieces.
    const QStringList pieces = idToken.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        throw IDTokenVerifierError(IDTokenVerifierError::InvalidFormat);
    // The payload is decoded first, so a malformed payload reports InvalidPayload even when the
    // header is also bad.
    const auto payload = decodeSegment(pieces[1]);
    if (!payload)
        throw IDTokenVerifierError(IDTokenVerifierError::InvalidPayload);

    // The signature comes before any claim is believed; the algorithm is pinned, so a header
    // that names another one ("none", a shared-secret scheme) never reaches a key.
    const auto header = decodeSegment(pieces[0]);
    QJsonObject headerObject;
    // An undecodable or unparsable header leaves headerObject empty. The alg check below then
    // throws UnsupportedHeader.
    try {
        if (header)
            headerObject = Json::parseObject(*header);
    } catch (const JsonDecodeError &) {
    }
    const QString keyId = headerObject.value(QStringLiteral("kid")).toString();
    if (headerObject.value(QStringLiteral("alg")).toString() != QLatin1String("RS256") || keyId.isEmpty())
        throw IDTokenVerifierError(IDTokenVerifierError::UnsupportedHeader);
    if (pieces.size() != 3)
        throw IDTokenVerifierError(IDTokenVerifierError::InvalidSignature);
    const auto signature = decodeSegment(pieces[2]);
    if (!signature)
        throw IDTokenVerifierError(IDTokenVerifierError::InvalidSignature);
    // The key set is fetched again only for an unknown id. A failed fetch propagates
    // KeySetUnavailable from refreshKeys.
    if (!m_keys.contains(keyId)) {
        co_await refreshKeys(); // keys rotate: an unknown id asks for the current set once
        if (!self)
            throw IDTokenVerifierError(IDTokenVerifierError::KeySetUnavailable);
        if (!m_keys.contains(keyId))
            throw IDTokenVerifierError(IDTokenVerifierError::UnknownKey);
    }
    // The signature covers the encoded text of the first two segments, not their decoded bytes.
    const QByteArray signingInput = pieces[0].toLatin1() + '.' + pieces[1].toLatin1();
    if (!verifySignature(keyId, signingInput, *signature))
        throw IDTokenVerifierError(IDTokenVerifierError::InvalidSignature);

    const IDTokenClaims claims = IDTokenClaims::fromJson(Json::parseObject(*payload));
    if (!m_issuers.contains(claims.iss))
        throw IDTokenVerifierError(IDTokenVerifierError::InvalidIssuer);
    if (claims.aud != clientId)
        throw IDTokenVerifierError(IDTokenVerifierError::InvalidAudience);
    // exp is in seconds, so the clock's milliseconds are scaled to match. With exp = 1000, a time
    // of 999.5 passes and 1000.0 is Expired. The negated form also rejects an exp that is NaN.
    const double now = double(m_clock().toMSecsSinceEpoch()) / 1000.0;
    if (!(now < claims.exp))
        throw IDTokenVerifierError(IDTokenVerifierError::Expired);
    co_return claims;
}

} // namespace vantrel
