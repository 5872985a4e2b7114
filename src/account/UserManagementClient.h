#pragma once

#include "core/HttpTransport.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <variant>

namespace vantrel {

class FirebaseAuthManager;

// Asks the backend to delete (pseudonymize) the signed-in user's account. It changes nothing
// locally: signing out after a deletion is the caller's work.
class UserManagementClient : public QObject
{
    Q_OBJECT
public:
    struct PseudonymizeAccountResponse {
        bool success = false;
        QString message;
        QString pseudonymizedUserId;
        QString pseudonymizedEmail;
        QString pseudonymizedName;
        qint64 updatedDocuments = 0;
        QString timestamp;
        static PseudonymizeAccountResponse fromJson(const QJsonObject &object);
        QJsonObject toJson() const;
    };

    struct DeleteAccountResponse {
        bool success = false;
        QString message;
        qint64 deletedDocuments = 0;
        QString timestamp;
        static DeleteAccountResponse fromJson(const QJsonObject &object);
        QJsonObject toJson() const;
    };

    using Result = std::variant<PseudonymizeAccountResponse, std::exception_ptr>;
    using Completion = std::function<void(const Result &)>;

    UserManagementClient(HttpTransport transport, QUrl baseUrl, FirebaseAuthManager *session, QObject *parent = nullptr);

    // The completion runs exactly once: at once when nobody is signed in, otherwise later on
    // the main thread.
    void pseudonymizeUserAccount(Completion completion);
    // Returns only after the backend confirmed the deletion; throws in every other case.
    QCoro::Task<PseudonymizeAccountResponse> pseudonymizeUserAccount();

private:
    // Console lines and the signed-in check; false when nobody is signed in.
    bool announce();
    // The request itself; throws the delivered error.
    QCoro::Task<PseudonymizeAccountResponse> perform();
    const HttpTransport m_transport;
    QUrl m_baseUrl;
    QPointer<FirebaseAuthManager> m_session;
};

} // namespace vantrel
