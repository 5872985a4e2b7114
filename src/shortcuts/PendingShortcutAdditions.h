#pragma once

#include "shortcuts/Shortcut.h"
#include "shortcuts/ShortcutV2.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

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

    // patience: the longest a settling waits for the outcome of an addition another one is sending.
    PendingShortcutAdditions(ShortcutsClientV2 *client, QSettings *settings, Clock clock, std::chrono::milliseconds patience,
                             QObject *parent = nullptr);

    // The account's additions that read as shortcuts. An entry that does not stays stored as
    // it is, through every later change of the list.
    QList<Shortcut> of(const QString &email) const;
    bool contains(const QString &email, const QString &id) const;
    // An addition sent and not confirmed. False when the settings file could not be written, or
    // when what is stored there cannot be read (it is never written over): the addition lasts for
    // this run only. An entry with the shortcut's id is replaced: an addition sent again is still
    // one addition.
    bool add(const QString &email, const Shortcut &shortcut);
    // The pending entry with the shortcut's id becomes the shortcut; false when there is none.
    bool replace(const QString &email, const Shortcut &shortcut);
    void remove(const QString &email, const QString &id);
    // The user deleted the addition before the backend confirmed it: it is sent no more. A creation
    // of it may have reached the backend with its answer lost: the next settling deletes the record
    // that holds what it sent, if the backend has one. One whose request is under way, the settling
    // sending it deletes once it has the record; without one (no answer), the next settling does.
    void withdraw(const QString &email, const QString &id);
    // Whether the account's additions are all in the settings; false while some last for this
    // run only.
    bool isWritten(const QString &email) const { return !m_unwritten.contains(email); }

    // Whether the backend's record may be the pending addition: it holds what one of the
    // addition's creations sent (whose answer may have been lost), or what the addition holds now.
    bool standsFor(const ShortcutV2 &record, const Shortcut &pending) const;

    struct Outcome {
        QList<ShortcutV2> created; // records made by the additions sent now
        // Records of the loaded list as the additions they stand for made them since it was read.
        QList<ShortcutV2> updated;
        // Ids of records that stood for an addition deleted since: the list does not show them.
        // Deleted now; or by the settling sending that addition; or, refused, by the next settling.
        QStringList removed;
        QString failure;           // the failure that stopped the sending; empty when none did
        // An addition was left to the settling under way beside this one, whose outcome did not
        // come within the patience.
        bool skippedInFlight = false;
    };
    // Settles the account's additions against the list just loaded: one the list holds already
    // (its answer was lost) is taken as it is, brought up to an edit made since; the others are
    // sent, one by one, until one fails or sessionEnded() says the account's session is over. One
    // that another settling is sending is not sent again: its outcome is this one's too.
    // Once the backend has answered with an addition's record, the addition waits no more (made()),
    // whatever the user did meanwhile: a deletion deletes the record, an edit goes to it once, and
    // an edit it still lacks after that is the store's to send, as a change of the record.
    // Bound: one creation request per addition, one change after it and one deletion, for each
    // settling.
    QCoro::Task<Outcome> settle(QString email, QList<ShortcutV2> loaded, std::function<bool()> sessionEnded);

Q_SIGNALS:
    // A settling ended the sending of an addition.
    void sendingEnded();
    // The backend holds the account's addition as the record: it waits no more. Told as it
    // happens, before the settling's outcome is in.
    void made(const QString &email, const QString &id, const vantrel::ShortcutV2 &record);
    // A settling found an addition another one is sending, and waits for its outcome.
    void waitsForSending();

private:
    // The account's additions become the list: in the settings, or for this run when they cannot
    // take it. False in the second case.
    bool write(const QString &email, const QList<Shortcut> &pending);
    bool store(const QString &email, const QList<Shortcut> &pending);
    // Deletes the records of the account's withdrawn additions that the list holds; adds their ids
    // to the outcome. Bound: one deletion per record for each settling.
    QCoro::Task<void> deleteWithdrawn(QString email, QList<ShortcutV2> loaded, std::function<bool()> sessionEnded,
                                      Outcome *outcome);
    // Takes the additions the list holds already. Returns the records that stand for an addition
    // edited since, each with the addition as it is now.
    QList<QPair<ShortcutV2, Shortcut>> adoptLost(const QString &email, const QList<ShortcutV2> &loaded);
    // The backend answered with the addition's record, which holds the addition as `holds` was. Checked
    // against the addition as it is now, after every answer: deleted, the record is deleted; edited
    // since and followUp, the edit goes to the record; then the addition is made. The record goes
    // to the outcome's updated (listed: in the loaded list) or created.
    QCoro::Task<void> conclude(QString email, Shortcut holds, ShortcutV2 record, bool followUp, bool listed,
                               std::function<bool()> sessionEnded, Outcome *outcome);
    std::optional<Shortcut> entry(const QString &email, const QString &id) const;
    void forgetWithdrawal(const QString &email, const QString &id);
    void sent(const Shortcut &shortcut);

    struct Sending {
        std::optional<ShortcutV2> record; // none: refused, or deleted locally meanwhile
        QString failure;                  // empty: not refused
    };

    QPointer<ShortcutsClientV2> m_client;
    QSettings *m_settings;
    Clock m_clock;
    std::chrono::milliseconds m_patience;
    QSet<QString> m_inFlight; // additions a settling is sending (a creation, or an edit to their record)
    QHash<QString, Sending> m_lastSending; // by addition id: how its latest sending ended
    // By addition id, what each of its creations sent while it waits: the backend may have made
    // any of them (an answer lost), and the user may have edited the addition since. For this run.
    QHash<QString, QList<Shortcut>> m_sent;
    // Per account, what the creations of each addition the user deleted sent, until a settling has
    // found whether the backend holds a record of it (and deleted it). For this run.
    struct Withdrawn {
        QString id;
        QList<Shortcut> sent;
    };
    QHash<QString, QList<Withdrawn>> m_withdrawn;
    QSet<QString> m_deleting; // records a settling is deleting for a withdrawn addition
    // Per account, its additions as they stood when the settings could not take them: for this
    // run they are the account's additions, in place of what the settings hold.
    QHash<QString, QList<Shortcut>> m_unwritten;
};

} // namespace vantrel
