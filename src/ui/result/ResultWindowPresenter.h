#pragma once

#include "ui/result/AIResultWindowController.h"
#include "ui/result/AIResultWindowServices.h"

#include <QObject>
#include <QPointer>

namespace vantrel {

class AppDelegate;
class ShortcutDispatcher;

// Carries out on the desktop what the shortcut runs ask for: a popup run closes the result
// window of an earlier run and opens its own, which the delegate adopts until it closes; a
// clipboard run animates the status icon while it lasts; a run that ends silently beeps.
class ResultWindowPresenter : public QObject
{
    Q_OBJECT
public:
    ResultWindowPresenter(ShortcutDispatcher *dispatcher, AppDelegate *delegate, const AIResultWindowServices &services,
                          QObject *parent = nullptr);

    // The window of the latest popup run while the delegate keeps it.
    AIResultWindowController *current() const;

Q_SIGNALS:
    void resultWindowOpened(vantrel::AIResultWindowController *controller);

private:
    void open(const QString &title, const QString &modelName, const QString &requestId);

    QPointer<AppDelegate> m_delegate;
    AIResultWindowServices m_services;
};

} // namespace vantrel
