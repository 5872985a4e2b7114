#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

namespace vantrel {

// The literal names that join the subsystems.
namespace Notifications {
inline const QString ClosePromptHistoryWindow = QStringLiteral("ClosePromptHistoryWindow");
}

struct Notification {
    QString name;
    QVariant object;
};

// In-process notifications by literal name. Observers are tied to a context object and
// vanish with it; delivery is synchronous, on the posting (main) thread.
class NotificationCenter : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const Notification &)>;


    void observe(const QString &name, const QObject *context, Handler handler);
    void removeObserver(const QObject *context, const QString &name = {});
    void post(const QString &name, const QVariant &object = {});

Q_SIGNALS:
    void posted(const vantrel::Notification &notification);

private:
    struct Observer {
        QString name;
        QPointer<const QObject> context;
        Handler handler;
        quint64 id;
    };
    std::vector<Observer> m_observers;
    quint64 m_nextId = 1;
};

} // namespace vantrel
