#pragma once

#include "shortcuts/Shortcut.h"
#include "shortcuts/ShortcutV2.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <functional>

class QSettings;

namespace vantrel {

class ShortcutsClientV2;

// Additions the backend never confirmed, kept per account e-mail in the settings
// ("pending_shortcuts") and settled on each refresh of that account's list, until the
// backend holds them or the user deletes them. When the settings cannot take an account's
// additions, they are kept for this run instead, and go on being settled the same way: an
// addition is never dropped because it could not be written.
class PendingShortcutAdditions : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    PendingShortcutAdditions(ShortcutsClientV2 *client, QSettings *settings, Clock clock, QObject *parent = nullptr);

    // The account's additions that read as shortcuts. An entry that does not stays stored as
    // it is, through every later change of the list.
    QList<Shortcut> of(const QString &email) const;
    bool contains(const QString &email, const QString &id) const;
    // False when the settings file could not be written, or when what is stored there cannot be
    // read (it is never written over): the addition lasts for this run only. An entry with the
    // shortcut's id is replaced: an addition sent again is still one addition.
    bool add(const QString &email, const Shortcut &shortcut);
    // The pending entry with the shortcut's id becomes the shortcut; false when there is none.
    bool replace(const QString &email, const Shortcut &shortcut);
    void remove(const QString &email, const QString &id);
    // Whether the account's additions are all in the settings; false while some last for this
    // run only.
    bool isWritten(const QString &email) const { return !m_unwritten.contains(email); }

    struct Outcome {
        QList<ShortcutV2> created; // records made by the additions sent now
        QString failure;           // the failure that stopped the sending; empty when none did
        // An addition was left to the settling under way beside this one, which alone learns its
        // outcome.
        bool skippedInFlight = false;
    };
    // Settles the account's additions against the list just loaded: one the list holds already
    // (its answer was lost) is taken as it is; the others are sent, one by one, until one
    // fails or sessionEnded() says the account's session is over.
    QCoro::Task<Outcome> settle(QString email, QList<ShortcutV2> loaded, std::function<bool()> sessionEnded);

private:
    // The account's additions become the list: in the settings, or for this run when they cannot
    // take it. False in the second case.
    bool write(const QString &email, const QList<Shortcut> &pending);
    bool store(const QString &email, const QList<Shortcut> &pending);
    void adoptLost(const QString &email, const QList<ShortcutV2> &loaded);

    QPointer<ShortcutsClientV2> m_client;
    QSettings *m_settings;
    Clock m_clock;
    QSet<QString> m_inFlight; // additions whose creation is under way
    // Per account, its additions as they stood when the settings could not take them: for this
    // run they are the account's additions, in place of what the settings hold.
    QHash<QString, QList<Shortcut>> m_unwritten;
};

} // namespace vantrel
