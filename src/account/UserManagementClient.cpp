/*
 * Sends the signed-in user's account deletion to the backend as an authorized DELETE on
 * /v2/user/account and decodes the answer into a record. Both public entry points first run
 * announce(), which logs and checks that the session manager has a current user. The callback form
 * hands the coroutine from perform() to launch() and turns its value or exception into a Result;
 * the coroutine form rethrows instead. perform() fetches the ID token and sends the request. It
 * turns a non-HTTP answer, a status other than 200, undecodable JSON or a stated refusal into
 * thrown errors, and logs every failure before rethrowing it.
 */
#include "account/UserManagementClient.h"

#include "account/FirebaseAuthManager.h"
#include "core/AppError.h"
#include "core/AuthorizedRequest.h"
#include "core/Console.h"
#include "core/HttpTransport.h"
#include "core/Json.h"
#include "core/Launch.h"
#include "core/Log.h"
#include "core/SuccessEnvelope.h"
#include "core/TransportFailure.h"
#include "core/UserFacingText.h"

#include <QPointer>

#include <memory>

namespace vantrel {


// The success flag comes from the envelope before anything else is read, so a refusal leaves
// updatedDocuments at 0 and every pseudonymized field empty.
UserManagementClient::PseudonymizeAccountResponse UserManagementClient::PseudonymizeAccountResponse::fromJson(const QJsonObject &object)
{
    const QString record = QStringLiteral("PseudonymizeAccountResponse");
    const SuccessEnvelope stated = SuccessEnvelope::require(object, record);
    const JsonReader r(object, record);
    PseudonymizeAccountResponse p;
    p.success = stated.success;
    // A refusal deleted nothing, whatever came with it: only its reason is kept, when it is text.
    if (!p.success) {
        p.message = stated.reason().value_or(QString());
        return p;
    }
    p.message = r.string(QStringLiteral("message"));
    p.pseudonymizedUserId = r.string(QStringLiteral("pseudonymizedUserId"));
    p.pseudonymizedEmail = r.string(QStringLiteral("pseudonymizedEmail"));
    p.pseudonymizedName = r.string(QStringLiteral("pseudonymizedName"));
    p.updatedDocuments = r.int64(QStringLiteral("updatedDocuments"));
    p.timestamp = r.string(QStringLiteral("timestamp"));
    return p;
}

QJsonObject UserManagementClient::PseudonymizeAccountResponse::toJson() const
{
    // Writes all seven fields, including the defaults a refusal leaves, so a decoded refusal
    // serializes with empty strings and 0.
    return {{"success", success}, {"message", message}, {"pseudonymizedUserId", pseudonymizedUserId},
            {"pseudonymizedEmail", pseudonymizedEmail}, {"pseudonymizedName", pseudonymizedName},
            {"updatedDocuments", updatedDocuments}, {"timestamp", timestamp}};
}

// Same rule as the pseudonymize record: a refusal yields {false, reason or empty, 0, empty}, in
// the struct's field order, and nothing else is read.
UserManagementClient::DeleteAccountResponse UserManagementClient::DeleteAccountResponse::fromJson(const QJsonObject &object)
{
    const QString record = QStringLiteral("DeleteAccountResponse");
    const SuccessEnvelope stated = SuccessEnvelope::require(object, record);
    if (!stated.success)
        return {false, stated.reason().value_or(QString()), 0, QString()};
    const JsonReader r(object, record);
    return {true, r.string(QStringLiteral("message")), r.int64(QStringLiteral("deletedDocuments")), r.string(QStringLiteral("timestamp"))};
}

QJsonObject UserManagementClient::DeleteAccountResponse::toJson() const
{
    return {{"success", success}, {"message", message}, {"deletedDocuments", deletedDocuments}, {"timestamp", timestamp}};
}

UserManagementClient::UserManagementClient(HttpTransport transport, QUrl baseUrl, FirebaseAuthManager *session, QObject *parent)
    : QObject(parent), m_transport(std::move(transport)), m_baseUrl(std::move(baseUrl)), m_session(session)
{
}

namespace {
AppError noUserError()
{
    return AppError::authenticationFailed(QStringLiteral("Authentication required. Please sign in to pseudonymize your account."));
}
} // namespace

bool UserManagementClient::announce()
{
    Console::line(QStringLiteral("UserManagementClient: Pseudonymizing user account..."));
    Console::line(QStringLiteral("UserManagementClient: Checking authentication state..."));
    // m_session is a QPointer, so a destroyed session manager reads as null and counts as nobody
    // signed in.
    const auto user = m_session ? m_session->currentUser() : std::nullopt;
    if (!user) {
        Console::line(QStringLiteral("UserManagementClient: No Firebase user - returning authentication error"));
        return false;
    }
    Console::line(QStringLiteral("UserManagementClient: Firebase user found: ") + Log::priv(user->email));
    return true;
}

void UserManagementClient::pseudonymizeUserAccount(Completion completion)
{
    if (!announce()) {
        // The completion runs here, synchronously, and no coroutine is started.
        completion(std::make_exception_ptr(noUserError()));
        return;
    }
    // The task and completion are passed as parameters, not captured, so they live in the
    // coroutine frame; captures would die with the temporary lambda while the coroutine is
    // suspended.
    launch([](QCoro::Task<PseudonymizeAccountResponse> task, Completion done) -> QCoro::Task<void> {
        std::optional<Result> result;
        try {
            result = Result(co_await task);
        } catch (...) {
            result = Result(std::current_exception());
        }
        // Exactly one call, carrying either the decoded record or the caught exception.
        done(*result);
    }(perform(), std::move(completion)), this);
}

QCoro::Task<UserManagementClient::PseudonymizeAccountResponse> UserManagementClient::pseudonymizeUserAccount()
{
    if (!announce())
        throw noUserError();
    co_return co_await perform();
}

QCoro::Task<UserManagementClient::PseudonymizeAccountResponse> UserManagementClient::perform()
{
    // The client may be destroyed while the token is awaited; then the call fails as Cancelled
    // instead of touching members.
    QPointer<UserManagementClient> self(this);
    const AuthorizedRequest requests(m_baseUrl, m_transport);
    try {
        const QString token = co_await FirebaseAuthManager::idTokenOf(m_session);
        if (!self)
            throw TransportFailure(TransportError::Cancelled);
        Console::line(QStringLiteral("UserManagementClient: Got ID token, making pseudonymization request..."));
        const QString endpoint = QStringLiteral("/v2/user/account");
        // make() gives nothing when the URL cannot be formed, and urlProblem() supplies the error
        // for that endpoint.
        std::optional<HttpRequest> request = requests.make("DELETE", endpoint, token);
        if (!request)
            throw TransportFailure(requests.urlProblem(endpoint));
        request->setHeader("Accept", "application/json");
        const HttpResponse response = co_await requests.transport().send(*request);
        // No HTTP status means the transport failed; its own error is thrown, and status is only
        // dereferenced after this check.
        if (!response.isHttp())
            throw TransportFailure(response.error);
        // Only 200 counts. A 401 is reported like any other code, for example as "Server error:
        // 401", with no session recovery.
        if (*response.status != 200) {
            Console::line(QStringLiteral("UserManagementClient: Pseudonymization failed with status: %1").arg(*response.status));
            throw AppError::network(QStringLiteral("Server error: %1").arg(*response.status));
        }
        PseudonymizeAccountResponse record;
        try {
            record = PseudonymizeAccountResponse::fromJson(Json::parseObject(response.body));
        } catch (const JsonDecodeError &e) {
            Console::line(QStringLiteral("UserManagementClient: JSON decoding failed: ") + e.message());
            throw AppError::network(QStringLiteral("Invalid response format from server"));
        }
        // When backendText finds nothing usable in the message, the fixed retry text is shown
        // instead.
        if (!record.success) {
            // A refusal must not read as a deletion: the caller would sign out and drop the
            // local session of an account that still exists.
            throw AppError::backendError(
                UserFacingText::backendText(record.message).value_or(QStringLiteral("Account deletion failed. Please try again.")));
        }
        Console::line(QStringLiteral("UserManagementClient: Account pseudonymization successful: ") + record.message);
        Console::line(QStringLiteral("UserManagementClient: Updated %1 documents").arg(record.updatedDocuments));
        co_return record;
    } catch (...) {
        // Every failure, including the ones thrown above, is logged once here and rethrown as the
        // same exception.
        Console::line(QStringLiteral("UserManagementClient: Pseudonymization failed: ") + errorText(std::current_exception()));
        throw;
    }
}

} // namespace vantrel
