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
class SingleInstance : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    static inline const QString applicationId = QStringLiteral("com.vantrel.app");

    enum class Role {
        Primary,    // this process holds the name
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
    // Takes the name, or asks its holder to show itself; waits for a claim already started.
    // Call once, before the event loop runs.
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
    Role claimOn(const QDBusConnection &bus);

    QString m_serviceName;
    std::function<QDBusConnection()> m_connect;
    std::future<Role> m_claim;
    // Set by the claim; read once it has answered.
    QDBusConnection m_bus{QString()};
    bool m_registered = false;
};

} // namespace vantrel
