#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <chrono>
#include <functional>
#include <optional>

namespace vantrel::testing {

// One event as it reached the desktop's accessibility bus, with what its source said of itself
// when asked right after (a screen reader asks the same way: name, description and role).
struct AccessibilityBusEvent {
    QString kind;   // the AT-SPI event name: "object:state-changed:showing", "focus:", ...
    int detail1 = 0;
    int detail2 = 0;
    QVariant data;  // the event's own value: inserted text, a new name, ...
    QString sender; // the application's bus name
    QString path;   // the source object
    QString name;
    QString description;
    QString role;   // AT-SPI's role name: "notification", "push button", ...
    bool described = false;
    // The source did not answer when asked (it was gone by then).
    bool gone = false;
    int answers = 0;

    QString toString() const;
};

// A client of the session's accessibility bus that asks for every object and focus event, as a
// screen reader does, and records them in the order the bus delivers them. The applications'
// bridges send only the events some client registered for; this one registers for all of them.
// Sources are asked for their name, description and role without blocking, so the application
// under test may run in this very process.
class AccessibilityBusListener : public QObject
{
    Q_OBJECT
public:
    explicit AccessibilityBusListener(QObject *parent = nullptr);
    ~AccessibilityBusListener() override;

    // Whether join() waits until this process's own bridge sends to the listener (the application
    // under test runs in this process), or only registers (it runs as a program of its own).
    enum class OwnBridge { Asked, NotAsked };
    // Empty once registered (and, where asked, once this process's own bridge sends to the
    // listener), else why not. Needs the application object.
    QString join(OwnBridge own = OwnBridge::Asked);

    const QList<AccessibilityBusEvent> &events() const { return m_events; }
    // Forgets what was heard; answers still owed about it are dropped when they come.
    void clear()
    {
        m_events.clear();
        ++m_generation;
    }

    // Waits (running the event loop) until an event that the predicate accepts has been heard and
    // its source described; the first such event, or nothing after the time-out.
    std::optional<AccessibilityBusEvent> waitFor(const std::function<bool(const AccessibilityBusEvent &)> &accepts,
                                                 std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Lets every question to the sources heard so far be answered.
    void settle(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Asks each source this long after its event came, as a screen reader busy speaking comes to
    // the next event late; by default at once.
    void setQuestionDelay(std::chrono::milliseconds delay) { m_questionDelay = delay; }

    // Calls a method of an event's source on the bus and waits (running the event loop, so that
    // the source may be this very process) for its answer: a reply or an error. A question this
    // very process never answers ends the program, naming the question.
    QDBusMessage call(const AccessibilityBusEvent &source, const QString &interface, const QString &method,
                      const QVariantList &arguments = {}, std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // Waits until every event this process's own bridge sent up to now has been heard and
    // described: one question to the bridge, whose answer the bus delivers after everything the
    // bridge sent before it. A clear() after it forgets all that was sent before, and nothing sent
    // before comes in after. False when the bridge did not answer.
    bool catchUp();

    // The described events that a screen reader like Orca speaks by themselves: a notification that
    // starts showing, and a control that takes the focus.
    QList<AccessibilityBusEvent> spoken() const;
    QString describe() const; // every event, one a line, for failure messages

private Q_SLOTS:
    void heard(const QDBusMessage &message);

private:
    enum class Question { Name, Description, Role };
    void ask(int index, const QList<Question> &questions);

    QDBusConnection m_bus{QString()};
    QString m_connectionName;
    QString m_ownBridge; // this process's bridge, on the bus
    QList<AccessibilityBusEvent> m_events;
    int m_unanswered = 0;
    int m_generation = 0;
    std::chrono::milliseconds m_questionDelay{0};
};

} // namespace vantrel::testing
