#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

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

    explicit SingleInstance(QString serviceName = applicationId, QDBusConnection bus = QDBusConnection::sessionBus(),
                            QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the name, or asks its holder to show itself. Call once, before the event loop runs.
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
    QString m_serviceName;
    QDBusConnection m_bus;
    bool m_registered = false;
};

} // namespace vantrel
