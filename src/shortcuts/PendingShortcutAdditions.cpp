#include "shortcuts/PendingShortcutAdditions.h"

#include "core/Console.h"
#include "core/Json.h"
#include "core/Log.h"
#include "core/SettingsWrite.h"
#include "core/SignalWait.h"
#include "shortcuts/ShortcutRequests.h"
#include "shortcuts/ShortcutsClientV2.h"
#include "shortcuts/ShortcutsV2Error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QDeadlineTimer>
#include <QJsonParseError>
#include <QSettings>

namespace vantrel {

namespace {

// Additions the backend never received, by account e-mail.
const QString pendingKey = QStringLiteral("pending_shortcuts");

// The additions of every account as they are stored; nothing when the stored value is not a
// JSON object, and then nothing may be written over it.
std::optional<QJsonObject> readAll(const QSettings &settings)
{
    const QVariant value = settings.value(pendingKey);
    if (!value.isValid())
        return QJsonObject();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(value.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        Console::line(QStringLiteral("PendingShortcutAdditions: the stored additions cannot be read; they are left as they are"));
        return std::nullopt;
    }
    return document.object();
}

// One account's entries: those that read as shortcuts, and the others exactly as stored (one a
// later version wrote, or one with an action this version does not know). A rewrite keeps the
// others: what cannot be read here is still the user's.
struct AccountEntries {
    QList<Shortcut> readable;
    QJsonArray unreadable;
    bool intact = true; // false: the account's value is no list, and nothing may replace it
};

AccountEntries entriesOf(const QJsonObject &all, const QString &email)
{
    AccountEntries entries;
    const QJsonValue value = all.value(email);
    if (value.isUndefined())
        return entries;
    if (!value.isArray()) {
        Console::line(QStringLiteral("PendingShortcutAdditions: an account's stored additions are no list; they are left as they are"));
        entries.intact = false;
        return entries;
    }
    for (const QJsonValue &entry : value.toArray()) {
        try {
            if (!entry.isObject())
                throw JsonDecodeError(QStringLiteral("Expected a shortcut."));
            entries.readable.append(Shortcut::fromJson(entry.toObject()));
        } catch (const JsonDecodeError &error) {
            Console::line(QStringLiteral("PendingShortcutAdditions: kept a stored addition that cannot be read: ") + error.message());
            entries.unreadable.append(entry);
        }
    }
    return entries;
}

} // namespace

PendingShortcutAdditions::PendingShortcutAdditions(ShortcutsClientV2 *client, QSettings *settings, Clock clock,
                                                   std::chrono::milliseconds patience, QObject *parent)
    : QObject(parent), m_client(client), m_settings(settings), m_clock(std::move(clock)), m_patience(patience)
{
}

QList<Shortcut> PendingShortcutAdditions::of(const QString &email) const
{
    if (const auto unwritten = m_unwritten.constFind(email); unwritten != m_unwritten.cend())
        return *unwritten;
    const std::optional<QJsonObject> all = readAll(*m_settings);
    return all ? entriesOf(*all, email).readable : QList<Shortcut>();
}

bool PendingShortcutAdditions::contains(const QString &email, const QString &id) const
{
    return entry(email, id).has_value();
}

std::optional<Shortcut> PendingShortcutAdditions::entry(const QString &email, const QString &id) const
{
    const QList<Shortcut> pending = of(email);
    const auto it = std::find_if(pending.cbegin(), pending.cend(), [&](const Shortcut &s) { return s.id == id; });
    if (it == pending.cend())
        return std::nullopt;
    return *it;
}

bool PendingShortcutAdditions::add(const QString &email, const Shortcut &shortcut)
{
    sent(shortcut);
    QList<Shortcut> pending = of(email);
    pending.removeIf([&](const Shortcut &s) { return s.id == shortcut.id; });
    return write(email, pending + QList<Shortcut>{shortcut});
}

void PendingShortcutAdditions::sent(const Shortcut &shortcut)
{
    QList<Shortcut> &contents = m_sent[shortcut.id];
    if (!contents.contains(shortcut))
        contents.append(shortcut);
}

bool PendingShortcutAdditions::standsFor(const ShortcutV2 &record, const Shortcut &pending) const
{
    if (record.hasSameContentAs(pending))
        return true;
    const QList<Shortcut> contents = m_sent.value(pending.id);
    return std::any_of(contents.cbegin(), contents.cend(), [&](const Shortcut &s) { return record.hasSameContentAs(s); });
}

bool PendingShortcutAdditions::replace(const QString &email, const Shortcut &shortcut)
{
    QList<Shortcut> pending = of(email);
    bool found = false;
    for (Shortcut &p : pending) {
        if (p.id == shortcut.id) {
            p = shortcut;
            found = true;
        }
    }
    if (found)
        write(email, pending);
    return found;
}

void PendingShortcutAdditions::remove(const QString &email, const QString &id)
{
    m_sent.remove(id);
    QList<Shortcut> pending = of(email);
    if (pending.removeIf([&](const Shortcut &s) { return s.id == id; }) > 0)
        write(email, pending);
}

void PendingShortcutAdditions::withdraw(const QString &email, const QString &id)
{
    // Kept also while a request of it is under way: that request may end without an answer, and
    // then only the next settling can find the record.
    const QList<Shortcut> sentContents = m_sent.value(id);
    if (!sentContents.isEmpty())
        m_withdrawn[email].append({id, sentContents});
    remove(email, id);
}

void PendingShortcutAdditions::forgetWithdrawal(const QString &email, const QString &id)
{
    const auto withdrawn = m_withdrawn.find(email);
    if (withdrawn == m_withdrawn.end())
        return;
    withdrawn->removeIf([&](const Withdrawn &w) { return w.id == id; });
    if (withdrawn->isEmpty())
        m_withdrawn.erase(withdrawn);
}

bool PendingShortcutAdditions::write(const QString &email, const QList<Shortcut> &pending)
{
    if (store(email, pending)) {
        m_unwritten.remove(email);
        return true;
    }
    // A deletion the settings did not take must not let the next settling send what they still
    // hold, nor an addition they did not take go unsent.
    Console::line(QStringLiteral("PendingShortcutAdditions: the settings did not take the additions; kept for this run"));
    m_unwritten.insert(email, pending);
    return false;
}

bool PendingShortcutAdditions::store(const QString &email, const QList<Shortcut> &pending)
{
    std::optional<QJsonObject> all = readAll(*m_settings);
    if (!all)
        return false;
    const AccountEntries stored = entriesOf(*all, email);
    if (!stored.intact)
        return false;
    QJsonArray entries = stored.unreadable;
    for (const Shortcut &shortcut : pending)
        entries.append(shortcut.toJson());
    if (entries.isEmpty())
        all->remove(email);
    else
        all->insert(email, entries);
    if (all->isEmpty())
        m_settings->remove(pendingKey);
    else
        m_settings->setValue(pendingKey, Json::serialize(*all));
    return SettingsWrite::commit(*m_settings);
}

QList<QPair<ShortcutV2, Shortcut>> PendingShortcutAdditions::adoptLost(const QString &email, const QList<ShortcutV2> &loaded)
{
    // A creation that reached the backend but whose answer was lost (a time-out, a dropped
    // connection) is in the list already: sending it again would make a second copy. The record
    // holds what was sent, not what the user may have edited since. Each record stands for one
    // pending addition at most; one whose creation is under way right now is left to that creation.
    QList<Shortcut> pending = of(email);
    QSet<QString> claimed;
    QList<QPair<ShortcutV2, Shortcut>> edited;
    QList<QPair<QString, ShortcutV2>> taken;
    pending.removeIf([&](const Shortcut &p) {
        if (m_inFlight.contains(p.id))
            return false;
        for (const ShortcutV2 &record : loaded) {
            if (!claimed.contains(record.id) && standsFor(record, p)) {
                claimed.insert(record.id);
                qCInfo(Log::storage()).noquote() << QStringLiteral("Pending shortcut %1 already reached the backend").arg(Log::priv(p.name));
                if (!record.hasSameContentAs(p)) {
                    // Still pending until the edit reaches the record.
                    edited.append({record, p});
                    return false;
                }
                m_sent.remove(p.id);
                taken.append({p.id, record});
                return true;
            }
        }
        return false;
    });
    if (!taken.isEmpty())
        write(email, pending);
    for (const auto &[id, record] : std::as_const(taken))
        Q_EMIT made(email, id, record);
    return edited;
}

QCoro::Task<void> PendingShortcutAdditions::deleteWithdrawn(QString email, QList<ShortcutV2> loaded,
                                                         std::function<bool()> sessionEnded, Outcome *outcome)
{
    QPointer<PendingShortcutAdditions> self(this);
    QPointer<ShortcutsClientV2> client = m_client;
    const QList<Withdrawn> withdrawn = m_withdrawn.value(email);
    QSet<QString> claimed;
    for (const Withdrawn &w : withdrawn) {
        const auto record = std::find_if(loaded.cbegin(), loaded.cend(), [&](const ShortcutV2 &r) {
            return !claimed.contains(r.id)
                && std::any_of(w.sent.cbegin(), w.sent.cend(), [&](const Shortcut &s) { return r.hasSameContentAs(s); });
        });
        const auto forget = [&] { forgetWithdrawal(email, w.id); };
        if (m_inFlight.contains(w.id)) {
            // The settling sending it deletes what it gets; until then the list does not show it.
            if (record != loaded.cend()) {
                claimed.insert(record->id);
                outcome->removed.append(record->id);
            }
            continue;
        }
        if (record == loaded.cend()) {
            forget(); // never made: nothing to delete
            continue;
        }
        const QString recordId = record->id;
        claimed.insert(recordId);
        if (m_deleting.contains(recordId)) {
            // Another settling is deleting it: its outcome is this one's too.
            QDeadlineTimer deadline(m_patience);
            while (self && self->m_deleting.contains(recordId) && !deadline.hasExpired())
                co_await waitForSignal(self.data(), &PendingShortcutAdditions::sendingEnded,
                                       std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime())));
            if (!self)
                co_return;
            const QList<Withdrawn> still = m_withdrawn.value(email);
            if (!m_deleting.contains(recordId) && std::none_of(still.cbegin(), still.cend(), [&](const Withdrawn &x) { return x.id == w.id; }))
                outcome->removed.append(recordId);
            continue;
        }
        if (sessionEnded() || !client)
            co_return;
        qCInfo(Log::storage()).noquote() << QStringLiteral("A deleted pending shortcut had reached the backend: deleting it there");
        m_deleting.insert(recordId);
        bool deleted = false;
        try {
            co_await client->deleteShortcut(recordId);
            deleted = true;
        } catch (const ShortcutsV2Error &error) {
            deleted = error.isBackendNotFound();
        } catch (...) {
        }
        if (!self)
            co_return;
        m_deleting.remove(recordId);
        // Refused: the record stays on show, as the backend holds it, and the next settling tries again.
        if (deleted) {
            forget();
            outcome->removed.append(recordId);
        }
        Q_EMIT sendingEnded();
    }
}

QCoro::Task<PendingShortcutAdditions::Outcome> PendingShortcutAdditions::settle(QString email, QList<ShortcutV2> loaded,
                                                                                std::function<bool()> sessionEnded)
{
    QPointer<PendingShortcutAdditions> self(this);
    QPointer<ShortcutsClientV2> client = m_client;
    Outcome outcome;
    if (!client)
        co_return outcome;
    // A record of an addition the user deleted (its answer lost) goes; the rest of the list stands
    // for the additions still waiting.
    // A named local: g++ 12 may destroy a temporary inside a co_await expression twice.
    QCoro::Task<void> deleting = deleteWithdrawn(email, loaded, sessionEnded, &outcome);
    co_await deleting;
    if (!self || !client)
        co_return outcome;
    loaded.removeIf([&](const ShortcutV2 &r) { return outcome.removed.contains(r.id); });
    // An addition made already whose record the user has edited since: the edit goes to the record.
    const QList<QPair<ShortcutV2, Shortcut>> edited = adoptLost(email, loaded);
    for (const auto &[record, adopted] : edited) {
        if (sessionEnded())
            co_return outcome;
        if (m_inFlight.contains(adopted.id))
            continue; // another settling took it up meanwhile
        // As it is now: edited again, or deleted, while an earlier one was sent.
        const std::optional<Shortcut> addition = entry(email, adopted.id);
        m_inFlight.insert(adopted.id);
        std::optional<ShortcutV2> updated;
        std::exception_ptr failure;
        if (addition) {
            sent(*addition); // the record may hold it even when the answer is lost
            try {
                UpdateShortcutRequest request = UpdateShortcutRequest::from(toShortcutV2(*addition, email, m_clock()));
                updated = co_await client->updateShortcut(record.id, std::move(request));
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self || !client)
                co_return outcome;
        }
        if (addition && !updated && contains(email, adopted.id)) {
            // Still pending: the next settling finds the record again and sends the edit again.
            m_inFlight.remove(adopted.id);
            outcome.failure = errorText(failure);
            m_lastSending.insert(adopted.id, {std::nullopt, outcome.failure});
            Q_EMIT sendingEnded();
            co_return outcome;
        }
        // Refused or unanswered, the record is still the one to delete when the user deleted it meanwhile.
        QCoro::Task<void> concluding = conclude(email, addition.value_or(adopted), updated.value_or(record), false, true,
                                                sessionEnded, &outcome);
        co_await concluding;
        if (!self || !client)
            co_return outcome;
        m_inFlight.remove(adopted.id);
        Q_EMIT sendingEnded();
    }
    // Every request goes out with the token of whoever is signed in at that moment: once this
    // account's session has ended, nothing more of its additions may be sent.
    for (const Shortcut &waiting : of(email)) {
        if (sessionEnded())
            co_return outcome;
        if (m_inFlight.contains(waiting.id)) {
            // Another settling is sending it: only its outcome tells whether the backend has it.
            Q_EMIT waitsForSending();
            QDeadlineTimer deadline(m_patience);
            while (self && self->m_inFlight.contains(waiting.id) && !deadline.hasExpired())
                co_await waitForSignal(self.data(), &PendingShortcutAdditions::sendingEnded,
                                       std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime())));
            if (!self || !client)
                co_return outcome;
            if (m_inFlight.contains(waiting.id)) {
                outcome.skippedInFlight = true;
                continue;
            }
            const Sending ended = m_lastSending.value(waiting.id);
            if (!ended.failure.isEmpty()) {
                outcome.failure = ended.failure;
                co_return outcome;
            }
            if (ended.record) {
                const bool listed = std::any_of(loaded.cbegin(), loaded.cend(), [&](const ShortcutV2 &r) { return r.id == ended.record->id; });
                (listed ? outcome.updated : outcome.created).append(*ended.record);
            }
            continue;
        }
        if (std::any_of(edited.cbegin(), edited.cend(), [&](const auto &e) { return e.second.id == waiting.id; }))
            continue; // made already: its record is in the list
        // As it is now: edited or deleted while an earlier one was sent.
        const std::optional<Shortcut> p = entry(email, waiting.id);
        if (!p)
            continue;
        m_inFlight.insert(p->id);
        sent(*p);
        std::optional<ShortcutV2> created;
        std::exception_ptr failure;
        try {
            CreateShortcutRequest request = CreateShortcutRequest::from(toShortcutV2(*p, email, m_clock()));
            created = co_await client->createShortcut(std::move(request));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || !client)
            co_return outcome;
        if (!created) {
            m_inFlight.remove(p->id);
            if (!contains(email, p->id)) {
                // Deleted meanwhile: its withdrawal deletes what this creation may have made.
                m_lastSending.insert(p->id, {});
                Q_EMIT sendingEnded();
                continue;
            }
            outcome.failure = errorText(failure); // still out of reach: try again on the next refresh
            m_lastSending.insert(p->id, {std::nullopt, outcome.failure});
            Q_EMIT sendingEnded();
            co_return outcome;
        }
        QCoro::Task<void> concluding = conclude(email, *p, *created, true, false, sessionEnded, &outcome);
        co_await concluding;
        if (!self || !client)
            co_return outcome;
        m_inFlight.remove(p->id);
        Q_EMIT sendingEnded();
    }
    co_return outcome;
}

QCoro::Task<void> PendingShortcutAdditions::conclude(QString email, Shortcut holds, ShortcutV2 record, bool followUp, bool listed,
                                                     std::function<bool()> sessionEnded, Outcome *outcome)
{
    QPointer<PendingShortcutAdditions> self(this);
    QPointer<ShortcutsClientV2> client = m_client;
    const QString id = holds.id;
    // The deletion is looked for after every answer: the user may delete the addition while any
    // request of it is out, the follow-up edit's too.
    for (;;) {
        const std::optional<Shortcut> current = entry(email, id);
        if (!current) {
            bool deleted = false;
            if (!sessionEnded() && client) {
                try {
                    co_await client->deleteShortcut(record.id);
                    deleted = true;
                } catch (const ShortcutsV2Error &error) {
                    deleted = error.isBackendNotFound();
                } catch (...) {
                }
                if (!self)
                    co_return;
            }
            // Refused, or the session over: the withdrawal stays, and the account's next settling
            // deletes the record. Either way the user deleted it: the list does not show it.
            if (deleted)
                forgetWithdrawal(email, id);
            outcome->removed.append(record.id);
            m_lastSending.insert(id, {});
            co_return;
        }
        if (*current == holds)
            break;
        if (sessionEnded()) {
            // No one of the account is on show to send the edit: it waits for the account's next
            // settling, which finds the record by what was sent to it.
            m_lastSending.insert(id, {record, {}});
            co_return;
        }
        if (!followUp || !client)
            break;
        followUp = false;
        sent(*current); // the record may hold it even when the answer is lost
        try {
            UpdateShortcutRequest request = UpdateShortcutRequest::from(toShortcutV2(*current, email, m_clock()));
            record = co_await client->updateShortcut(record.id, std::move(request));
            holds = *current;
        } catch (...) {
            // The record still lacks the edit: the store sends it once the addition is made.
        }
        if (!self)
            co_return;
    }
    remove(email, id);
    (listed ? outcome->updated : outcome->created).append(record);
    m_lastSending.insert(id, {record, {}});
    // A later edit the record lacks, the store sends now, as a change of the record.
    Q_EMIT made(email, id, record);
}

} // namespace vantrel
