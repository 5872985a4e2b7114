#pragma once

#include "account/FirebaseUser.h"
#include "core/TaskQueue.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <optional>

class QSettings;

namespace vantrel {

namespace platform {
class SecretStore;
}

// Keeps one copy of the session record in the user's keychain, so the session survives a
// restart. Every read goes to the keychain; nothing is cached here.
//
// Each call is awaited and never blocks: the keychain may first ask the user to unlock it, for
// as long as they need. Calls reach the keychain one at a time in the order they were made, so
// a removal never overtakes the store before it and one unlock prompt shows at a time. The
// published state tells what the user must know: that the saved sign-in could not be read,
// that there is no keychain, that a sign-out could not remove the saved sign-in yet, or that the
// current sign-in could not be saved.
//
// A removal that does not get through (the user dismissed the unlock prompt, the keychain
// failed, the application quit first) is remembered in the settings until it does: while it is
// pending no session is read from the keychain, in this run or a later one, and the next call
// that may ask the keychain removes the item instead. A new session stored over it ends it.
// A store marks the item the same way until it gets through: a sign-in the keychain did not
// take never lets the session stored before it (another account's, maybe) come back.
class KeychainManager : public QObject
{
    Q_OBJECT
public:
    enum class ReadProblem {
        None,
        Unreadable, // locked (the unlock prompt was dismissed) or another keychain error
        NoKeychain, // no Secret Service answers: nothing can be read or kept
        NotRemoved, // a removal did not get through: the saved sign-in is still in the keychain
    };
    Q_ENUM(ReadProblem)

    // The secret store holds the item; the settings keep the mark of a removal that did not get
    // through, across runs.
    KeychainManager(platform::SecretStore *store, QSettings *settings, QObject *parent = nullptr);

    static inline const QString service = QStringLiteral("com.vantrel.app");
    static inline const QString sessionKey = QStringLiteral("firebase_session");

    // False when the keychain did not take the record: the sign-in lasts for this run only.
    QCoro::Task<bool> storeSession(const FirebaseUser &user);
    // None where nothing is stored, the record cannot be decoded, or the keychain could not be
    // read (readProblem() tells).
    QCoro::Task<std::optional<FirebaseUser>> loadSession();
    QCoro::Task<void> clearSession();

    // The outcome of the last read or removal; any call that reached the keychain clears it.
    ReadProblem readProblem() const { return m_readProblem; }
    // A removal asked for has not got through yet (kept in the settings across runs).
    bool sessionRemovalPending() const;
    // The last store of a session failed.
    bool sessionNotKept() const { return m_sessionNotKept; }
    // The settings file did not take the mark of the removal (or store) asked for last: while it
    // has not got through, the next start finds the saved sign-in and signs that user back in.
    // Changes are announced with readProblemChanged().
    bool removalMarkNotSaved() const { return m_removalMarkNotSaved; }

    // Once the user dismissed the unlock prompt, reads answer Unreadable (or NotRemoved) without
    // asking the keychain again (no prompt at every periodic check) until the user asks for one
    // here, or a store or removal reached the keychain.
    void allowUnlockPrompt() { m_holdReads = false; }

Q_SIGNALS:
    void readProblemChanged();
    void sessionNotKeptChanged();

private:
    void setReadProblem(ReadProblem problem);
    void setSessionNotKept(bool notKept);
    void setRemovalMarkNotSaved(bool notSaved);
    // A call reached the keychain and it answered normally.
    void keychainAnswered();
    // Holding the queue's turn: removes the item; ticket is m_writesAsked when the caller asked.
    QCoro::Task<void> removeSession(platform::SecretStore *secrets, QSettings *settings, quint64 ticket);

    QPointer<platform::SecretStore> m_store;
    QPointer<QSettings> m_settings;
    TaskQueue m_queue;
    // Stores and removals asked for so far: a removal's mark is dropped only by the last of them.
    quint64 m_writesAsked = 0;
    ReadProblem m_readProblem = ReadProblem::None;
    bool m_sessionNotKept = false;
    bool m_removalMarkNotSaved = false;
    bool m_holdReads = false;
};

} // namespace vantrel
