#include "execution/APIKeyService.h"

#include "account/FirebaseAuthManager.h"
#include "billing/BillingV3Client.h"
#include "core/Json.h"

#include <QPointer>

namespace vantrel {

namespace {
struct APIKeyResponse {
    QString apiKey;
    static APIKeyResponse fromJson(const QJsonObject &object)
    {
        return {JsonReader(object, QStringLiteral("APIKeyResponse")).string(QStringLiteral("apiKey"))};
    }
    QJsonObject toJson() const { return {{"apiKey", apiKey}}; }
};

}

APIKeyService::APIKeyService(BillingV3Client *billingClient, FirebaseAuthManager *session)
    : m_billingClient(billingClient), m_session(session)
{
    // A secret must not outlive the session it was handed to.
    auto *auth = session;
    connect(auth, &FirebaseAuthManager::isAuthenticatedChanged, this, [this](bool signedIn) {
        if (!signedIn)
            clearCache();
    });
    connect(auth, &FirebaseAuthManager::currentUserChanged, this, [this] { forgetKeyOfOtherUser(); });
}

QString APIKeyService::currentUserId() const
{
    const auto user = m_session ? m_session->currentUser() : std::nullopt;
    return user ? user->userId : QString();
}

void APIKeyService::clearCache()
{
    m_cachedAPIKey.reset();
    m_keyOwner.clear();
}

void APIKeyService::forgetKeyOfOtherUser()
{
    if (m_cachedAPIKey && currentUserId() != m_keyOwner)
        clearCache();
}

QCoro::Task<QString> APIKeyService::getGeminiAPIKey()
{
    if (m_cachedAPIKey) {
        // A copy: co_return of a non-const lvalue moves from it, which would empty the cache.
        const QString key = *m_cachedAPIKey;
        co_return key;
    }
    QPointer<APIKeyService> self(this);
    const QString owner = currentUserId();
    const QString endpoint = QStringLiteral("/v2/api-key/gemini");
    BillingV3Client *billing = m_billingClient;
    const APIKeyResponse response = co_await billing->makeAuthenticatedGetRequest<APIKeyResponse>(endpoint);
    // An answer that arrives after the user changed belongs to nobody now.
    if (self && currentUserId() == owner) {
        self->m_cachedAPIKey = response.apiKey;
        self->m_keyOwner = owner;
    }
    co_return response.apiKey;
}

} // namespace vantrel
