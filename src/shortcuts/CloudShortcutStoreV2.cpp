#include "shortcuts/CloudShortcutStoreV2.h"

#include "account/AuthContext.h"
#include "core/Error.h"
#include "core/Launch.h"
#include "core/Log.h"
#include "core/SignalWait.h"
#include "shortcuts/ActionCounters.h"
#include "shortcuts/LocalShortcutMigration.h"
#include "shortcuts/PendingShortcutAdditions.h"
#include "shortcuts/ShortcutLoadFailure.h"
#include "shortcuts/ShortcutsClientV2.h"
#include "shortcuts/ShortcutsV2Error.h"

#include <utility>

namespace vantrel {

const QString CloudShortcutStoreV2::signedOutText
    = QStringLiteral("Authentication required. Please sign in to Google to access your shortcuts.");
const QString CloudShortcutStoreV2::refreshSignedOutText = QStringLiteral(
    "Authentication required. Please sign in to Google to access your shortcuts. Go to Settings → Profile → Re-authenticate.");
const QString CloudShortcutStoreV2::sessionExpiredText = ShortcutLoadFailure::sessionExpiredText();

namespace {

const QString keptLocallyText = QStringLiteral("Shortcut saved locally. Cloud sync failed: ");
const QString notKeptText = QStringLiteral("Shortcut could not be saved: the settings file cannot be written. Cloud sync failed: ");

void storeDebug(const QString &line)
{
    qCDebug(Log::storage()).noquote() << line;
}

void info(const QString &line)
{
    qCInfo(Log::storage()).noquote() << line;
}

void storeError(const QString &line)
{
    qCCritical(Log::storage()).noquote() << line;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString describe(const std::exception_ptr &e)
{
    return errorText(e);
}

// The backend says it has no such shortcut: what a deletion asked for holds, whoever removed it
// (another device, a deletion whose answer was lost). Only the backend's own 404 says so.
bool nothingLeftToDelete(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ShortcutsV2Error &error) {
        return error.isBackendNotFound();
    } catch (...) {
    }
    return false;
}

// The list with the shortcut in the place of the entry with its id, or at the end.
QList<Shortcut> withShortcut(QList<Shortcut> list, const QString &id, const Shortcut &shortcut)
{
    const auto it = std::find_if(list.begin(), list.end(), [&](const Shortcut &s) { return s.id == id; });
    if (it != list.end())
        *it = shortcut;
    else
        list.append(shortcut);
    return list;
}

QString renderList(const QList<ShortcutV2> &list)
{
    QStringList names;
    for (const auto &s : list)
        names.append(Log::priv(s.name));
    return QStringLiteral("success(%1 shortcuts: %2)").arg(QString::number(list.size()), names.join(QLatin1String(", ")));
}

} // namespace

double CloudShortcutStoreV2::MigrationProgress::percentage() const
{
    if (total < 1)
        return 0;
    return double(completed) / double(total) * 100.0;
}

CloudShortcutStoreV2::CloudShortcutStoreV2(Collaborators collaborators, QSettings *settings, Timing timing, Clock clock)
    : m_client(collaborators.client)
    , m_auth(collaborators.auth)
    , m_counters(collaborators.counters)
    , m_timing(timing)
    , m_clock(std::move(clock))
    , m_pending(new PendingShortcutAdditions(collaborators.client, settings, m_clock, timing.signalWait, this))
    , m_migration(new LocalShortcutMigration(collaborators.client, settings, m_clock, this))
    , m_localCopy(settings)
{
    connect(m_pending, &PendingShortcutAdditions::made, this, &CloudShortcutStoreV2::additionMade);
}

void CloudShortcutStoreV2::start()
{
    if (m_started)
        return;
    m_started = true;
    // The current authentication state first, then every assignment.
    connect(m_auth, &AuthContext::isAuthenticatedChanged, this, &CloudShortcutStoreV2::onAuthenticationAssigned);
    onAuthenticationAssigned(m_auth->isAuthenticated());
    startPeriodicSync();
}

CloudShortcutStoreV2::~CloudShortcutStoreV2()
{
    if (m_syncTimer)
        m_syncTimer->stop();
}

// Published values -----------------------------------------------------------------------

void CloudShortcutStoreV2::setShortcuts(const QList<Shortcut> &shortcuts)
{
    if (shortcuts == m_shortcuts)
        return;
    m_shortcuts = shortcuts;
    Q_EMIT changed();
    Q_EMIT shortcutsChanged();
}

void CloudShortcutStoreV2::setIsLoading(bool value)
{
    m_isLoading = value;
    Q_EMIT changed();
    Q_EMIT isLoadingChanged(value);
}

void CloudShortcutStoreV2::setLastSyncTime(const QDateTime &value)
{
    m_lastSyncTime = value;
    Q_EMIT changed();
    Q_EMIT lastSyncTimeChanged();
}

std::optional<QString> CloudShortcutStoreV2::syncError() const
{
    if (!m_failure)
        return std::nullopt;
    return m_failure->text();
}

void CloudShortcutStoreV2::setFailure(const std::optional<FailureOnShow> &failure)
{
    if (failure) {
        m_failure = failure->numbered(++m_failuresShown);
    } else if (const std::optional<FailureOnShow> standing = m_unsynced.standing()) {
        // A change the backend does not hold is not synced: it shows whenever nothing else does.
        // Already on show, it keeps its number, and so what answers it.
        if (!m_failure || m_failure->source() != standing->source() || m_failure->text() != standing->text())
            m_failure = standing->numbered(++m_failuresShown);
    } else {
        m_failure.reset();
    }
    Q_EMIT changed();
    Q_EMIT syncErrorChanged();
}

void CloudShortcutStoreV2::setMigrationStatus(const MigrationStatus &value)
{
    m_migrationStatus = value;
    Q_EMIT changed();
    Q_EMIT migrationStatusChanged();
}

void CloudShortcutStoreV2::setMigrationProgress(const MigrationProgress &value)
{
    m_migrationProgress = value;
    Q_EMIT changed();
    Q_EMIT migrationProgressChanged();
}

void CloudShortcutStoreV2::setDeletingAccount(bool deleting)
{
    m_isDeletingAccount = deleting;
    storeDebug(QStringLiteral("Deletion flag set to %1").arg(boolText(deleting)));
}

// Authentication ---------------------------------------------------------------------------

void CloudShortcutStoreV2::onAuthenticationAssigned(bool value)
{
    if (m_isDeletingAccount) {
        storeDebug(QStringLiteral("Skipping auth observer - account deletion in progress"));
        return;
    }
    // Answers to requests of the session that ends now must not be applied, and the next
    // session's reads do not wait for them.
    if (!value) {
        ++m_sessionEpoch;
        m_unsynced.clear();
        m_madeAs.clear();
        if (std::exchange(m_listOperationsInFlight, 0) > 0)
            Q_EMIT listOperationsSettled();
    }
    // The job runs once the assignment is complete and the state holds the new value.
    QTimer::singleShot(0, this, [this, value] {
        if (value) {
            launch(signedInJob(), this);
            return;
        }
        setShortcuts({});
        setFailure(FailureOnShow::ofRead(signedOutText));
        setMigrationStatus({});
    });
}

QCoro::Task<void> CloudShortcutStoreV2::signedInJob()
{
    QPointer<CloudShortcutStoreV2> self(this);
    co_await handleAuthentication();
    if (!self)
        co_return;
    co_await refreshActionsToday();
}

// One read of the counters after each sign-in and each list that arrived: nothing here retries it,
// and its client does not restore the session on a 401, so its outcome starts no sign-in or reload.
QCoro::Task<void> CloudShortcutStoreV2::refreshActionsToday()
{
    QPointer<ActionCounters> counters = m_counters;
    if (counters)
        co_await counters->refreshActionsToday();
}

QCoro::Task<void> CloudShortcutStoreV2::handleAuthentication()
{
    QPointer<CloudShortcutStoreV2> self(this);
    AuthContext *auth = m_auth;
    storeDebug(QStringLiteral("handleAuthentication called"));
    storeDebug(QStringLiteral("AuthContext.isAuthenticated: %1").arg(boolText(auth->isAuthenticated())));
    storeDebug(QStringLiteral("AuthContext.currentUserEmail: %1").arg(Log::priv(auth->currentUserEmail().value_or(QStringLiteral("nil")))));
    co_await checkMigrationStatus();
    if (!self)
        co_return;
    co_await refreshShortcuts();
}

void CloudShortcutStoreV2::reloadAfterSeeding(const SeedingEnd &end)
{
    // Bound: one reload for each seeding, whatever the backend answers to it or to the reload.
    // A seeding follows only the user's own sign-in or sign-up, or a caller that asks for one.
    // What reacts to this reload's outcome (a 401 hands the session to the supervisor, which
    // recovers once per token; a recovery that adopts reloads the list once) signs nobody in,
    // so it seeds nothing and never comes back here.
    if (!m_started || !m_auth || !m_auth->isAuthenticated())
        return;
    switch (end.outcome) {
    case SeedingEnd::Outcome::Seeded:
        info(QStringLiteral("Default shortcuts seeded, %1 created: reloading").arg(end.created));
        break;
    case SeedingEnd::Outcome::Refused:
        info(QStringLiteral("Default shortcuts seeding refused: reloading, it may have written some"));
        break;
    case SeedingEnd::Outcome::Failed:
        info(QStringLiteral("Default shortcuts seeding failed: reloading, it may have written some"));
        break;
    }
    // One refresh: a read, read again only when a change to the list overtook it (3 reads at most).
    launch(refreshShortcuts(Reload::Quiet), this);
}

void CloudShortcutStoreV2::startPeriodicSync()
{
    m_syncTimer = new QTimer(this);
    m_syncTimer->setInterval(m_timing.sync);
    connect(m_syncTimer, &QTimer::timeout, this, [this] { launch(refreshShortcuts(Reload::Quiet), this); });
    m_syncTimer->start();
}

// Loading ----------------------------------------------------------------------------------

QCoro::Task<void> CloudShortcutStoreV2::refreshShortcuts(Reload reload)
{
    QPointer<CloudShortcutStoreV2> self(this);
    const auto patience = m_timing.signalWait;
    const quint64 epoch = m_sessionEpoch;
    // A failure that comes on show while this reload waits for the operations under way, or that
    // the change it follows brought at once, is not one this reload was asked to answer.
    const quint64 failuresAtPress = reload == Reload::AfterChange ? m_failuresBeforeChange : m_failuresShown;
    // An operation that keeps overtaking the read gives up after a few reads: the next
    // refresh (there is one every sync interval) catches up. So does a read whose sending of the
    // waiting additions was overtaken by another read: it reads once more, to show what it made.
    for (int read = 0; read < 3; ++read) {
        while (self && self->m_listOperationsInFlight > 0)
            co_await waitForSignal(self.data(), &CloudShortcutStoreV2::listOperationsSettled, patience);
        // A refresh asked for by a session that has ended since reads nothing for the next.
        if (!self || m_sessionEpoch != epoch)
            co_return;
        const quint64 mark = m_listOperationsStarted;
        const ReadEnd end = co_await performRefresh(reload, mark, failuresAtPress);
        if (!self || end == ReadEnd::Applied)
            co_return;
        if (end == ReadEnd::NotApplied && m_listOperationsStarted == mark)
            co_return;
    }
}

QCoro::Task<void> CloudShortcutStoreV2::trackListOperation(QString id, QCoro::Task<void> job)
{
    QPointer<CloudShortcutStoreV2> self(this);
    const quint64 epoch = m_sessionEpoch;
    ++m_listOperationsInFlight;
    ++m_listOperationsStarted;
    m_unsynced.begin(id);
    std::exception_ptr failure;
    try {
        co_await job;
    } catch (...) {
        failure = std::current_exception();
    }
    // The change that waited for this request goes now, counted before this one stops counting:
    // a read waiting for the operations under way waits for it too. (A sign-out drops what waits,
    // so what waits now is the current session's.)
    if (self) {
        if (const std::optional<UnsyncedChanges::Change> next = self->m_unsynced.end(id))
            self->startChange(*next);
    }
    // A sign-out in between has let it go already.
    if (self && self->m_sessionEpoch == epoch && --self->m_listOperationsInFlight == 0)
        Q_EMIT self->listOperationsSettled();
    if (failure)
        std::rethrow_exception(failure);
}

bool CloudShortcutStoreV2::sessionEnded(quint64 epoch, const std::optional<QString> &email) const
{
    return !m_auth || m_sessionEpoch != epoch || m_auth->currentUserEmail() != email;
}

QCoro::Task<CloudShortcutStoreV2::ReadEnd> CloudShortcutStoreV2::performRefresh(Reload reload, std::optional<quint64> operationsMark, quint64 failuresAtPress)
{
    QPointer<CloudShortcutStoreV2> self(this);
    storeDebug(QStringLiteral("refreshShortcuts called"));
    const bool visible = reload != Reload::Quiet;
    if (visible) {
        setIsLoading(true);
        if (!m_failure || m_failure->endsAsReadStarts(reload, failuresAtPress))
            setFailure(std::nullopt);
    }

    AuthContext *auth = m_auth;
    const std::optional<QString> email = auth->currentUserEmail();
    if (!auth->isAuthenticated() || !email) {
        storeError(QStringLiteral("User not authenticated - authentication required"));
        setShortcuts({});
        if (visible)
            setIsLoading(false);
        publishFailure(FailureOnShow::ofRead(refreshSignedOutText), reload);
        co_return ReadEnd::NotApplied;
    }
    storeDebug(QStringLiteral("User authenticated as %1 - fetching from Firestore").arg(Log::priv(*email)));
    storeDebug(QStringLiteral("Fetching shortcuts from Firestore..."));

    const quint64 epoch = m_sessionEpoch;
    const quint64 refresh = ++m_refreshesStarted;
    // An answer that arrives after a sign-out, or for another account, belongs to no one here;
    // nor one older than the answer shown (the user's Retry answered before an older read).
    auto stale = [self, epoch, email, operationsMark, refresh] {
        if (!self)
            return true;
        if (operationsMark && self->m_listOperationsStarted != *operationsMark)
            return true;
        if (self->m_refreshShown > refresh)
            return true;
        return self->sessionEnded(epoch, email) || !self->m_auth->isAuthenticated();
    };

    QList<ShortcutV2> list;
    std::exception_ptr failure;
    try {
        list = co_await m_client->getUserShortcuts();
    } catch (...) {
        failure = std::current_exception();
    }
    if (stale()) {
        if (self && visible)
            self->setIsLoading(false);
        co_return ReadEnd::NotApplied;
    }
    storeDebug(QStringLiteral("getUserShortcuts result: %1").arg(failure ? QStringLiteral("failure(%1)").arg(describe(failure)) : renderList(list)));

    if (failure) {
        storeError(QStringLiteral("Error fetching from cloud: %1").arg(describe(failure)));
        m_refreshShown = refresh;
        if (visible)
            setIsLoading(false);
        const ShortcutLoadFailure shown = ShortcutLoadFailure::from(failure);
        if (!m_failure || m_failure->givesWayToFailedRead(reload, failuresAtPress))
            publishFailure(FailureOnShow::ofRead(shown.text), reload);
        if (shown.signInRequired)
            Q_EMIT signInRequired();
        co_return ReadEnd::NotApplied;
    }

    info(QStringLiteral("Successfully loaded %1 shortcuts from Firestore").arg(list.size()));
    for (const ShortcutV2 &s : list)
        storeDebug(QStringLiteral("- %1 (%2)").arg(Log::priv(s.name), Log::priv(s.userEmail)));

    // Only now, with the backend's list at hand, can an addition whose answer was lost be
    // told from one that never arrived.
    // A named local: g++ 12 may destroy a temporary inside a co_await expression twice.
    std::function<bool()> sessionOver = [self, epoch, email] {
        return !self || self->sessionEnded(epoch, email) || !self->m_auth->isAuthenticated();
    };
    const PendingShortcutAdditions::Outcome pending = co_await m_pending->settle(*email, list, sessionOver);
    // What the sending learnt holds whichever read's list is shown: a read overtaken after it met
    // a refusal still keeps it on show, as long as the addition waits.
    if (self && !self->sessionEnded(epoch, email)) {
        if (!pending.failure.isEmpty())
            self->m_unsynced.refuseAdditions(FailureOnShow::ofAddition(
                (self->m_pending->isWritten(*email) ? keptLocallyText : notKeptText) + pending.failure));
        else if (self->m_pending->of(*email).isEmpty())
            self->m_unsynced.additionsSent();
    }
    if (stale()) {
        if (self && !self->m_failure && self->m_unsynced.standing())
            self->setFailure(std::nullopt);
        if (self && visible)
            self->setIsLoading(false);
        const bool madeForThisSession = !pending.created.isEmpty() && self && !self->sessionEnded(epoch, email);
        co_return madeForThisSession ? ReadEnd::CreatedUnshown : ReadEnd::NotApplied;
    }
    list += pending.created;
    // Records an addition whose answer was lost stands for, brought up to the user's edit since.
    for (const ShortcutV2 &updated : pending.updated)
        std::replace_if(list.begin(), list.end(), [&](const ShortcutV2 &r) { return r.id == updated.id; }, updated);
    list.removeIf([&](const ShortcutV2 &r) { return pending.removed.contains(r.id); });
    const QString retryFailure = pending.failure;
    // An addition another read was sending, whose outcome did not come in time, may be refused again.
    const bool additionsRetried = !pending.skippedInFlight || !retryFailure.isEmpty();
    const bool failureAnswered = !m_failure || m_failure->givesWayToList(reload, failuresAtPress, additionsRetried);
    // Kept for this run only: the text says so, as the addition's did.
    const QString additionText = m_pending->isWritten(*email) ? keptLocallyText : notKeptText;

    m_refreshShown = refresh;
    m_cloudShortcuts = list;
    QList<Shortcut> converted = toLegacyShortcuts(list);
    // Additions the backend has not received yet stay in the list until it has, or until the
    // user deletes them.
    const QList<Shortcut> waiting = m_pending->of(*email);
    QSet<QString> claimed;
    for (const Shortcut &p : std::as_const(waiting)) {
        const bool known = std::any_of(converted.cbegin(), converted.cend(), [&](const Shortcut &s) { return s.id == p.id; });
        if (known)
            continue;
        // One whose creation another read is sending may be carried out already: the backend's
        // record stands for it (one record for one addition), and the list shows it once. As the
        // addition, in the record's place: a change of a row under the record's id would go past
        // the settling, which knows the record only by what the addition sent it.
        const auto record = std::find_if(list.cbegin(), list.cend(), [&](const ShortcutV2 &r) { return !claimed.contains(r.id) && m_pending->standsFor(r, p); });
        if (record != list.cend()) {
            claimed.insert(record->id);
            const auto row = std::find_if(converted.begin(), converted.end(), [&](const Shortcut &s) { return s.id == record->id; });
            if (row != converted.end()) {
                *row = p;
                continue;
            }
        }
        converted.append(p);
    }
    // The additions still waiting for the backend are not synced: say so, as the addition did. On
    // show before the list that has them, or the list would show as synced in between.
    if (failureAnswered) {
        if (!retryFailure.isEmpty()) {
            const FailureOnShow refusal = FailureOnShow::ofAddition(additionText + retryFailure);
            // The press that sent it again hears the answer, though its text stayed on show.
            const bool answersPress = FailureOnShow::toldBy(reload) && m_failure && m_failure->text() == refusal.text()
                                   && m_failure->number() <= failuresAtPress;
            publishFailure(refusal, reload);
            if (answersPress)
                Q_EMIT userRequestFailed(refusal.text());
        } else
            publishFailure(std::nullopt, reload); // also what an older read's failure put there meanwhile
    }
    setShortcuts(converted);
    setLastSyncTime(m_clock());
    if (visible)
        setIsLoading(false);
    storeDebug(QStringLiteral("Updated UI with %1 shortcuts from cloud").arg(m_shortcuts.size()));
    m_localCopy.save(m_shortcuts);
    dropChangesOfGoneShortcuts(list, reload);

    co_await refreshActionsToday();
    co_return ReadEnd::Applied;
}

void CloudShortcutStoreV2::publishFailure(const std::optional<FailureOnShow> &failure, Reload reload, Telling telling)
{
    const std::optional<QString> text = failure ? std::optional<QString>(failure->text()) : std::nullopt;
    const bool comes = text && text != syncError();
    if (reload == Reload::Quiet && text == syncError()) {
        // Nothing the user sees changes: it keeps its number, and so what answers it.
        if (failure)
            m_failure = failure->numbered(m_failure->number());
        return;
    }
    setFailure(failure);
    // Told when it comes, not when a reload finds it again (an addition still refused).
    if (comes && (telling == Telling::Always || FailureOnShow::toldBy(reload)))
        Q_EMIT userRequestFailed(*text);
}

void CloudShortcutStoreV2::showOperationFailure(const FailureOnShow &failure)
{
    if (failure.shortcutId())
        m_unsynced.refuse(failure);
    else if (failure.source() == FailureOnShow::Source::Addition)
        m_unsynced.refuseAdditions(failure);
    setFailure(failure);
    // Only the user's own presses add, change or delete shortcuts.
    Q_EMIT userRequestFailed(failure.text());
}

void CloudShortcutStoreV2::changeStarts()
{
    m_failuresBeforeChange = m_failuresShown;
}

void CloudShortcutStoreV2::changeSettled(const QString &id)
{
    m_unsynced.settle(id);
    if (m_failure && m_failure->shortcutId() == id)
        setFailure(std::nullopt);
}

void CloudShortcutStoreV2::dropChangesOfGoneShortcuts(const QList<ShortcutV2> &list, Reload reload)
{
    QStringList droppedEdits;
    for (const FailureOnShow &gone : m_unsynced.dropGone(list))
        if (gone.source() == FailureOnShow::Source::Edit)
            droppedEdits.append(gone.resend()->shortcut.name);
    if (!droppedEdits.isEmpty()) {
        info(QStringLiteral("Dropped %1 refused edit(s) of shortcuts the backend no longer has").arg(droppedEdits.size()));
        const QString names = QLatin1Char('"') + droppedEdits.join(QLatin1String("\", \"")) + QLatin1Char('"');
        // The user's own change is lost: told whichever read found it, as its refusal was.
        publishFailure(FailureOnShow::ofDroppedChange(
                           QStringLiteral("Your change to %1 was not saved: the shortcut no longer exists in the cloud.").arg(names)),
                       reload, Telling::Always);
        return;
    }
    // A refused deletion the backend has carried out since: nothing is left to say about it.
    const QList<FailureOnShow> &refused = m_unsynced.refused();
    if (m_failure && m_failure->shortcutId()
        && std::none_of(refused.cbegin(), refused.cend(), [&](const FailureOnShow &f) { return f.shortcutId() == m_failure->shortcutId(); }))
        setFailure(std::nullopt);
}

QCoro::Task<void> CloudShortcutStoreV2::retry()
{
    // Bound: one resend and one read per press, whatever the backend answers. Nothing here or
    // downstream starts Retry again: a refusal is only shown and told, and a read refused for the
    // session goes to the session supervisor (signInRequired), which restores at most once per
    // token; the reload that a restoration brings is a shown one, which never resends.
    QList<FailureOnShow::Change> toSend;
    bool underWay = false;
    for (const FailureOnShow &refused : m_unsynced.refused()) {
        const FailureOnShow::Change change = *refused.resend();
        if (m_unsynced.isUnderWay(change.shortcut.id))
            underWay = true;
        else
            toSend.append(change);
    }
    if (toSend.isEmpty()) {
        // What this press asks for is under way already; its outcome shows when it comes.
        if (underWay)
            co_return;
        co_await refreshShortcuts(Reload::Asked);
        co_return;
    }
    for (const FailureOnShow::Change &change : std::as_const(toSend)) {
        switch (change.kind) {
        case FailureOnShow::Change::Kind::Edit:
            updateShortcut(change.shortcut);
            break;
        case FailureOnShow::Change::Kind::Deletion:
            removeShortcut(change.shortcut);
            break;
        }
    }
    co_await refreshShortcuts(Reload::AfterChange);
}

// List operations --------------------------------------------------------------------------

void CloudShortcutStoreV2::addShortcut(const Shortcut &shortcut)
{
    AuthContext *auth = m_auth;
    storeDebug(QStringLiteral("Adding shortcut: %1").arg(Log::priv(shortcut.name)));
    storeDebug(QStringLiteral("Auth status: %1").arg(boolText(auth->isAuthenticated())));
    storeDebug(QStringLiteral("User email: %1").arg(Log::priv(auth->currentUserEmail().value_or(QStringLiteral("nil")))));
    changeStarts();
    launch(trackListOperation(shortcut.id, addJob(shortcut)), this);
}

QCoro::Task<void> CloudShortcutStoreV2::addJob(Shortcut shortcut)
{
    QPointer<CloudShortcutStoreV2> self(this);
    const std::optional<QString> email = m_auth->currentUserEmail();
    const quint64 epoch = m_sessionEpoch;
    const ShortcutV2 converted = toShortcutV2(shortcut, email.value_or(QString()), m_clock());
    storeDebug(QStringLiteral("Converted to ShortcutV2: %1").arg(Log::priv(converted.name)));
    storeDebug(QStringLiteral("Making createShortcut request..."));

    std::optional<ShortcutV2> created;
    std::exception_ptr failure;
    try {
        CreateShortcutRequest request = CreateShortcutRequest::from(converted);
        created = co_await m_client->createShortcut(std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    storeDebug(QStringLiteral("createShortcut result: %1")
              .arg(created ? QStringLiteral("success(%1)").arg(Log::priv(created->name)) : QStringLiteral("failure(%1)").arg(describe(failure))));

    // The account it was made under is no longer the one on show: its list is not touched.
    const bool ended = sessionEnded(epoch, email);
    if (created) {
        info(QStringLiteral("Successfully created shortcut: %1").arg(Log::priv(created->name)));
        m_unsynced.createdAs(shortcut.id, created->id);
        if (ended)
            co_return;
        setShortcuts(withShortcut(m_shortcuts, shortcut.id, created->toLegacyShortcut()));
        m_cloudShortcuts.append(*created);
        setLastSyncTime(m_clock());
        storeDebug(QStringLiteral("Updated local store, total shortcuts: %1").arg(m_shortcuts.size()));
        m_localCopy.save(m_shortcuts);
        co_return;
    }

    storeError(QStringLiteral("Error creating shortcut: %1").arg(describe(failure)));
    // Kept for the account it was made under, so the next refresh keeps it and retries it (for
    // this run only when the settings cannot take it).
    const bool pendingKept = !email || m_pending->add(*email, shortcut);
    if (ended)
        co_return;
    setShortcuts(withShortcut(m_shortcuts, shortcut.id, shortcut));
    setLastSyncTime(m_clock());
    const bool listKept = m_localCopy.save(m_shortcuts);
    if (!pendingKept || !listKept) {
        // Kept for this run only: the next start would not have it, nor send it.
        storeError(QStringLiteral("Could not save shortcut locally either, total shortcuts: %1").arg(m_shortcuts.size()));
        showOperationFailure(FailureOnShow::ofAddition(notKeptText + describe(failure)));
        co_return;
    }
    storeError(QStringLiteral("Saved shortcut locally as fallback, total shortcuts: %1").arg(m_shortcuts.size()));
    showOperationFailure(FailureOnShow::ofAddition(keptLocallyText + describe(failure)));
}

void CloudShortcutStoreV2::updateShortcut(const Shortcut &shortcut)
{
    changeStarts();
    startChange({UnsyncedChanges::Change::Kind::Edit, shortcut});
}

void CloudShortcutStoreV2::startChange(UnsyncedChanges::Change change)
{
    // Begun on the row of an addition while it waited (its editor open as it was made): the
    // backend knows it under the record's id only.
    change.shortcut.id = m_madeAs.value(change.shortcut.id, change.shortcut.id);
    const QString id = change.shortcut.id;
    // The shortcut's request under way is answered first: a backend that carries out requests in
    // another order than they came can then never apply this change before it. Only the latest
    // change waits, and it goes once.
    if (m_unsynced.isUnderWay(id)) {
        storeDebug(QStringLiteral("A request for the shortcut is under way: the change goes next"));
        m_unsynced.queue(change);
        return;
    }
    switch (change.kind) {
    case UnsyncedChanges::Change::Kind::Edit:
        launch(trackListOperation(id, updateJob(change.shortcut)), this);
        break;
    case UnsyncedChanges::Change::Kind::Deletion:
        launch(trackListOperation(id, removeJob(change.shortcut)), this);
        break;
    }
}

void CloudShortcutStoreV2::additionMade(const QString &email, const QString &id, const ShortcutV2 &record)
{
    // Another account's addition, made by a settling its session started: nothing on show is it.
    if (!m_auth || m_auth->currentUserEmail() != email)
        return;
    m_madeAs.insert(id, record.id);
    // The settling's outcome shows the record once every addition it sends is answered; until then
    // the row must not stay under an id the backend does not know, or a change of it would go there.
    QList<Shortcut> list = m_shortcuts;
    const auto row = std::find_if(list.begin(), list.end(), [&](const Shortcut &s) { return s.id == id; });
    if (row == list.end())
        return;
    // The row holds the user's latest edit of the addition. One the record lacks (made while the
    // settling sent the edit before it, or whose sending was refused) goes to the record now.
    std::optional<Shortcut> edit;
    if (std::any_of(list.cbegin(), list.cend(), [&](const Shortcut &s) { return s.id == record.id; })) {
        list.erase(row);
    } else if (record.hasSameContentAs(*row)) {
        *row = record.toLegacyShortcut();
    } else {
        row->id = record.id;
        edit = *row;
    }
    setShortcuts(list);
    const auto cloud = std::find_if(m_cloudShortcuts.begin(), m_cloudShortcuts.end(), [&](const ShortcutV2 &s) { return s.id == record.id; });
    if (cloud != m_cloudShortcuts.end())
        *cloud = record;
    else
        m_cloudShortcuts.append(record);
    m_localCopy.save(m_shortcuts);
    if (edit)
        startChange({UnsyncedChanges::Change::Kind::Edit, *edit});
}

QCoro::Task<void> CloudShortcutStoreV2::updateJob(Shortcut shortcut)
{
    QPointer<CloudShortcutStoreV2> self(this);
    const std::optional<QString> email = m_auth->currentUserEmail();
    const quint64 epoch = m_sessionEpoch;
    // The backend never received it: the change stays local until the creation goes out.
    if (email && m_pending->replace(*email, shortcut)) {
        QList<Shortcut> list = m_shortcuts;
        const auto it = std::find_if(list.begin(), list.end(), [&](const Shortcut &s) { return s.id == shortcut.id; });
        if (it != list.end()) {
            *it = shortcut;
            setShortcuts(list);
        }
        setLastSyncTime(m_clock());
        co_return;
    }

    const ShortcutV2 converted = toShortcutV2(shortcut, email.value_or(QString()), m_clock());
    std::optional<ShortcutV2> updated;
    std::exception_ptr failure;
    try {
        UpdateShortcutRequest request = UpdateShortcutRequest::from(converted);
        updated = co_await m_client->updateShortcut(shortcut.id, std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Neither its refusal nor its record is anything to the account signed in now.
    if (sessionEnded(epoch, email)) {
        storeDebug(QStringLiteral("Dropped the answer to an edit of a session that has ended"));
        co_return;
    }
    if (!updated) {
        // Kept as the user saved it, for Retry to send again.
        showOperationFailure(FailureOnShow::ofEdit(QStringLiteral("Failed to update shortcut: ") + describe(failure), shortcut));
        co_return;
    }
    QList<Shortcut> list = m_shortcuts;
    const auto it = std::find_if(list.begin(), list.end(), [&](const Shortcut &s) { return s.id == shortcut.id; });
    if (it != list.end()) {
        *it = updated->toLegacyShortcut();
        setShortcuts(list);
    }
    const auto cloud = std::find_if(m_cloudShortcuts.begin(), m_cloudShortcuts.end(), [&](const ShortcutV2 &s) { return s.id == shortcut.id; });
    if (cloud != m_cloudShortcuts.end())
        *cloud = *updated;
    setLastSyncTime(m_clock());
    changeSettled(shortcut.id);
}

void CloudShortcutStoreV2::removeShortcut(const Shortcut &shortcut)
{
    changeStarts();
    startChange({UnsyncedChanges::Change::Kind::Deletion, shortcut});
}

QCoro::Task<void> CloudShortcutStoreV2::removeJob(Shortcut shortcut)
{
    QPointer<CloudShortcutStoreV2> self(this);
    const QString id = shortcut.id;
    const std::optional<QString> email = m_auth->currentUserEmail();
    const quint64 epoch = m_sessionEpoch;
    // The backend never confirmed it: nothing to send now, and no later read may send it (a record
    // of it the backend made, its answer lost, the next read deletes).
    const bool localOnly = email && m_pending->contains(*email, id);
    if (localOnly) {
        m_pending->withdraw(*email, id);
        // The addition's failure goes with the last addition that waited.
        if (m_pending->of(*email).isEmpty()) {
            m_unsynced.additionsSent();
            if (m_failure && m_failure->source() == FailureOnShow::Source::Addition)
                setFailure(std::nullopt);
        }
    } else {
        std::exception_ptr failure;
        try {
            co_await m_client->deleteShortcut(id);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (sessionEnded(epoch, email)) {
            storeDebug(QStringLiteral("Dropped the answer to a deletion of a session that has ended"));
            co_return;
        }
        if (failure && nothingLeftToDelete(failure)) {
            info(QStringLiteral("Shortcut to delete was no longer on the backend: deleted"));
            failure = nullptr;
        }
        if (failure) {
            showOperationFailure(FailureOnShow::ofDeletion(QStringLiteral("Failed to delete shortcut: ") + describe(failure), shortcut));
            co_return;
        }
    }
    QList<Shortcut> list = m_shortcuts;
    list.removeIf([&](const Shortcut &s) { return s.id == id; });
    setShortcuts(list);
    m_cloudShortcuts.removeIf([&](const ShortcutV2 &s) { return s.id == id; });
    setLastSyncTime(m_clock());
    changeSettled(id);
}

void CloudShortcutStoreV2::deleteAt(const QList<int> &positions)
{
    changeStarts();
    QList<int> sorted = positions;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // Entries are taken from the list as it stands now; the removals complete later.
    const QList<Shortcut> list = m_shortcuts;
    for (int position : sorted)
        if (position >= 0 && position < list.size())
            startChange({UnsyncedChanges::Change::Kind::Deletion, list.at(position)});
}

// Migration ------------------------------------------------------------------------------

QCoro::Task<void> CloudShortcutStoreV2::checkMigrationStatus()
{
    QPointer<CloudShortcutStoreV2> self(this);
    const quint64 epoch = m_sessionEpoch;
    setMigrationStatus({MigrationStatus::Kind::Checking, {}});
    const bool needed = co_await m_migration->isNeeded();
    if (!self || m_sessionEpoch != epoch)
        co_return;
    setMigrationStatus({needed ? MigrationStatus::Kind::Needed : MigrationStatus::Kind::Completed, {}});
}

QCoro::Task<void> CloudShortcutStoreV2::startMigration()
{
    QPointer<CloudShortcutStoreV2> self(this);
    setMigrationStatus({MigrationStatus::Kind::InProgress, {}});
    std::optional<LocalShortcutMigration::Upload> upload;
    std::exception_ptr failure;
    try {
        upload = co_await m_migration->upload();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!upload) {
        setMigrationStatus(MigrationStatus::failed(describe(failure)));
        co_return;
    }

    const MigrationResult &result = upload->result;
    setMigrationProgress({qint64(upload->sent.size()), result.migrated, result.conflicts, result.errors});
    if (result.errors != 0)
        setMigrationStatus(MigrationStatus::failed(QStringLiteral("Migration completed with %1 errors").arg(result.errors)));
    else
        setMigrationStatus({MigrationStatus::Kind::Completed, {}});

    const bool loaded = co_await performRefresh(Reload::Shown, std::nullopt, m_failuresShown) == ReadEnd::Applied;
    if (!self)
        co_return;
    // Conflicts and failures were not taken over: keep those, drop what the backend now holds.
    if (!upload->everythingTaken() && loaded)
        m_migration->keepOnlyUnmigrated(upload->sent, m_cloudShortcuts);
}

} // namespace vantrel
