#pragma once

#include "ui/result/AIResultWindowController.h"
#include "ui/result/AIResultWindowServices.h"

#include "app/PopupSink.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace vantrel {

class AppDelegate;

// The result window of the popup sink's runs: a popup run closes the window of an earlier run
// and opens it again for its own, and the run's answer reaches the window whose request id it
// carries. The one result window is kept from run to run; the delegate hears when it opens and
// closes.
//
// The window opens on the turn after the run asked for it: by then the run's first request has
// gone out, and building and painting the window happen while it travels.
class ResultWindowPresenter : public QObject
{
    Q_OBJECT
public:
    ResultWindowPresenter(PopupSink *popups, AppDelegate *delegate, const AIResultWindowServices &services,
                          QObject *parent = nullptr);
    ~ResultWindowPresenter() override;

    // The window of the latest popup run while it is open.
    AIResultWindowController *current() const;

Q_SIGNALS:
    void resultWindowOpened(vantrel::AIResultWindowController *controller);

private:
    struct Run {
        QString title;
        QString modelName;
        QString requestId;
    };
    void open(const QString &title, const QString &modelName, const QString &requestId);
    void openNow();
    void deliver(const PopupAnswer &answer);

    QPointer<AppDelegate> m_delegate;
    AIResultWindowServices m_services;
    AIResultWindowController *m_controller = nullptr;
    // The latest popup run: only its answer reaches the window.
    QString m_requestId;
    // Asked for, not opened yet; and its answer if that came first.
    std::optional<Run> m_opening;
    std::optional<PopupAnswer> m_early;
};

} // namespace vantrel
