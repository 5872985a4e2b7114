#pragma once

#include "core/platform/ScreenReaderPresence.h"

#include <QSet>
#include <QString>

#include <utility>

class QDBusServiceWatcher;
class QTimer;

namespace vantrel::platform {

class BoundedBusJoin;

// Whether a screen reader runs now, from the accessibility bus: a reader asks the bus's registry
// (at-spi2-core's, org.a11y.atspi.Registry) for the events it listens to, and holds keys of its
// own before the application in front sees them: a keystroke listener of the bus's key
// controller that may consume every key and follows releases too, as Orca's for its modifier
// key. The registry drops both when the reader leaves the bus. A client that only listens (an
// on-screen keyboard following the focus) or acts on key presses of its own (an accessibility
// inspector's hot keys) is no reader. The session's flags (org.a11y.Status) cannot tell it: a
// reader sets IsEnabled as it starts and never clears it, the launcher keeps it for later
// logins, and Orca started by hand leaves ScreenReaderEnabled off. Applications only ask the
// registry what is listened to; they register nothing.
//
// The bus is joined once its launcher (org.a11y.Bus on the session bus) is there, never started
// by us; without it no reader runs. Every call is asynchronous and bounded: a launcher or
// registry slow to answer is asked again a few times, and otherwise the last word stands. The
// join itself never holds the application either (BoundedBusJoin).
class AtSpiScreenReaderPresence : public ScreenReaderPresence
{
    Q_OBJECT
public:
    explicit AtSpiScreenReaderPresence(QObject *parent = nullptr);
    ~AtSpiScreenReaderPresence() override;

    ScreenReader current() const override;
    // The name of our connection to the accessibility bus (QDBusConnection's); empty while none.
    QString busConnectionName() const;

Q_SIGNALS:
    // The accessibility bus was joined: busConnectionName() names the new connection.
    void busJoined();

private Q_SLOTS:
    // A listener came or went: the registry is read again rather than the notice believed, so a
    // notice from anyone but the registry costs one read and changes nothing.
    void onListenersChanged();

private:
    void watchLauncher();
    void askAddress(int attempt);
    void join(const QString &address);
    void onJoined();
    void leave();
    void readListeners(int attempt = 1);
    void readKeyTakers(QSet<std::pair<QString, QString>> listeners, int attempt = 1);
    void setListeners(QSet<std::pair<QString, QString>> listeners, QSet<QString> keyTakers = {});

    BoundedBusJoin *m_busJoin;
    bool m_joined = false;
    // Bumped whenever the bus is joined or left: answers from an earlier join are dropped.
    quint64 m_generation = 0;
    bool m_reading = false;
    bool m_readAgain = false;
    QDBusServiceWatcher *m_registryWatch = nullptr;
    QSet<std::pair<QString, QString>> m_listeners; // (bus name, event) of every other client
    QSet<QString> m_keyTakers; // bus names of the clients that may consume keys before the application
    // A reader registers the keys it takes with no notice of its own, after or before its
    // events: while some client listens and none takes keys, the registry is asked again a few
    // times.
    int m_keyChecksLeft = 0;
    QTimer *m_keyCheck = nullptr;
};

} // namespace vantrel::platform
