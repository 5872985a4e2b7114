#include "ResultWindowShots.h"

#include "AccountTesting.h"
#include "StandInGeneration.h"
#include "TestEnvironment.h"

#include "app/AppServices.h"
#include "app/RunOutcomeText.h"
#include "execution/ExecutionServices.h"
#include "execution/LoadingStateManager.h"
#include "platform/fake/FakePasteboard.h"
#include "ui/result/AIResultWindow.h"
#include "ui/result/AIResultWindowController.h"
#include "ui/result/FocusableTextField.h"
#include "ui/design/MessageText.h"
#include "ui/result/NonActivatingWindow.h"
#include "ui/result/TranscriptEntry.h"

#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

// Both startLoading and every controller that open() builds use this id, so the loading state
// started in writeShots belongs to the window that is shown.
const QString kRequest = QStringLiteral("fix-grammar_1765712000.25");
const QString kAnswer = QStringLiteral(
    "They're going to the meeting tomorrow, and they want the slides ready by noon.\n\n"
    "Changes: \"their\" → \"they're\", \"tomorow\" → \"tomorrow\", \"wants\" → \"want\".");

// Runs the event loop for ms milliseconds, so queued events and timers are handled before a grab;
// a plain sleep would block them.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A signed-in account on a stand-in backend and one result window, as a popup run opens it.
class Scene
{
public:
    Scene()
    {
        world.services();   // the composition root before anything signs in
        signInWithoutShortcuts(world);
        services = AIResultWindowServices::from(world.services());
        // Copying from the window goes to the fake pasteboard rather than the system one.
        services.pasteboard = &pasteboard;
    }

    AIResultWindow *open(const QString &title = QStringLiteral("Fix grammar"))
    {
        // The old controller is destroyed before the new one is built, so only one result window
        // exists at a time.
        controller.reset();
        controller = std::make_unique<AIResultWindowController>(services, title, QString(), "gemini-2.5-flash", kRequest);
        controller->window()->move(0, 0);
        controller->show();
        spin(30);
        return controller->content();
    }
    void deliver(const QString &text, bool success = true)
    {
        controller->content()->showFirstAnswer(text, success);
        spin(40);
    }
    bool followUp(const QString &text, int turns)
    {
        AIResultWindow *window = controller->content();
        // The user types in the field, wherever the focus was.
        window->inputField()->setFocus(Qt::MouseFocusReason);
        window->inputField()->setPlainText(text);
        window->send();
        // Done only when generation has stopped and the history holds exactly `turns` entries. A
        // run that ends without reaching that count waits out the 10 seconds and returns false.
        const bool done = waitUntil([&] { return !window->isGenerating() && window->conversationHistory().size() == turns; }, 10000);
        spin(400);   // the transcript's scroll settles
        return done;
    }

    TestEnvironment world;
    AIResultWindowServices services;
    platform::FakePasteboard pasteboard;
    std::unique_ptr<AIResultWindowController> controller;
};

// A failed write is reported on stderr and returns false, which the caller treats as a stop.
bool save(QWidget *widget, const QString &dir, const QString &state, const QString &theme)
{
    const QString file = QStringLiteral("%1/result-%2-%3.png").arg(dir, state, theme);
    if (widget->grab().save(file))
        return true;
    std::fprintf(stderr, "ui-gallery: cannot write %s\n", qPrintable(file));
    return false;
}

int writeShots(const QString &dir, const QString &theme)
{
    Scene scene;
    int written = 0;
    // Counts only pictures that were saved; a false return makes writeShots return -1.
    auto shoot = [&](const char *state) {
        if (!save(scene.controller->window(), dir, QLatin1String(state), theme))
            return false;
        ++written;
        return true;
    };

    // Waiting: the overlay covers the window once the run's loading state shows.
    LoadingStateManager *loading = scene.world.services().execution().loadingState();
    // Started before the window opens, so the window appears with a run already loading.
    loading->startLoading(kRequest, OutputAction::Popup, "gemini-2.5-flash");
    scene.open();
    if (!waitUntil([&] { return loading->getLoadingState(kRequest) && loading->getLoadingState(kRequest)->isVisible; }))
        return -1;
    // Gives the overlay time to settle before the grab.
    spin(450);
    if (!shoot("loading"))
        return -1;
    // Cancelling removes the overlay and leaves the window with no answer yet, which is the
    // waiting picture.
    loading->cancelLoading(kRequest);
    spin(60);
    if (!shoot("waiting"))
        return -1;

    scene.deliver(kAnswer);
    if (!shoot("answer"))
        return -1;
    // The answer as Tab leaves it: a stop of its own, read out by a screen reader.
    QWidget *answerText = scene.controller->content()->entries().first()->textView();
    // The window must be active for the focus set next to land on the answer text.
    scene.controller->window()->activateWindow();
    answerText->setFocus(Qt::TabFocusReason);
    spin(40);
    if (!shoot("answer-focused"))
        return -1;

    auto &generation = scene.world.backend().module<StandInGeneration>();
    generation.textOverride = QStringLiteral("They're meeting tomorrow and want the slides by noon.");
    if (!scene.followUp(QStringLiteral("Can you make it shorter?"), 2))
        return -1;
    generation.textOverride.reset();
    // One 503 on the generate route hits the second follow-up; `times` = 1 lets later calls to
    // that route behave as usual.
    RouteOverride failing;
    failing.status = 503;
    failing.times = 1;
    scene.world.backend().overrideRoute("POST", QStringLiteral("/v2/ai/generate"), failing);
    if (!scene.followUp(QStringLiteral("And in German?"), 4))
        return -1;
    // Left in the field without sending, so the picture shows a draft under the transcript.
    scene.controller->content()->inputField()->setPlainText(QStringLiteral("And in German, please"));
    spin(40);
    if (!shoot("conversation"))
        return -1;

    scene.open(QStringLiteral("Summarize"));
    // `false` marks this first answer as a failed run.
    scene.deliver(QStringLiteral("Insufficient credits: You need 3 credits for this request but have 0 left. "
                                 "Buy more credits or wait for your monthly credits to renew."),
                  false);
    if (!shoot("error"))
        return -1;

    scene.open(QStringLiteral("Translate to German"));
    // The update notice is built from the services' download page and delivered as a failed
    // answer.
    scene.deliver(RunOutcomeText::updateRequired(scene.services.downloadPage), false);
    if (!shoot("update-required"))
        return -1;
    return written;
}

} // namespace

int writeResultWindowShots(const QString &dir, const QString &theme)
{
    return writeShots(dir, theme);
}
