#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace vantrel {

class BillingV3Client;
class FirebaseAuthManager;

// Supplies the key for the direct generation client: fetched from the backend when first
// needed and kept in memory only, until sign-out or the end of the process. The key never
// reaches a log, a console line, a setting or a file.
class APIKeyService : public QObject
{
    Q_OBJECT
public:
    APIKeyService(BillingV3Client *billingClient, FirebaseAuthManager *session);

    // Throws the billing client's AppError unchanged.
    QCoro::Task<QString> getGeminiAPIKey();
    void clearCache();
    bool hasCachedKey() const { return m_cachedAPIKey.has_value(); }

private:
    void forgetKeyOfOtherUser();
    QString currentUserId() const;

    std::optional<QString> m_cachedAPIKey;
    QString m_keyOwner; // the user id the cached key was fetched for
    BillingV3Client *m_billingClient;
    QPointer<FirebaseAuthManager> m_session;
};

} // namespace vantrel
