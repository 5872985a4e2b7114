#include "HistoryWindowShots.h"

#include "AccountTesting.h"
#include "StandInHistory.h"
#include "TestEnvironment.h"

#include "app/AppServices.h"
#include "core/IsoDate.h"
#include "history/PromptHistoryManager.h"
#include "platform/fake/FakePasteboard.h"
#include "shortcuts/ContentServices.h"
#include "ui/history/PresetMenuButton.h"
#include "ui/history/PromptHistoryHeader.h"
#include "ui/history/PromptHistoryDetailView.h"
#include "ui/history/PromptHistoryFilterBar.h"
#include "ui/history/PromptHistoryStatsView.h"
#include "ui/history/PromptHistoryTableModel.h"
#include "ui/history/PromptHistoryTableView.h"
#include "ui/history/PromptHistoryViewV2.h"
#include "ui/history/PromptHistoryWindowController.h"
#include "ui/history/StatCard.h"

#include "ui/design/CompactButton.h"
#include "ui/design/EasedScale.h"
#include "ui/design/HoverGrowth.h"
#include "ui/design/SearchField.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QEventLoop>
#include <QMenu>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace vantrel;
using namespace vantrel::testing;

namespace {
// One sample run; minutesAgo fixes its creation time relative to the environment clock and also
// derives its token counts and request id.
struct Run {
    const char *shortcut;
    const char *input;
    const char *output;
    const char *status;
    const char *model;
    double credits;
    int minutesAgo;
};

// Fifteen runs, each stored twice by Scene, so the window holds thirty records; the error and
// canceled runs have an empty output and zero credits.
const Run runs[] = {
    {"Fix grammar", "their going to the meeting tomorow, and they wants the slides ready by noon.",
     "They're going to the meeting tomorrow, and they want the slides ready by noon.", "success", "gemini-2.5-flash", 0.12, 4},
    {"Summarize", "The quarterly review covered revenue growth in three regions, the delayed launch of the mobile app, hiring plans for the second half and a proposal to consolidate the two support teams.",
     "Revenue grew in all three regions; the mobile launch slipped; hiring resumes in H2; support teams may merge.", "success", "gemini-2.5-pro", 0.86, 18},
    {"Translate to German", "Thank you for your quick reply. I will send the signed contract on Monday.",
     "Vielen Dank für Ihre schnelle Antwort. Ich sende den unterschriebenen Vertrag am Montag.", "success", "gemini-2.5-flash", 0.09, 47},
    {"Explain code", "for (auto &[key, value] : map) total += value.size();",
     "", "error", "gemini-2.5-pro", 0, 75},
    {"Reply politely", "Can you get me the numbers by end of day? We needed them yesterday.",
     "Of course — I'll have the numbers to you by 5 pm today. Sorry for the delay.", "success", "gemini-2.5-flash", 0.15, 130},
    {"Make it shorter", "I wanted to reach out to let you know that, after a lot of careful consideration, we have decided to move forward with the second option.",
     "After careful thought, we're going with option two.", "success", "gemini-2.5-flash-lite", 0.03, 190},
    {"Fix grammar", "Me and him was at the station when the train arrived late.", "He and I were at the station when the train arrived late.",
     "success", "gemini-2.5-flash", 0.05, 260},
    {"Bullet points", "Agenda: budget review, new office lease, onboarding for the two interns, team offsite dates.",
     "• Budget review\n• New office lease\n• Onboarding for the two interns\n• Team offsite dates", "success", "gemini-2.5-flash", 0.07, 380},
    {"Summarize", "Release notes draft for version 2.3 with the new export dialog, faster search and many small fixes.", "",
     "canceled", "gemini-2.5-pro", 0, 500},
    {"Translate to French", "The meeting has been moved to Thursday at 10 am in room 4B.",
     "La réunion a été déplacée à jeudi à 10 h en salle 4B.", "success", "gemini-2.5-flash", 0.08, 720},
    {"Explain code", "SELECT name, count(*) FROM orders GROUP BY name HAVING count(*) > 3;",
     "This lists every customer name that has more than three orders, with the number of orders each.", "success", "gemini-2.5-pro", 0.64, 1500},
    {"Fix grammar", "Its been a long week but we finally shipped it.", "It's been a long week, but we finally shipped it.", "success",
     "gemini-2.5-flash", 0.04, 2900},
    {"Reply politely", "No, we can't do that discount.", "Unfortunately we aren't able to offer that discount, but I'd be glad to look at other options with you.",
     "success", "gemini-2.5-flash", 0.11, 4100},
    {"Make it shorter", "Please be advised that the office will be closed on the upcoming public holiday, and normal hours resume after.",
     "The office is closed on the public holiday.", "success", "gemini-2.5-flash-lite", 0.02, 5600},
    {"Summarize", "Notes from the customer interview: onboarding is confusing, pricing page is clear, wants SSO.", "Onboarding confuses; pricing is clear; SSO requested.",
     "success", "gemini-2.5-flash", 0.1, 7000},
};

// Runs a nested event loop for ms milliseconds so timers, animations and repaints proceed,
// blocking the caller meanwhile.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Whether a state the pictures wait for came; one that never comes fails the gallery rather
// than picture whatever is there instead.
bool reached(bool came, const char *what)
{
    if (!came)
        std::fprintf(stderr, "ui-gallery: %s\n", what);
    return came;
}

// One signed-in account on a stand-in backend with a week of runs, and its history window.
class Scene
{
public:
    Scene()
    {
        world.services();   // the composition root before anything signs in
        user = signInTestUser(world).userId;
        const QDateTime now = world.env().now();
        // The second round is twenty minutes older than the first: a run with minutesAgo 4 is
        // stored at 4 and at 24 minutes before now.
        for (int round = 0; round < 2; ++round) {
            for (const Run &run : runs) {
                // Example for minutesAgo 380 in round 1: shortcutId "bullet-points", createdAt 400
                // minutes ago, tokensInput 40 + 80 = 120, tokensOutput 25 + 20 = 45, requestId
                // "req_381".
                QJsonObject fields{{"shortcutName", run.shortcut}, {"shortcutId", QString::fromUtf8(run.shortcut).toLower().replace(' ', '-')},
                                   {"inputText", QString::fromUtf8(run.input)}, {"outputText", QString::fromUtf8(run.output)},
                                   {"status", run.status}, {"model", run.model},
                                   {"createdAt", IsoDate::formatWithMilliseconds(now.addSecs(-60 * (run.minutesAgo + round * 20)))},
                                   {"tokensInput", 40 + run.minutesAgo % 300}, {"tokensOutput", 25 + run.minutesAgo % 180},
                                   {"requestId", QStringLiteral("req_%1").arg(run.minutesAgo + round)}};
                // Runs without a positive charge (the error and the canceled one) carry no
                // creditsCharged field at all.
                if (run.credits > 0)
                    fields.insert("creditsCharged", run.credits);
                if (QLatin1String(run.status) == QLatin1String("error"))
                    fields.insert("errorMessage", "The model is overloaded. Please try again in a moment.");
                world.backend().module<StandInHistory>().add(user, fields);
            }
        }
        // The window uses the fake pasteboard, and the detail reveal is cut to 1 ms so the details
        // shot needs no long wait.
        PromptHistoryWindowServices services = PromptHistoryWindowServices::from(world.services());
        services.pasteboard = &pasteboard;
        services.detailReveal = std::chrono::milliseconds(1);
        controller = std::make_unique<PromptHistoryWindowController>(services);
        // A fixed geometry keeps every window picture the same size across themes.
        controller->window()->setGeometry(0, 0, 1200, 800);
        controller->show();
        view = controller->view();
        // Loaded means every page has been fetched, at least one record arrived, and the shared
        // history reports no request in flight.
        const bool loaded = waitUntil([this] {
            return !view->tableModel()->hasMore() && view->tableModel()->recordCount() > 0 && !loading();
        });
        ready = reached(loaded, "the history window did not load its runs");
        // A short spin lets the last load paint before any picture is taken.
        spin(50);
    }

    bool loading() { return world.services().content().history()->isLoading(); }
    // Waits for the history to go idle and then for one more short spin; false means it never went
    // idle.
    bool settle()
    {
        if (!reached(waitUntil([this] { return !loading(); }), "the history never finished loading"))
            return false;
        spin(60);
        return true;
    }

    TestEnvironment world;
    QString user;
    platform::FakePasteboard pasteboard;
    std::unique_ptr<PromptHistoryWindowController> controller;
    PromptHistoryViewV2 *view = nullptr;
    bool ready = false;   // the window shows every run
};

// Example: dir "out", state "list", theme "dark" writes out/history-list-dark.png from the
// widget's rendered pixels.
bool save(QWidget *widget, const QString &dir, const QString &state, const QString &theme)
{
    const QString file = QStringLiteral("%1/history-%2-%3.png").arg(dir, state, theme);
    if (widget->grab().save(file))
        return true;
    std::fprintf(stderr, "ui-gallery: cannot write %s\n", qPrintable(file));
    return false;
}
}

namespace {
int writeShots(const QString &dir, const QString &theme)
{
    Scene scene;
    if (!scene.ready)
        return -1;
    PromptHistoryViewV2 *view = scene.view;
    QWidget *window = scene.controller->window();
    int written = 0;
    // written counts only files that were actually saved; the first failed save makes writeShots
    // return -1.
    auto shoot = [&](QWidget *widget, const char *state) {
        if (!save(widget, dir, QLatin1String(state), theme))
            return false;
        ++written;
        return true;
    };

    // The second row is selected and the table focused, so the list picture shows a focused
    // selection.
    view->table()->selectRow(1);
    view->table()->setFocus();
    if (!shoot(window, "list"))
        return -1;

    // The date-range menu open: the chosen range is checked.
    QMenu *dates = view->filterBar()->presetButton()->menu();
    // The menu is grabbed on its own rather than through the window, and is hidden afterwards so
    // it does not cover later pictures.
    view->filterBar()->presetButton()->click();
    if (!reached(waitUntil([dates] { return dates->isVisible(); }), "the date-range menu did not open"))
        return -1;
    spin(60);
    if (!shoot(dates, "date-menu"))
        return -1;
    dates->hide();

    // The pointer over the total card: it lifts and grows.
    StatCard *card = view->header()->totalCard();
    // A synthetic enter and hover at point (5, 5) inside the card; the picture waits until the
    // card's scale animation has stopped.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QHoverEvent hoverIn(QEvent::HoverEnter, QPointF(5, 5), QPointF(5, 5), QPointF(-1, -1));
    QApplication::sendEvent(card, &enter);
    QApplication::sendEvent(card, &hoverIn);
    if (!reached(waitUntil([card] { return !card->growth()->scale()->isAnimating(); }), "the hovered card did not finish growing"))
        return -1;
    spin(60);
    if (!shoot(window, "card-hovered"))
        return -1;
    // The matching leave events, followed by a wait until the scale has settled again, so later
    // window pictures show the card at rest.
    QEvent leave(QEvent::Leave);
    QHoverEvent hoverOut(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(5, 5));
    QApplication::sendEvent(card, &leave);
    QApplication::sendEvent(card, &hoverOut);
    if (!reached(waitUntil([card] { return !card->growth()->scale()->isAnimating(); }), "the card did not shrink back"))
        return -1;

    // The same second record that is selected in the list; detailView may still be null right
    // after the call, so the wait checks for it before asking whether its content is ready.
    view->showDetail(scene.view->tableModel()->recordAt(1)->id);
    if (!reached(waitUntil([view] { return view->detailView() && view->detailView()->isContentReady(); }),
                 "the run's details did not show"))
        return -1;
    spin(60);
    if (!shoot(window, "details"))
        return -1;
    view->closeDetail();

    // The statistics sheet is grabbed on its own; the wait ends on any state other than Loading,
    // so a failed load would be pictured too.
    PromptHistoryStatsView *sheet = view->openStatistics();
    if (!reached(waitUntil([sheet] { return sheet->state() != PromptHistoryStatsView::State::Loading; }),
                 "the statistics never finished loading"))
        return -1;
    spin(60);
    if (!shoot(sheet, "statistics"))
        return -1;
    sheet->close();

    // A custom range that runs backwards: refused next to the dates, nothing sent.
    PromptHistoryFilterBar *bar = view->filterBar();
    // From today to three days ago runs backwards; the preset is set to Custom and the menu's last
    // action triggered to apply it.
    bar->fromEdit()->setDate(QDate::currentDate());
    bar->toEdit()->setDate(QDate::currentDate().addDays(-3));
    bar->presetButton()->setPreset(DateRangePreset::Custom);
    bar->presetButton()->menu()->actions().last()->trigger();
    // Only a spin follows, with no wait for loading.
    spin(60);
    if (!shoot(window, "refused-range"))
        return -1;

    // The reset returns the filter to normal, and settle waits for the reload it starts before the
    // search is typed.
    bar->resetButton()->click();
    if (!scene.settle())
        return -1;
    // A search text that appears in none of the sample runs, applied and waited for, gives the
    // empty state.
    bar->searchField()->setText(QStringLiteral("invoice from March"));
    bar->applyButton()->click();
    if (!scene.settle())
        return -1;
    if (!shoot(window, "empty"))
        return -1;

    // From here on GET /v2/prompt-history answers 503 with an error body; applying the same filter
    // again sends a request that fails, which settle waits out before the error picture.
    RouteOverride failing;
    failing.status = 503;
    failing.body = QByteArray(R"({"error":"unavailable","message":"The history service is taking a break"})");
    scene.world.backend().overrideRoute("GET", QStringLiteral("/v2/prompt-history"), failing);
    bar->applyButton()->click();
    if (!scene.settle())
        return -1;
    if (!shoot(window, "error"))
        return -1;
    // The override is removed before returning, so the backend answers normally again.
    scene.world.backend().clearOverrides();
    return written;
}
}

// The public entry point forwards to writeShots, which has internal linkage.
int writeHistoryWindowShots(const QString &dir, const QString &theme)
{
    return writeShots(dir, theme);
}
