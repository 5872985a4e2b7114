#pragma once

#include "FakeShellSurface.h"
#include "TestEnvironment.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace vantrel {
struct PopupAnswer;
class AIResultWindowController;
class AppDelegate;
class GlobalHotkeys;
class ResultWindowPresenter;
}

namespace vantrel::testing {

// The text actions as the application wires them, in one process: the composition root over
// the stand-in backend, the delegate (on a fake surface) launched with its hot keys, and the
// presenter that opens result windows. With Desktop::X11 the hot keys, the copy keystroke and
// the clipboard are the X server's; otherwise fakes. A user is signed in without shortcuts.
class TextActionRig
{
public:
    // `prepare` sees the environment before any service is built: the services take their
    // desktop layers and timings when they are made.
    explicit TextActionRig(Desktop desktop = Desktop::Fakes, const std::function<void(TestEnvironment &)> &prepare = {});
    ~TextActionRig();

    TestEnvironment &world() { return m_world; }
    AppServices &services() { return m_world.services(); }
    AppDelegate *delegate() const { return m_delegate.get(); }
    GlobalHotkeys *hotkeys() const { return m_hotkeys; }
    ResultWindowPresenter *presenter() const { return m_presenter.get(); }
    FakeShellSurface &surface() { return m_surface; }
    QString userId() const { return m_userId; }

    // Adds a shortcut to the user's list in the stand-in (keys as key labels, "⌘+K").
    void add(const QString &name, const QString &keys, const QString &action = QStringLiteral("popup"),
             const QString &promptTemplate = QStringLiteral("Fix this:"));
    // One registration pass to its end.
    bool registerAll();
    // The result window of the latest popup run while it is open.
    AIResultWindowController *window() const;
    // The steps of runs as they reached the stand-in, in order: preflight, generate, settle, history.
    QStringList steps();
    // The popup runs' answers delivered so far.
    QList<PopupAnswer> results() const;

private:
    TestEnvironment m_world;
    QString m_userId;
    FakeShellSurface m_surface;
    std::unique_ptr<AppDelegate> m_delegate;
    GlobalHotkeys *m_hotkeys = nullptr;
    std::unique_ptr<ResultWindowPresenter> m_presenter;
    QList<PopupAnswer> m_results;
};

} // namespace vantrel::testing
