#pragma once

#include <QObject>
#include <QString>

#include <chrono>

namespace vantrel::platform {

// Joins a D-Bus bus by its address (QDBusConnection::connectToBus) without making the application
// wait on a bus that does not answer. The address may be a list: each is tried in turn, and the
// first that answers is joined. Qt's connectToBus blocks its caller, and holds Qt's own D-Bus
// thread (every connection of the process, the session bus too) until libdbus gives up on the
// bus's greeting; a bus daemon that hung once froze the whole application for minutes. So the bus
// is first asked, off the application's thread and with a deadline, the question every client
// starts with (its authentication); only a bus that answered is handed to Qt, from that thread
// too. Each address of a list (a unix socket or tcp) has the same deadline to answer; one that
// cannot be asked first (a transport that starts a program) is passed over. A list none of whose
// buses answers is asked again a bounded number of times, then given up on until join() is called
// anew.
class BoundedBusJoin : public QObject
{
    Q_OBJECT
public:
    struct Bounds {
        std::chrono::milliseconds answerWithin{3000};
        int attempts = 3;
        std::chrono::milliseconds pause{500};
    };

    // Each join names its connection (QDBusConnection's name) by this prefix and a number of its
    // own, so that a late attempt of an earlier join can never hand over its connection.
    explicit BoundedBusJoin(QString namePrefix, QObject *parent = nullptr);
    BoundedBusJoin(QString namePrefix, Bounds bounds, QObject *parent = nullptr);
    ~BoundedBusJoin() override;

    // Returns at once; joined() or failed() follows. A join under way is dropped, and so is a
    // connection already made.
    void join(const QString &address);
    // Closes the connection; a join under way is dropped.
    void leave();
    bool isJoined() const { return !m_connectionName.isEmpty(); }
    // The name of the connection while joined, else empty.
    QString connectionName() const { return m_connectionName; }

Q_SIGNALS:
    void joined();
    // After the last attempt, or at once where the bus refused us.
    void failed(const QString &why);

private:
    struct Outcome {
        QString name;
        bool connected = false;
        bool answered = false; // a bus of the list answered our first question
        bool askAgain = false; // none answered, and one may yet
        QString why;
    };
    void attempt(const QString &address, int number);
    void finish(quint64 generation, const QString &address, int number, const Outcome &outcome);

    QString m_namePrefix;
    Bounds m_bounds;
    QString m_connectionName;
    // Bumped by each join() and leave(): the outcome of an earlier attempt is dropped when it comes.
    quint64 m_generation = 0;
};

} // namespace vantrel::platform
