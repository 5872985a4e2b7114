/*
 * Checks the popup result window and its controller against the test environment's backend: where
 * the window is placed, that it shows without taking the focus, that each close is reported once,
 * how its frame is kept in settings, and how one window is reused for the next run. Fixture opens
 * a controller the way a popup run does, hands it first answers directly through showFirstAnswer,
 * and sends follow-ups through the input field, so they reach the backend's /v2/ai/generate route.
 * Other tests cover plain-text rendering, keyboard reading of long answers, screen-reader
 * announcements, failed follow-ups, copying, the loading overlay and the growing input field.
 */
#include "app/AppServices.h"
#include "app/RunOutcomeText.h"
#include "core/Console.h"
#include "execution/ConversationContextManager.h"
#include "execution/LoadingStateManager.h"
#include "platform/fake/FakeFloatingPanels.h"
#include "platform/fake/FakePasteboard.h"
#include "ui/design/ScreenFit.h"
#include "NotificationWatch.h"
#include "ui/design/Announcement.h"
#include "ui/design/LoadingOverlay.h"
#include "ui/result/AIResultWindow.h"
#include "ui/result/AIResultWindowController.h"
#include "ui/result/FocusableTextField.h"
#include "ui/design/MessageText.h"
#include "ui/design/ReadingArea.h"
#include "ui/result/NonActivatingWindow.h"
#include "ui/result/TranscriptEntry.h"
#include "AccountTesting.h"
#include "StandInBilling.h"
#include "StandInGeneration.h"
#include "TestEnvironment.h"
#include "UiTesting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QLineEdit>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QSettings>
#include <QTest>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

// The request id a popup run hands over; the loading test starts loading under the same id, so
// that the overlay belongs to this window.
const QString kRequest = QStringLiteral("shortcut-1_1700000000.25");
const QString kAnswer = QStringLiteral("The tidied paragraph.");
using Role = AIResultWindow::Turn::Role;

// A result window over the application's services against the stand-in, as a popup run opens
// it: empty, waiting for its request id.
struct Fixture {
    // world comes first because services is built from it in its initialiser, and members are
    // initialised in declaration order.
    TestEnvironment world;
    AIResultWindowServices services = AIResultWindowServices::from(world.services());
    // Each open() replaces the controller, destroying any earlier one with its window.
    std::unique_ptr<AIResultWindowController> controller;
    // observer is the context of the closed connection, so the counting lambda is disconnected
    // when the Fixture goes away.
    QObject observer;
    int closedPosts = 0;

    explicit Fixture(bool signIn = false)
    {
        // Signing in is needed only by tests whose follow-ups reach the generate route; the rest
        // stay signed out.
        if (signIn)
            signInWithoutShortcuts(world);
    }
    AIResultWindow *open(const QString &initialContent = QString(), const std::optional<QString> &requestId = kRequest)
    {
        // Every window is titled "Fix grammar" with the same model; requestId defaults to
        // kRequest.
        controller = std::make_unique<AIResultWindowController>(services, "Fix grammar", initialContent,
                                                                 "gemini-2.5-flash", requestId);
        QObject::connect(controller.get(), &AIResultWindowController::closed, &observer, [this] { ++closedPosts; });
        controller->show();
        return controller->content();
    }
    AIResultWindow *window() const { return controller->content(); }
    // The outcome goes straight to the window, with no run behind it.
    void deliver(const QString &text, bool success) { window()->showFirstAnswer(text, success); }
    void answer(const QString &text = kAnswer) { deliver(text, true); }
    // Types a follow-up and presses Return in the field.
    void followUp(const QString &text)
    {
        window()->inputField()->setPlainText(text);
        // Return without modifiers makes the field emit submitted, the last test shows;
        // Shift+Return would add a line instead.
        QTest::keyClick(window()->inputField(), Qt::Key_Return);
    }
    bool followUpSettled(int turns)
    {
        // turns is the expected history size, 2 after one follow-up and 4 after two, failed ones
        // included; the wait gives up after 10 seconds.
        return waitUntil([&] { return !window()->isGenerating() && window()->conversationHistory().size() == turns; }, 10000);
    }
    QList<ConversationMessage> thread() const
    {
        // No thread for the window's id reads as an empty list rather than a failure.
        const auto context = services.conversations->getContext(window()->conversationId());
        return context ? context->messages : QList<ConversationMessage>{};
    }
    // Empty when no generation was asked for, so a follow-up that failed before it reads as a failed comparison.
    QJsonObject lastGenerate()
    {
        const auto sent = world.backend().requestsTo("POST", "/v2/ai/generate");
        return sent.isEmpty() ? QJsonObject{} : sent.last().json();
    }
};

// Every label or message text of the window that shows text in a markup format.
QStringList markupLabels(QWidget *window)
{
    // A QLabel left at its default format counts as markup here, as RichText does; only PlainText
    // or empty texts are skipped.
    QStringList out;
    for (QLabel *label : window->findChildren<QLabel *>())
        if (label->textFormat() != Qt::PlainText && !label->text().isEmpty())
            out << label->text();
    for (MessageText *message : window->findChildren<MessageText *>())
        if (message->textFormat() != Qt::PlainText && !message->text().isEmpty())
            out << message->text();
    return out;
}

// The answer's text in the active window, laid out whole (as it is by the time anyone reads it)
// and with the keyboard focus; none when any of that did not come.
MessageText *answerToRead(AIResultWindow *window, const QString &answer)
{
    // If several message texts equal the answer, the last one found is used.
    MessageText *text = nullptr;
    for (MessageText *each : window->findChildren<MessageText *>())
        if (each->text() == answer)
            text = each;
    if (!text)
        return nullptr;
    // Both waits can fail: if the window never becomes active or the text never settles at its
    // height for its width, the caller gets nullptr and its QVERIFY fails.
    window->window()->activateWindow();
    if (!QTest::qWaitForWindowActive(window->window())
        || !waitUntil([&] { return text->height() == text->heightForWidth(text->width()); }))
        return nullptr;
    // The focus arrives as it would by Tab, the way a keyboard user reaches the answer.
    text->setFocus(Qt::TabFocusReason);
    return text;
}

} // namespace

class ResultWindowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void placement_data();
    void placement();
    void showsWithoutTakingTheFocus();
    void closedIsReportedOncePerClose_data();
    void closedIsReportedOncePerClose();
    void frameIsKeptUnderItsName();
    void openingWritesNoSettings();
    void windowServesTheNextRun();
    void firstAnswer_data();
    void firstAnswer();
    void textsAreNeverMarkup();
    void anEmptyMessageIsStillATabStop();
    void theTranscriptFollowsTheCaret_data();
    void theTranscriptFollowsTheCaret();
    void pageKeysMoveByPages();
    void comingBackKeepsTheCaretInSight();
    void eachArrivalIsAnnouncedOnce_data();
    void eachArrivalIsAnnouncedOnce();
    void followUpCarriesTheConversation();
    void failedFollowUps_data();
    void failedFollowUps();
    void blankFollowUpIsNotSent();
    void copyResponseCopiesTheConversation();
    void closingDropsTheThread();
    void loadingOverlayCoversTheWaitAndCancelKeepsTheRun();
    void textFieldPutsTheCursorAtTheEnd_data();
    void textFieldPutsTheCursorAtTheEnd();
    void textFieldSendsOnReturnAndGrowsToThreeLines();
};

// Each row gives the screen's available area, the window's size and its frame, and the client rect
// placement must return.
void ResultWindowTest::placement_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("client");
    const QSize design(600, 500);
    // A 1440-wide screen below a 25-pixel panel: x = 1440 - 20 - 600 = 820 and y = 25 + 60 = 85,
    // so the window sits 20 from the right edge and 60 below the top.
    QTest::newRow("below a top panel") << QRect(0, 25, 1440, 875) << design << QMargins() << QRect(820, 85, 600, 500);
    // With a 2/30/2/2 frame the outer width is 604: its left edge lands 20 from the screen's
    // right, the client 2 further in, and the client top 60 + 30 down to clear the title bar.
    QTest::newRow("second screen, decorated") << QRect(1920, 0, 1920, 1040) << design << QMargins(2, 30, 2, 2)
                                              << QRect(1920 + 1920 - 20 - 604 + 2, 60 + 30, 600, 500);
    // When the screen is smaller than the window, the window keeps its size and goes to the area's
    // top-left corner.
    QTest::newRow("screen smaller than the window") << QRect(0, 0, 560, 480) << design << QMargins() << QRect(0, 0, 600, 500);
    // 1440x900 at twice the scale, the window cut to the room: the frame not drawn yet is given
    // its room, so the border drawn later below the window stays on the screen.
    const QRect small(0, 0, 720, 450);
    // cut is the design size bounded by the screen less the assumed frame, as the window would be
    // shrunk to fit.
    const QSize cut = small.marginsRemoved(ScreenFit::assumedFrame()).size().boundedTo(design);
    // The expected rect is built from ScreenFit's own margins, so the row fixes how they combine
    // rather than their values.
    QTest::newRow("small screen, frame to come") << small << cut << ScreenFit::assumedFrame()
                                                  << QRect(QPoint(720 - 20 - ScreenFit::sideMargin - 600, ScreenFit::topMargin), cut);
}

void ResultWindowTest::placement()
{
    QFETCH(QRect, available);
    QFETCH(QSize, size);
    QFETCH(QMargins, frame);
    QFETCH(QRect, client);
    const QRect placed = AIResultWindowController::placement(available, size, frame);
    QCOMPARE(placed, client);
    // Wherever the window fits its screen, so does its frame.
    if (available.marginsRemoved(frame).height() >= size.height() && available.marginsRemoved(frame).width() >= size.width())
        QVERIFY(available.contains(placed.marginsAdded(frame)));
}

void ResultWindowTest::showsWithoutTakingTheFocus()
{
    Fixture f;
    // The capture starts before open so that the "Ordering front" log line is caught.
    ConsoleCapture console;
    f.open();
    NonActivatingWindow *window = f.controller->window();
    QVERIFY(window->isVisible());
    QVERIFY(window->testAttribute(Qt::WA_ShowWithoutActivating));
    QVERIFY(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(window->size(), QSize(600, 500));
    QVERIFY(console.contains("NonActivatingWindow: Ordering front"));
    // Every showing asks again for every desktop and no taskbar entry: the manager forgets
    // both when the window is hidden.
    QCOMPARE(f.world.floatingPanels()->prepared, QList<quintptr>{window->winId()});
    window->hide();
    f.controller->show();
    // Showing again after hide prepares the window a second time.
    QCOMPARE(f.world.floatingPanels()->prepared.size(), 2);
    // (The offscreen platform activates every window it shows; that the focus stays with the
    // user's application is checked on the X server.) It takes the keyboard when the user
    // clicks it.
    window->makeKeyAndOrderFront();
    // makeKeyAndOrderFront is the route by which the window takes the keyboard, and it activates
    // the window here.
    QVERIFY(QTest::qWaitForWindowActive(window));
}

void ResultWindowTest::closedIsReportedOncePerClose_data()
{
    QTest::addColumn<QString>("how");
    // Seven ways of closing, each run as its own row.
    for (const char *how : {"Done", "close button", "title bar", "Escape", "Escape on the answer", "owner goes away", "closed twice"})
        QTest::newRow(how) << QString::fromLatin1(how);
}

void ResultWindowTest::closedIsReportedOncePerClose()
{
    QFETCH(QString, how);
    Fixture f;
    f.open();
    NonActivatingWindow *window = f.controller->window();
    if (how == "Done")
        QTest::mouseClick(f.window()->doneButton(), Qt::LeftButton);
    else if (how == "close button")
        QTest::mouseClick(f.window()->closeButton(), Qt::LeftButton);
    else if (how == "title bar")
        window->close();
    else if (how == "Escape")
        QTest::keyClick(f.window()->inputField(), Qt::Key_Escape);
    else if (how == "Escape on the answer") {
        // Escape on the answer needs an answer entry to exist, so the answer is delivered first.
        f.answer();
        QTest::keyClick(f.window()->entries().first()->textView(), Qt::Key_Escape);
    }
    else if (how == "owner goes away")
        f.controller.reset();
    else {
        // Repeated closes, through both the window and the controller, must still report only
        // once.
        window->close();
        window->close();
        f.controller->close();
    }
    // Visibility is checked only while the controller lives; in the "owner goes away" row its
    // window was destroyed with it.
    QCOMPARE(f.closedPosts, 1);
    if (f.controller)
        QVERIFY(!window->isVisible());
}

void ResultWindowTest::frameIsKeptUnderItsName()
{
    Fixture f;
    f.open();
    // The window is moved away from its placement, so the reopened geometry can only come from
    // what close saved under frameKey.
    const QRect moved = f.controller->window()->geometry().translated(-300, 40);
    f.controller->window()->setGeometry(moved);
    f.controller->close();
    QVERIFY(f.services.settings->contains(AIResultWindowController::frameKey));
    f.open();
    QCOMPARE(f.controller->window()->geometry(), moved);
}

void ResultWindowTest::openingWritesNoSettings()
{
    // Opening a window, placed by us or where the user left it, writes nothing: each write
    // syncs the settings file while the run is under way.
    Fixture f;
    // Removing the saved frame makes the first open place the window itself.
    f.services.settings->remove(AIResultWindowController::frameKey);
    f.open();
    // Processing events lets any queued write happen before the check.
    QCoreApplication::processEvents();
    QVERIFY(!f.services.settings->contains(AIResultWindowController::frameKey));
    f.answer();
    f.controller->close();
    // Closing is what writes the frame.
    QVERIFY(f.services.settings->contains(AIResultWindowController::frameKey));
    const QByteArray frame = f.services.settings->value(AIResultWindowController::frameKey).toByteArray();

    f.open();
    QCoreApplication::processEvents();
    // Reopening at the saved frame leaves the saved value byte for byte unchanged.
    QCOMPARE(f.services.settings->value(AIResultWindowController::frameKey).toByteArray(), frame);
    // A move of the user's is written once the frame rests.
    f.controller->window()->move(f.controller->window()->pos() + QPoint(-40, 30));
    // A move is written later, not at once, so the check polls until the value changes.
    QVERIFY(waitUntil([&] { return f.services.settings->value(AIResultWindowController::frameKey).toByteArray() != frame; }));
}

void ResultWindowTest::windowServesTheNextRun()
{
    Fixture f(true);
    AIResultWindow *content = f.open();
    // QPointer would read as null if the window were destroyed, which would fail the comparison
    // below.
    QPointer<NonActivatingWindow> window = f.controller->window();
    f.answer();
    f.followUp("shorter");
    QVERIFY(f.followUpSettled(2));
    const QString thread = content->conversationId();
    f.controller->close();
    // Closing alone drops the thread, while the controller and its window stay for reuse.
    QVERIFY(!f.services.conversations->getContext(thread));

    // The same window and content, started over for another run.
    const QString next = QStringLiteral("shortcut-2_1700000001.5");
    // begin() resets title, content, model and request id on the same window and content.
    f.controller->begin("Summarize", QString(), "gpt-4o", next);
    f.controller->show();
    QCOMPARE(f.controller->window(), window.data());
    QCOMPARE(f.controller->content(), content);
    QCOMPARE(window->windowTitle(), QStringLiteral("Summarize"));
    QCOMPARE(content->title(), QStringLiteral("Summarize"));
    QCOMPARE(content->modelName(), QStringLiteral("gpt-4o"));
    QCOMPARE(content->requestId(), std::optional<QString>(next));
    // The transcript is back to a single Generating entry, with no history, no thread and the
    // field closed under the waiting placeholder.
    QCOMPARE(content->entries().size(), 1);
    QCOMPARE(content->entries().first()->kind(), TranscriptEntry::Kind::Generating);
    QVERIFY(content->conversationHistory().isEmpty());
    QVERIFY(content->conversationId().isEmpty());
    QVERIFY(!content->inputField()->isEnabled());
    QCOMPARE(content->inputField()->placeholderText(), QStringLiteral("Waiting for the answer..."));
    QVERIFY(window->isVisible());
    // The next answer fills that same first entry and opens the field.
    f.answer("Short.");
    QCOMPARE(content->entries().first()->text(), QStringLiteral("Short."));
    QVERIFY(content->inputField()->isEnabled());
}

void ResultWindowTest::firstAnswer_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("placeholder");
    QTest::newRow("answer") << kAnswer << true << "Continue the conversation...";
    QTest::newRow("failed run") << "Generation failed: HTTP 500" << false << "No answer to continue from";
    QTest::newRow("credits refused")
        << "Insufficient credits: Preflight check returned status: INSUFFICIENT_CREDITS. Wallet: 3, Cost: 12" << false
        << "No answer to continue from";
}

void ResultWindowTest::firstAnswer()
{
    QFETCH(QString, text);
    QFETCH(bool, success);
    QFETCH(QString, placeholder);
    Fixture f;
    AIResultWindow *window = f.open();
    // Before any outcome: a Generating entry and a closed field.
    QCOMPARE(window->entries().first()->kind(), TranscriptEntry::Kind::Generating);
    QVERIFY(!window->inputField()->isEnabled());
    QCOMPARE(window->inputField()->placeholderText(), QStringLiteral("Waiting for the answer..."));
    // The spy counts firstAnswerShown, which must fire once for the first outcome and never for a
    // later one.
    QSignalSpy shown(window, &AIResultWindow::firstAnswerShown);

    f.deliver(text, success);
    QCOMPARE(shown.size(), 1);
    TranscriptEntry *first = window->entries().first();
    QCOMPARE(first->kind(), success ? TranscriptEntry::Kind::Answer : TranscriptEntry::Kind::Error);
    QCOMPARE(first->text(), text);
    QCOMPARE(window->firstRunFailed(), !success);
    // A thread id exists only after a successful answer.
    QCOMPARE(!window->conversationId().isEmpty(), success);
    QCOMPARE(window->inputField()->isEnabled(), success);
    QCOMPARE(window->copyButton()->isEnabled(), success);
    QCOMPARE(window->inputField()->placeholderText(), placeholder);
    if (success) {
        // The thread holds just the answer, as a message not from the user.
        QCOMPARE(f.thread().size(), 1);
        QCOMPARE(f.thread().first().content, kAnswer);
        QVERIFY(!f.thread().first().isUser);
    }
    // The field is ready for the click that gives the window the keyboard; without a
    // conversation to continue, "Done" is.
    QWidget *expected = success ? static_cast<QWidget *>(window->inputField()) : window->doneButton();
    QCOMPARE(f.controller->window()->focusWidget(), expected);
    QVERIFY(window->conversationHistory().isEmpty());
    // The send button waits for words.
    QVERIFY(!window->sendButton()->isEnabled());

    // Only the first outcome counts.
    f.deliver(QStringLiteral("another"), true);
    // The later delivery changes neither the shown text nor the signal count.
    QCOMPARE(window->entries().first()->text(), text);
    QCOMPARE(shown.size(), 1);
}

void ResultWindowTest::textsAreNeverMarkup()
{
    {
        Fixture f;
        // Bold, a file link and an image, used as title, model name and answer at once.
        const QString markup = QStringLiteral("<b>bold</b> <a href=\"file:///etc/passwd\">link</a> <img src=x>");
        // The controller is built directly so that the title and model name can carry the markup
        // too.
        f.controller = std::make_unique<AIResultWindowController>(f.services, markup, QString(), markup, kRequest);
        f.controller->show();
        f.answer(markup);
        QCOMPARE(f.window()->entries().first()->text(), markup);
        // No label or message text in the whole window uses a non-plain format.
        QCOMPARE(markupLabels(f.controller->window()), QStringList());
    }
    // Our own update notice is the one text shown with its formatting and its link.
    Fixture f;
    f.open();
    // The notice is built from the services' download page, as the window's own would be, and is
    // the single markup text expected.
    const QString notice = RunOutcomeText::updateRequired(f.services.downloadPage);
    f.deliver(notice, false);
    QCOMPARE(markupLabels(f.controller->window()), QStringList{notice});
}

void ResultWindowTest::anEmptyMessageIsStillATabStop()
{
    // An answer can come back empty. Its bubble is drawn all the same, so the keyboard reaches it
    // as it reaches every other message, in the order they are drawn, both ways.
    QWidget transcript;
    // Two entries in a bare widget, outside the result window, so only their tab order is tested.
    auto *layout = new QVBoxLayout(&transcript);
    auto *answer = new TranscriptEntry(TranscriptEntry::Kind::Answer, QStringLiteral("AI Response"), kAnswer, &transcript);
    auto *empty = new TranscriptEntry(TranscriptEntry::Kind::Answer, QStringLiteral("AI"), QString(), &transcript);
    layout->addWidget(answer);
    layout->addWidget(empty);
    transcript.show();
    transcript.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&transcript));
    // Each entry's MessageText is the widget that takes the focus.
    auto *answerText = answer->findChild<MessageText *>();
    auto *emptyText = empty->findChild<MessageText *>();
    QVERIFY(answerText && emptyText);
    answerText->setFocus(Qt::TabFocusReason);
    // Tab reaches the empty entry's text, and Shift+Backtab goes back to the answer.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), emptyText);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), answerText);
}

void ResultWindowTest::theTranscriptFollowsTheCaret_data()
{
    QTest::addColumn<bool>("byReader");
    QTest::newRow("arrow keys") << false;
    QTest::newRow("screen reader") << true;
}

// A long answer is read where its caret goes: the transcript scrolls to keep the caret in sight,
// whether the keys move it or a screen reader puts it there.
void ResultWindowTest::theTranscriptFollowsTheCaret()
{
    QFETCH(bool, byReader);
    Fixture f;
    AIResultWindow *window = f.open();
    // Ninety lines make the answer taller than the transcript, so reaching later lines needs
    // scrolling.
    const QString answer = manyLines(90);
    f.answer(answer);
    MessageText *text = answerToRead(window, answer);
    QVERIFY(text);
    QVERIFY(caretInSight(text));
    QVERIFY(moveCaretToLine(text, 60, byReader));
    QVERIFY(caretInSight(text));
    QVERIFY(moveCaretToLine(text, 89, byReader));
    QVERIFY(caretInSight(text));
}

// In a long answer Page Down and Page Up move the caret a page of what the transcript shows, and
// the transcript with it: never to the answer's end or start in one press.
void ResultWindowTest::pageKeysMoveByPages()
{
    Fixture f;
    AIResultWindow *window = f.open();
    const QString answer = manyLines(241);
    f.answer(answer);
    MessageText *text = answerToRead(window, answer);
    QVERIFY(text);
    QVERIFY(moveCaretToLine(text, 8, false));
    QVERIFY(caretInSight(text));

    // pageKeysFault returns a description of what went wrong, or an empty string when the keys
    // behaved.
    const QString fault = pageKeysFault(text);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// Switching to another window and back hands the focus back to the answer being read: the
// transcript stays where it was, with the caret in sight.
void ResultWindowTest::comingBackKeepsTheCaretInSight()
{
    Fixture f;
    AIResultWindow *window = f.open();
    const QString answer = manyLines(90);
    f.answer(answer);
    MessageText *text = answerToRead(window, answer);
    QVERIFY(text);
    QVERIFY(moveCaretToLine(text, 31, false));
    QVERIFY(caretInSight(text));
    // A scroll value above zero confirms the transcript had moved before the switch, so a jump
    // back to the top would be noticed.
    QVERIFY(pageOf(text)->verticalScrollBar()->value() > 0);
    const QString fault = comingBackFault(text);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void ResultWindowTest::eachArrivalIsAnnouncedOnce_data()
{
    QTest::addColumn<QString>("when");
    QTest::addColumn<QStringList>("said");
    // Every expected announcement starts with the window's title.
    const QString generating = QStringLiteral("Fix grammar: Generating response...");
    const QString answered = "Fix grammar: " + kAnswer;
    const QString reply = QStringLiteral("Fix grammar: A shorter one.");
    QTest::newRow("answer after the window is on screen") << "later" << QStringList{generating, answered};
    // Its answer is there by the time the window is: nothing says it is still being written.
    QTest::newRow("answer as the window opens") << "at once" << QStringList{answered};
    QTest::newRow("follow-up") << "follow-up" << QStringList{generating, answered, reply};
}

void ResultWindowTest::eachArrivalIsAnnouncedOnce()
{
    QFETCH(QString, when);
    QFETCH(QStringList, said);
    Fixture f(true);
    NotificationWatch announcements;
    f.open();
    // At once, the answer comes before the generating announcement has been made, so that
    // announcement never appears.
    if (when == "at once") {
        f.answer();
    } else {
        // Otherwise the answer waits until the generating text has been said.
        QVERIFY(waitUntil([&] { return announcements.said.size() == 1; }));
        f.answer();
    }
    if (when == "follow-up") {
        QVERIFY(waitUntil([&] { return announcements.said.size() == 2; }));
        // The generation's text is overridden before the follow-up, so the reply's announcement is
        // known in advance.
        f.world.backend().module<StandInGeneration>().textOverride = QStringLiteral("A shorter one.");
        f.followUp("shorter");
        QVERIFY(f.followUpSettled(2));
    }
    // After enough announcements arrive, pending events are processed so that any extra
    // announcement would also show in the comparison.
    QVERIFY(waitUntil([&] { return announcements.said.size() >= said.size(); }));
    QCoreApplication::processEvents();
    QCOMPARE(announcements.said, said);
}

void ResultWindowTest::followUpCarriesTheConversation()
{
    Fixture f(true);
    AIResultWindow *window = f.open();
    f.answer();
    // The capture starts after the answer, so it holds only the follow-up's logging.
    ConsoleCapture console;
    // Padded input; the prompt sent below holds the trimmed words.
    f.followUp("  make it shorter \n");
    QVERIFY(window->isGenerating());
    // The field waits, taking no typing, with the focus the Return was pressed with.
    QVERIFY(window->inputField()->isWaiting());
    // Keys typed while waiting leave the field empty.
    QTest::keyClicks(window->inputField(), "more");
    QCOMPARE(window->inputField()->toPlainText(), QString());
    QCOMPARE(f.controller->window()->focusWidget(), window->inputField());
    QCOMPARE(window->entries().last()->kind(), TranscriptEntry::Kind::Generating);
    QVERIFY(f.followUpSettled(2));

    // The request body the backend received carries the prompt, token cap and model.
    const QJsonObject generate = f.lastGenerate();
    const QString prompt = "AI: " + kAnswer + "\n\nUser: make it shorter\n\nAI:";
    QCOMPARE(generate.value("prompt").toString(), prompt);
    QCOMPARE(generate.value("maxTokens").toInteger(), AIResultWindow::followUpMaxTokens);
    QCOMPARE(generate.value("model").toString(), QStringLiteral("gemini-2.5-flash"));
    // answerFor gives the reply the backend produces for this prompt.
    const QString reply = StandInGeneration::answerFor(prompt);
    QCOMPARE(window->conversationHistory(),
             (QList<AIResultWindow::Turn>{{Role::User, "make it shorter"}, {Role::Answer, reply}}));
    // The thread grows to three messages: first answer, user input, reply.
    QCOMPARE(f.thread().size(), 3);
    QCOMPARE(f.thread().last().content, reply);
    QVERIFY(window->inputField()->isEnabled() && !window->inputField()->isWaiting());
    QCOMPARE(window->inputField()->toPlainText(), QString());
    // The assembled prompt holds the user's words: private on the console.
    QVERIFY(console.contains("STEP 1 - ASSEMBLE"));
    QVERIFY(!console.contains("make it shorter"));

    // The next follow-up carries both earlier turns.
    f.followUp("thanks");
    QVERIFY(f.followUpSettled(4));
    // chopped(3) drops the trailing "AI:", so the second prompt must carry the first exchange,
    // then the reply and the new input.
    QVERIFY(f.lastGenerate().value("prompt").toString().startsWith(prompt.chopped(3) + "AI: " + reply + "\n\nUser: thanks"));
}

void ResultWindowTest::failedFollowUps_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("shown");
    QTest::newRow("credits") << "credits" << "💳 ";
    QTest::newRow("version no longer supported") << "426" << "🚀 **Vantrel Update Required**";
    QTest::newRow("generation failed") << "500" << "Error: Generation failed: ";
}

void ResultWindowTest::failedFollowUps()
{
    QFETCH(QString, failure);
    QFETCH(QString, shown);
    Fixture f(true);
    AIResultWindow *window = f.open();
    f.answer();
    // A credit refusal comes from the billing verdict; the other rows make the generate route
    // answer once with that HTTP status.
    if (failure == "credits")
        f.world.backend().module<StandInBilling>().forcedVerdict = "INSUFFICIENT_CREDITS";
    else
        f.world.backend().overrideRoute("POST", "/v2/ai/generate", RouteOverride{.status = failure.toInt(), .times = 1});
    f.followUp("and again");
    // Settled at 2 turns: the user's and the error.
    QVERIFY(f.followUpSettled(2));
    QCOMPARE(window->conversationHistory().first(), (AIResultWindow::Turn{Role::User, "and again"}));
    QCOMPARE(window->conversationHistory().last().role, Role::Error);
    QVERIFY2(window->conversationHistory().last().content.startsWith(shown), qPrintable(window->conversationHistory().last().content));
    QCOMPARE(window->entries().last()->kind(), TranscriptEntry::Kind::Error);
    // The failure is no turn of the conversation: the next follow-up's context has neither.
    QCOMPARE(f.thread().size(), 1);
    QVERIFY(window->inputField()->isEnabled());
    // The verdict is cleared, and the route override was for one request only, so the next
    // follow-up succeeds.
    f.world.backend().module<StandInBilling>().forcedVerdict.reset();
    f.followUp("once more");
    // Four turns now: the failed pair and the successful pair.
    QVERIFY(f.followUpSettled(4));
    // The second prompt holds only the first answer and "once more", with nothing of the failed
    // exchange.
    QCOMPARE(f.lastGenerate().value("prompt").toString(), "AI: " + kAnswer + "\n\nUser: once more\n\nAI:");
}

void ResultWindowTest::blankFollowUpIsNotSent()
{
    Fixture f(true);
    AIResultWindow *window = f.open();
    // Before an answer exists nothing goes out at all.
    f.followUp("too early");
    QVERIFY(!window->isGenerating());
    f.answer();
    // Whitespace-only input: the send button stays disabled, Return does nothing, the text stays
    // in the field, and no generate request is made at any point.
    window->inputField()->setPlainText(" \n\t ");
    QVERIFY(!window->sendButton()->isEnabled());
    QTest::keyClick(window->inputField(), Qt::Key_Return);
    QVERIFY(!window->isGenerating());
    QCOMPARE(window->inputField()->toPlainText(), QStringLiteral(" \n\t "));
    QCOMPARE(f.world.backend().countOf("POST", "/v2/ai/generate"), 0);
}

void ResultWindowTest::copyResponseCopiesTheConversation()
{
    Fixture f(true);
    platform::FakePasteboard pasteboard;
    // The pasteboard is put into services before open, so the controller is built with it.
    f.services.pasteboard = &pasteboard;
    AIResultWindow *window = f.open();
    // Copy is disabled until there is an answer.
    QVERIFY(!window->copyButton()->isEnabled());
    f.answer();
    QTest::mouseClick(window->copyButton(), Qt::LeftButton);
    QCOMPARE(pasteboard.text(), "AI Response:\n" + kAnswer + "\n");

    f.followUp("shorter");
    QVERIFY(f.followUpSettled(2));
    // Only the second follow-up fails, with status 500, once.
    f.world.backend().overrideRoute("POST", "/v2/ai/generate", RouteOverride{.status = 500, .times = 1});
    f.followUp("fails");
    QVERIFY(f.followUpSettled(4));
    QTest::mouseClick(window->copyButton(), Qt::LeftButton);
    // The reply is taken from the history, since it is whatever the backend answered.
    const QString reply = window->conversationHistory().at(1).content;
    QCOMPARE(pasteboard.text(), "AI Response:\n" + kAnswer + "\n\nConversation:\nUser: shorter\nAI: " + reply + "\n");
}

void ResultWindowTest::closingDropsTheThread()
{
    // Not signed in: no backend request is needed.
    Fixture f;
    f.open();
    f.answer();
    const QString thread = f.window()->conversationId();
    QVERIFY(f.services.conversations->getContext(thread));
    f.controller->close();
    f.controller.reset();
    // After close and destruction the thread is gone from the manager.
    QVERIFY(!f.services.conversations->getContext(thread));
}

void ResultWindowTest::loadingOverlayCoversTheWaitAndCancelKeepsTheRun()
{
    Fixture f;
    LoadingStateManager *loading = f.services.loading;
    // Loading starts under kRequest before the window opens, the way a popup run starts.
    loading->startLoading(kRequest, OutputAction::Popup, "gemini-2.5-flash");
    AIResultWindow *window = f.open();
    QVERIFY(waitUntil([&] { return window->loadingOverlay()->isVisible(); }));
    QTest::mouseClick(window->loadingOverlay()->cancelButton(), Qt::LeftButton);
    // Cancel ends the loading state for the request.
    QVERIFY(!loading->isLoading(kRequest));
    QVERIFY(waitUntil([&] { return !window->loadingOverlay()->isVisible(); }));
    // The run goes on: its answer still arrives.
    f.answer();
    QCOMPARE(window->firstAnswer(), kAnswer);
}

void ResultWindowTest::textFieldPutsTheCursorAtTheEnd_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("word") << "hello";
    QTest::newRow("emoji") << "ok 👍🏽";
    QTest::newRow("combining marks") << "cafe\u0301 noe\u0308l";
}

void ResultWindowTest::textFieldPutsTheCursorAtTheEnd()
{
    QFETCH(QString, text);
    QWidget window;
    FocusableTextField field(&window);
    QLineEdit other(&window);
    field.setPlainText(text);
    // The first two positions are selected before focus arrives, so the test sees that focusing
    // both moves the cursor and drops the selection.
    QTextCursor start = field.textCursor();
    start.setPosition(0);
    start.setPosition(2, QTextCursor::KeepAnchor);
    field.setTextCursor(start);
    window.show();
    QApplication::setActiveWindow(&window);
    // The focus goes to the other field first, so that the text field receives a fresh focus-in by
    // mouse.
    other.setFocus();
    field.setFocus(Qt::MouseFocusReason);
    // The end position equals the text's length in UTF-16 units, emoji and combining marks
    // included.
    QCOMPARE(field.textCursor().position(), text.size());
    QVERIFY(!field.textCursor().hasSelection());
}

void ResultWindowTest::textFieldSendsOnReturnAndGrowsToThreeLines()
{
    FocusableTextField field;
    // A standalone field, 300 wide, so its height change can be measured alone.
    field.resize(300, field.height());
    field.show();
    QSignalSpy submitted(&field, &FocusableTextField::submitted);
    const int oneLine = field.height();
    QTest::keyClicks(&field, "first");
    // Shift+Return adds a line and does not submit.
    QTest::keyClick(&field, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&field, "second");
    QCOMPARE(field.toPlainText(), QStringLiteral("first\nsecond"));
    QVERIFY(field.height() > oneLine);
    const int twoLines = field.height();
    // Four more lines, six in all, grow the field past its two-line height.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(&field, Qt::Key_Return, Qt::ShiftModifier);
    QVERIFY(field.height() > twoLines);
    const int cap = field.height();
    // One more line leaves the height at its cap.
    QTest::keyClick(&field, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(field.height(), cap);
    QCOMPARE(submitted.size(), 0);
    // A plain Return submits, once.
    QTest::keyClick(&field, Qt::Key_Return);
    QCOMPARE(submitted.size(), 1);
}

QTEST_MAIN(ResultWindowTest)
#include "tst_result_window.moc"
