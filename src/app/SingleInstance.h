#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <future>

namespace vantrel {

// One running application per desktop session. The first process takes the application's
// name on the session bus and answers the freedesktop "Activate" call there; a later launch
// finds the name taken, asks the running process to show itself and steps aside. Without a
// session bus every launch runs on its own.
//
// Which launch is first is settled before the bus answers: the first locks a file of the
// session's own in the user's runtime folder, and holds it for as long as it runs (the system
// lets go of it however the process ends). The bus round trips then no longer stand before the
// first process's window.
class SingleInstance : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    static inline const QString applicationId = QStringLiteral("com.vantrel.app");

    enum class Role {
        Primary,    // this process is the session's first, and holds (or is taking) the name
        Secondary,  // another process holds it and was asked to show itself
        Unanswered, // another process holds it but did not answer
        Alone,      // no session bus: nobody to ask, run anyway
    };

    // The session bus by default, connected when the claim starts.
    explicit SingleInstance(QString serviceName = applicationId, QObject *parent = nullptr);
    SingleInstance(QString serviceName, QDBusConnection bus, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Starts the claim on a thread of its own: connecting to the bus and its answers are round
    // trips a launch can spend building what it will show. Nothing may show, or start its work,
    // before claim() has answered.
    void startClaim();
    // Takes the name, or asks its holder to show itself; waits for a claim already started
    // unless this process holds the session's lock. Call once, before the event loop runs.
    Role claim();
    QString serviceName() const { return m_serviceName; }
    // "/com/vantrel/app" for "com.vantrel.app", as the freedesktop interface expects.
    static QString objectPath(const QString &serviceName);

public Q_SLOTS:
    // The freedesktop interface's entry point: another launch (or the desktop) wants us shown.
    Q_SCRIPTABLE void Activate(const QVariantMap &platformData);

Q_SIGNALS:
    void activationRequested();

private:
    enum class Lock { Unavailable, Held, HeldByAnother };
    Lock lockSession();
    Role claimOn(const QDBusConnection &bus, Lock lock);
    Role activateRunning(const QString &path);

    QString m_serviceName;
    std::function<QDBusConnection()> m_connect;
    QString m_lockPath; // none: no lock, the bus alone decides
    int m_lockFile = -1;
    Lock m_lock = Lock::Unavailable;
    std::future<Role> m_claim;
    // Set by the claim; read once it has answered.
    QDBusConnection m_bus{QString()};
    bool m_registered = false;
};

} // namespace vantrel
