#pragma once

#include "core/Error.h"
#include "core/HttpTransport.h"
#include "shortcuts/ShortcutRequests.h"
#include "shortcuts/ShortcutResponses.h"
#include "shortcuts/ShortcutV2.h"
#include "shortcuts/ShortcutsV2Error.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <variant>

namespace vantrel {

class APIClient;
class FirebaseAuthManager;

// How a seeding of the default shortcuts ended. Whichever way, the defaults may exist now: a
// refusal or a failure may come after the backend wrote them (a lost answer, a gateway that gave
// up), and a seeding that created none may find those another device's seeding wrote.
struct SeedingEnd {
    enum class Outcome { Seeded, Refused, Failed };
    Outcome outcome = Outcome::Failed;
    qint64 created = 0; // Seeded: how many of the defaults it created (0 when the account had them all)
    bool operator==(const SeedingEnd &) const = default;
};

// Client of the backend's shortcut endpoints under "/v2/shortcuts". Every operation is one
// request with the user's bearer token; a 401 starts one bounded token recovery and at most
// one re-send. It keeps no state between calls and decides nothing for the user: callers
// turn its failures into their texts.
class ShortcutsClientV2 : public QObject
{
    Q_OBJECT
public:
    using ShortcutV2 = vantrel::ShortcutV2;
    using CreateShortcutRequest = vantrel::CreateShortcutRequest;
    using UpdateShortcutRequest = vantrel::UpdateShortcutRequest;
    using MigrationShortcut = vantrel::MigrationShortcut;
    using MigrationRequest = vantrel::MigrationRequest;
    using MigrationResult = vantrel::MigrationResult;
    using MigrationStatus = BackendMigrationStatus;

    // What a completion receives: the value or the failure, exactly one of them.
    template<typename T>
    class Outcome
    {
    public:
        static Outcome success(T value) { return Outcome(std::move(value), nullptr); }
        static Outcome failure(std::exception_ptr error) { return Outcome(std::nullopt, std::move(error)); }
        bool succeeded() const { return m_value.has_value(); }
        const T &value() const { return *m_value; }
        std::exception_ptr error() const { return m_error; }
        // The value, or the failure thrown again unchanged.
        T get() const
        {
            if (!m_value)
                std::rethrow_exception(m_error);
            return *m_value;
        }

    private:
        Outcome(std::optional<T> value, std::exception_ptr error) : m_value(std::move(value)), m_error(std::move(error)) {}
        std::optional<T> m_value;
        std::exception_ptr m_error;
    };
    struct Done {};
    template<typename T>
    using Completion = std::function<void(const Outcome<T> &)>;

    // A request that got no HTTP answer (no connection, time-out, dropped connection).
    class TransportFailure : public Error
    {
    public:
        explicit TransportFailure(TransportError error) : m_error(error) {}
        TransportError error() const { return m_error; }
        QString errorDescription() const override { return Transport::description(m_error); }

    private:
        TransportError m_error;
    };

    // Talks to the backend at backendBaseUrl. A request refused for a missing token is tried
    // again after tokenRetryPause.
    ShortcutsClientV2(HttpTransport transport, QUrl backendBaseUrl, milliseconds tokenRetryPause, FirebaseAuthManager *auth,
                      APIClient *api);

    // From now on seeds the default shortcuts each time a user signs in or up with the session
    // manager; once.
    void start();

    QUrl baseURL() const { return m_baseURL; }

    // Also the list decoding's (ShortcutResponses) console prefix: it runs inside the client's reads.
    static const QString consolePrefix;

    // Awaitable forms: the value, or the failure thrown as it happened (ShortcutsV2Error, the
    // session manager's error, TransportFailure or JsonDecodeError).
    QCoro::Task<ShortcutV2> createShortcut(CreateShortcutRequest request);
    QCoro::Task<ShortcutV2> updateShortcut(QString id, UpdateShortcutRequest request);
    QCoro::Task<Done> deleteShortcut(QString id);
    QCoro::Task<QList<ShortcutV2>> getUserShortcuts();
    QCoro::Task<ShortcutV2> getShortcut(QString id);
    QCoro::Task<MigrationResult> migrateLocalShortcuts(MigrationRequest request);
    QCoro::Task<MigrationStatus> checkMigrationStatus();
    QCoro::Task<SeedingResult> seedDefaultShortcuts();
    // The seeding that follows a sign-in: over the generic client, logged on the account
    // channel; never fails (failures are logged), does nothing while nobody is signed in.
    // Reports how it ended by defaultShortcutsSeedingEnded().
    QCoro::Task<void> seedDefaultShortcutsIfNeeded();

    // Completion forms: the completion is called exactly once, later on the main thread, or
    // before the call returns when the request body cannot be encoded.
    void createShortcut(const CreateShortcutRequest &request, Completion<ShortcutV2> completion);
    void updateShortcut(const QString &id, const UpdateShortcutRequest &request, Completion<ShortcutV2> completion);
    void deleteShortcut(const QString &id, Completion<Done> completion);
    void getUserShortcuts(Completion<QList<ShortcutV2>> completion);
    void getShortcut(const QString &id, Completion<ShortcutV2> completion);
    void migrateLocalShortcuts(const MigrationRequest &request, Completion<MigrationResult> completion);
    void checkMigrationStatus(Completion<MigrationStatus> completion);
    void seedDefaultShortcuts(Completion<SeedingResult> completion);

Q_SIGNALS:
    // A seeding (the one that follows a sign-in, or one asked for) ended, whatever it answered:
    // once for each seeding that was sent.
    void defaultShortcutsSeedingEnded(vantrel::SeedingEnd end);

private:
    template<typename Response>
    QCoro::Task<Response> makeAuthenticatedRequest(QString endpoint, QByteArray method, std::optional<QByteArray> body);
    // Reads the token again, at most twice with one pause between; returns when the request may
    // be sent once more, throws otherwise.
    QCoro::Task<void> retryRequestWithTokenRefresh();
    // The user signed in now; none when nobody is.
    std::optional<QString> signedInUserId() const;

    const HttpTransport m_transport;
    QUrl m_baseURL;
    const milliseconds m_tokenRetryPause;
    bool m_started = false;
    QPointer<FirebaseAuthManager> m_auth;
    QPointer<APIClient> m_api;
};

} // namespace vantrel
