#pragma once

#include "shortcuts/FailureOnShow.h"
#include "shortcuts/LocalShortcutCopy.h"
#include "shortcuts/Shortcut.h"
#include "shortcuts/ShortcutV2.h"
#include "shortcuts/ShortcutsClientV2.h"
#include "shortcuts/UnsyncedChanges.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class QSettings;

namespace vantrel {

class ActionCounters;
class AuthContext;
class LocalShortcutMigration;
class PendingShortcutAdditions;

// The signed-in user's shortcuts for the whole application. The backend is the authority:
// the store loads the list, sends every addition, change and deletion, applies the answers,
// follows the authentication state and reloads periodically. After each sign-in and each
// successful load it raises the action counters (ActionCounters) to the backend's figure. It
// settles the additions the backend never confirmed (PendingShortcutAdditions), keeps a copy of
// the list in the settings (LocalShortcutCopy), and publishes the state of the migration of
// shortcuts kept only locally (LocalShortcutMigration does the work). Which changes the backend
// does not hold, and so what keeps the list from showing as synced, UnsyncedChanges says.
//
// Every published value notifies on every assignment, also of an equal value, except the list:
// it is published only when it really differs, so the re-registration that each published
// change sets off ends once the backend's list is the one shown. changed() is emitted with each.
class CloudShortcutStoreV2 : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
public:
    // The store's own view of the legacy migration.
    struct MigrationStatus {
        enum class Kind { NotStarted, Checking, Needed, InProgress, Completed, Failed };
        Kind kind = Kind::NotStarted;
        QString message; // Failed only

        static MigrationStatus failed(const QString &message) { return {Kind::Failed, message}; }
        bool operator==(const MigrationStatus &) const = default;
    };
    struct MigrationProgress {
        qint64 total = 0;
        qint64 completed = 0;
        qint64 conflicts = 0;
        qint64 errors = 0;
        double percentage() const;
        bool operator==(const MigrationProgress &) const = default;
    };

    // Texts users see; the main window offers re-authentication when a text mentions
    // "Authentication" or "sign in".
    static const QString signedOutText;
    static const QString refreshSignedOutText;
    static const QString sessionExpiredText;

    using Clock = std::function<QDateTime()>;
    struct Collaborators {
        ShortcutsClientV2 *client = nullptr;
        AuthContext *auth = nullptr;
        ActionCounters *counters = nullptr;
    };
    struct Timing {
        std::chrono::milliseconds sync;       // between two periodic reloads
        std::chrono::milliseconds signalWait; // the longest a reload waits for the list operations under way
    };

    // Starts nothing: the store follows the authentication state from start() on.
    CloudShortcutStoreV2(Collaborators collaborators, QSettings *settings, Timing timing, Clock clock);
    ~CloudShortcutStoreV2() override;

    // Loads the list for the current authentication state, then follows it and syncs every
    // interval.
    void start();

    QList<Shortcut> shortcuts() const { return m_shortcuts; }
    void setShortcuts(const QList<Shortcut> &shortcuts);
    bool isLoading() const { return m_isLoading; }
    std::optional<QDateTime> lastSyncTime() const { return m_lastSyncTime; }
    // The text of the failure on show (FailureOnShow says what may take it away).
    std::optional<QString> syncError() const;
    MigrationStatus migrationStatus() const { return m_migrationStatus; }
    std::optional<MigrationProgress> migrationProgress() const { return m_migrationProgress; }
    ShortcutsClientV2 *shortcutsClient() const { return m_client; }

    void setDeletingAccount(bool deleting);

    // Each returns at once; the backend call and the changes follow on the event loop. One request
    // per shortcut at a time: a change made while one is under way goes once that one is answered,
    // only the latest if several were made meanwhile.
    void addShortcut(const Shortcut &shortcut);
    void updateShortcut(const Shortcut &shortcut);
    void removeShortcut(const Shortcut &shortcut);
    // Positions in shortcuts(); positions outside the list are skipped.
    void deleteAt(const QList<int> &positions);

    // Why a reload runs (ListReload): what it shows, whether it tells its failure, and which
    // failure on show it may take away.
    using Reload = ListReload;

    // Never fails: failures end up in syncError(). Completes once a list or a failure text has
    // been applied (and, after a successful load, the counters). A refresh waits for the
    // additions, changes and deletions under way, and reads again when one started during its
    // read: an older list would bring a deleted shortcut (and its hot key) back.
    QCoro::Task<void> refreshShortcuts(Reload reload = Reload::Shown);
    // What the user's Retry and the sync mark ask for: every refused edit and deletion still
    // waiting is sent again, then the list is read; with none, the list is read (an addition
    // waiting for the backend is sent by the read, once it has matched it against the backend's
    // list). A change whose request is under way is not sent again: a press meanwhile sends
    // nothing more, and when every refused change is under way it reads nothing either.
    // Bound: one request per refused change for each press, whatever the backend answers; a
    // refusal again is told again and waits for the next press.
    QCoro::Task<void> retry();
    // Uploads the shortcuts an older version kept locally; never fails.
    QCoro::Task<void> startMigration();
    // A sign-in's seeding of the default shortcuts ended. The list the sign-in loads beside the
    // seeding may have been read before the defaults existed, and no answer of the seeding tells
    // that they do not exist now (SeedingEnd): the list is reloaded once (quietly), so the
    // defaults and their hot keys come now, not at the next sync.
    // Bound: one reload per seeding; nothing that reacts to the reload seeds again.
    void reloadAfterSeeding(const SeedingEnd &end);

Q_SIGNALS:
    void changed();
    void shortcutsChanged();
    void isLoadingChanged(bool value);
    void lastSyncTimeChanged();
    void syncErrorChanged();
    void migrationStatusChanged();
    void migrationProgressChanged();
    // No addition, change or deletion is under way any more.
    void listOperationsSettled();
    // No session could be had for a sync: the user must sign in again.
    void signInRequired();
    // A failure came on show in answer to the user's own request: an addition, change or
    // deletion (a Retry's resend too), or a reload asked for with a press (Reload::Asked,
    // Reload::AfterChange). Once for each such failure, as it comes, with the text syncError() now
    // holds. The failures of the reloads that run by themselves, or that the user did not ask for
    // with a press, are only shown.
    void userRequestFailed(const QString &text);

private:
    void onAuthenticationAssigned(bool value);
    QCoro::Task<void> signedInJob();
    QCoro::Task<void> handleAuthentication();
    QCoro::Task<void> checkMigrationStatus();
    QCoro::Task<void> refreshActionsToday();
    void startPeriodicSync();
    enum class ReadEnd {
        Applied,    // a list from the backend is on show
        NotApplied, // a failure, a session that ended, an answer overtaken
        // Overtaken after it created waiting additions: the list on show lacks them.
        CreatedUnshown,
    };
    // operationsMark: the list operations started before the read; the answer of a read that
    // one overtook is not applied. failuresAtPress: the number of the last failure on show when
    // the reload was asked for.
    QCoro::Task<ReadEnd> performRefresh(Reload reload, std::optional<quint64> operationsMark, quint64 failuresAtPress);
    // Counts the job among the list operations a read waits for, for as long as its session lasts,
    // and as the request under way for the shortcut it changes; the change that waited for it goes
    // next.
    QCoro::Task<void> trackListOperation(QString id, QCoro::Task<void> job);
    // Sends the edit or deletion now, or once the shortcut's request under way is answered.
    void startChange(UnsyncedChanges::Change change);
    // A settling got the account's waiting addition made: its row becomes the record at once. The
    // user's latest edit of it goes to the record when the record lacks it, and so does a change
    // begun on the row as it was.
    void additionMade(const QString &email, const QString &id, const ShortcutV2 &record);
    // Whether the session an answer was asked for in (its epoch and account) is over: what it
    // brings belongs to no one on show now. A sign-out moves the epoch.
    bool sessionEnded(quint64 epoch, const std::optional<QString> &email) const;
    QCoro::Task<void> addJob(Shortcut shortcut);
    QCoro::Task<void> updateJob(Shortcut shortcut);
    QCoro::Task<void> removeJob(Shortcut shortcut);

    void setIsLoading(bool value);
    void setLastSyncTime(const QDateTime &value);
    // Publishes it; a failure that comes on show takes the next number.
    void setFailure(const std::optional<FailureOnShow> &failure);
    // The failure of the user's own addition, change or deletion: shown and told, and kept as
    // unsynced (a refused edit or deletion to be sent again).
    void showOperationFailure(const FailureOnShow &failure);
    // The shortcut's latest change reached the backend (or has nothing left to send): a refusal
    // of an earlier change of it is over.
    void changeSettled(const QString &id);
    // Refused changes of shortcuts the backend no longer holds: a deletion is done; an edit is
    // dropped, and the user told so.
    void dropChangesOfGoneShortcuts(const QList<ShortcutV2> &list, Reload reload);
    // The user starts a change: the reload that follows it answers what is on show now.
    void changeStarts();
    void setMigrationStatus(const MigrationStatus &value);
    void setMigrationProgress(const MigrationProgress &value);
    // What a reload found. A quiet reload assigns only a text that differs from the one shown.
    // Told as it comes when the reload was asked for with a press, or always.
    enum class Telling { ByPress, Always };
    void publishFailure(const std::optional<FailureOnShow> &failure, Reload reload, Telling telling = Telling::ByPress);

    QPointer<ShortcutsClientV2> m_client;
    QPointer<AuthContext> m_auth;
    QPointer<ActionCounters> m_counters;
    Timing m_timing;
    Clock m_clock;
    QList<Shortcut> m_shortcuts;
    QList<ShortcutV2> m_cloudShortcuts;
    bool m_isLoading = false;
    std::optional<QDateTime> m_lastSyncTime;
    std::optional<FailureOnShow> m_failure;
    // While a change waits, the failure on show is never taken away: it shows in its place.
    UnsyncedChanges m_unsynced;
    // Of the session's additions a settling got made: the backend's id for the id each had while
    // it waited.
    QHash<QString, QString> m_madeAs;
    quint64 m_failuresShown = 0;        // the number of the last failure that came on show
    quint64 m_failuresBeforeChange = 0; // that number when the user's latest change started
    MigrationStatus m_migrationStatus;
    std::optional<MigrationProgress> m_migrationProgress;
    QTimer *m_syncTimer = nullptr;
    bool m_isDeletingAccount = false;
    bool m_started = false;
    PendingShortcutAdditions *m_pending;   // a child
    LocalShortcutMigration *m_migration;   // a child
    LocalShortcutCopy m_localCopy;
    quint64 m_sessionEpoch = 0;    // moves on every sign-out: older answers are dropped
    int m_listOperationsInFlight = 0; // of the current session: a read waits for no other
    quint64 m_listOperationsStarted = 0;
    // Refreshes are numbered as they start. An answer older than the one shown is dropped: a
    // slower, older read (a failure, say) cannot overwrite what a newer one shows.
    quint64 m_refreshesStarted = 0;
    quint64 m_refreshShown = 0;
};

} // namespace vantrel
