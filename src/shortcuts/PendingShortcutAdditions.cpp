#include "shortcuts/PendingShortcutAdditions.h"

#include "core/Json.h"
#include "core/Log.h"
#include "core/SettingsWrite.h"
#include "shortcuts/ShortcutRequests.h"
#include "shortcuts/ShortcutsClientV2.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>

namespace vantrel {

namespace {

// Additions the backend never received, by account e-mail.
const QString pendingKey = QStringLiteral("pending_shortcuts");

} // namespace

PendingShortcutAdditions::PendingShortcutAdditions(ShortcutsClientV2 *client, QSettings *settings, Clock clock,
                                                   QObject *parent)
    : QObject(parent), m_client(client), m_settings(settings), m_clock(std::move(clock))
{
}

QList<Shortcut> PendingShortcutAdditions::of(const QString &email) const
{
    const QJsonObject all = QJsonDocument::fromJson(m_settings->value(pendingKey).toByteArray()).object();
    try {
        return ShortcutList::decode(Json::serialize(all.value(email).toArray()));
    } catch (const JsonDecodeError &) {
        return {};
    }
}

bool PendingShortcutAdditions::contains(const QString &email, const QString &id) const
{
    const QList<Shortcut> pending = of(email);
    return std::any_of(pending.cbegin(), pending.cend(), [&](const Shortcut &s) { return s.id == id; });
}

bool PendingShortcutAdditions::add(const QString &email, const Shortcut &shortcut)
{
    return store(email, of(email) + QList<Shortcut>{shortcut});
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
        store(email, pending);
    return found;
}

void PendingShortcutAdditions::remove(const QString &email, const QString &id)
{
    QList<Shortcut> pending = of(email);
    if (pending.removeIf([&](const Shortcut &s) { return s.id == id; }) > 0)
        store(email, pending);
}

bool PendingShortcutAdditions::store(const QString &email, const QList<Shortcut> &pending)
{
    QJsonObject all = QJsonDocument::fromJson(m_settings->value(pendingKey).toByteArray()).object();
    if (pending.isEmpty())
        all.remove(email);
    else
        all.insert(email, QJsonDocument::fromJson(ShortcutList::encode(pending)).array());
    if (all.isEmpty())
        m_settings->remove(pendingKey);
    else
        m_settings->setValue(pendingKey, Json::serialize(all));
    return SettingsWrite::commit(*m_settings);
}

void PendingShortcutAdditions::adoptLost(const QString &email, const QList<ShortcutV2> &loaded)
{
    // A creation that reached the backend but whose answer was lost (a time-out, a dropped
    // connection) is in the list already: sending it again would make a second copy. Each
    // record stands for one pending addition at most; one whose creation is under way right
    // now is left to that creation.
    QList<Shortcut> pending = of(email);
    QSet<QString> claimed;
    const qsizetype before = pending.size();
    pending.removeIf([&](const Shortcut &p) {
        if (m_inFlight.contains(p.id))
            return false;
        for (const ShortcutV2 &record : loaded) {
            if (!claimed.contains(record.id) && record.hasSameContentAs(p)) {
                claimed.insert(record.id);
                qCInfo(Log::storage()).noquote() << QStringLiteral("Pending shortcut %1 already reached the backend").arg(Log::priv(p.name));
                return true;
            }
        }
        return false;
    });
    if (pending.size() != before)
        store(email, pending);
}

QCoro::Task<PendingShortcutAdditions::Outcome> PendingShortcutAdditions::settle(QString email, QList<ShortcutV2> loaded,
                                                                                std::function<bool()> sessionEnded)
{
    QPointer<PendingShortcutAdditions> self(this);
    QPointer<ShortcutsClientV2> client = m_client;
    Outcome outcome;
    if (!client)
        co_return outcome;
    adoptLost(email, loaded);
    // Every request goes out with the token of whoever is signed in at that moment: once this
    // account's session has ended, nothing more of its additions may be sent.
    for (const Shortcut &p : of(email)) {
        if (sessionEnded())
            co_return outcome;
        if (m_inFlight.contains(p.id))
            continue;
        m_inFlight.insert(p.id);
        std::optional<ShortcutV2> created;
        std::exception_ptr failure;
        try {
            CreateShortcutRequest request = CreateShortcutRequest::from(toShortcutV2(p, email, m_clock()));
            created = co_await client->createShortcut(std::move(request));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || !client)
            co_return outcome;
        m_inFlight.remove(p.id);
        if (!created) {
            outcome.failure = errorText(failure); // still out of reach: try again on the next refresh
            co_return outcome;
        }

        // Changed or deleted locally while the creation was under way: bring the backend along.
        const QList<Shortcut> pendingNow = of(email);
        const auto current = std::find_if(pendingNow.cbegin(), pendingNow.cend(), [&](const Shortcut &s) { return s.id == p.id; });
        if (current == pendingNow.cend()) {
            if (sessionEnded())
                co_return outcome;
            try {
                co_await client->deleteShortcut(created->id);
            } catch (...) {
            }
            if (!self || !client)
                co_return outcome;
            continue;
        }
        if (!(*current == p) && !sessionEnded()) {
            try {
                UpdateShortcutRequest request = UpdateShortcutRequest::from(toShortcutV2(*current, email, m_clock()));
                created = co_await client->updateShortcut(created->id, std::move(request));
            } catch (...) {
            }
            if (!self || !client)
                co_return outcome;
        }
        remove(email, p.id);
        outcome.created.append(*created);
    }
    co_return outcome;
}

} // namespace vantrel
