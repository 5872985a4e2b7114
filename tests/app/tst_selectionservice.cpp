#include "app/SelectionService.h"
#include "platform/TerminalTable.h"
#include "platform/fake/FakeAccessibleSelection.h"
#include "platform/fake/FakeKeyPoster.h"
#include "platform/fake/FakeScreenReaderPresence.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeWindowFocus.h"
#include "MessageCapture.h"
#include "TestEnvironment.h"

#include <QTest>

using namespace vantrel;
using namespace std::chrono_literals;
using platform::CopyMethod;
using platform::PasteboardContents;
using platform::ScreenReader;
using CopyKey = platform::KeyPoster::CopyKey;
using WindowClass = platform::WindowFocus::WindowClass;

Q_DECLARE_METATYPE(std::optional<WindowClass>)
Q_DECLARE_METATYPE(ScreenReader)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(vantrel::platform::SelectionReading)

namespace {

struct Desk {
    testing::TestEnvironment world{false};
    platform::FakePasteboard *board = world.pasteboard();
    platform::FakePasteboard *primary = world.primarySelection();
    platform::FakeKeyPoster *poster = world.keyPoster();
    platform::FakeWindowFocus *focus = world.windowFocus();
};

// The process of the window in front.
constexpr qint64 kFront = 4242;

const PasteboardContents richContents{{
    {"text/plain", "earlier text"},
    {"text/html", "<b>earlier</b> text"},
    {"image/png", QByteArray("\x89PNG\r\n\x1a\n\0\0", 10)},
}, {}};

} // namespace

class SelectionServiceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void selectionIsCopiedAndClipboardRestored_data();
    void selectionIsCopiedAndClipboardRestored();
    void unchangedClipboardMeansNoSelection();
    void noSyntheticInputGivesEmptyText();
    void copyIsTakenAsSoonAsItLands();
    void clipboardEmptiedBeforeTheCopyIsNoCopy();
    void focusMovedBeforeTheKeystrokeSendsNothing();
    void lateCopyIsUndone();
    void hungClipboardOwnerCostsNothing();
    void overlappingCapturesTakeTurns();
    void copyWayPerWindow_data();
    void copyWayPerWindow();
    void readerStartedOrStoppedWhileRunning();
    void whatTheFocusedControlTells_data();
    void whatTheFocusedControlTells();
    void theSelectionsAgeDecides_data();
    void theSelectionsAgeDecides();
    void aPasswordFieldsSelectionIsNeverTaken_data();
    void aPasswordFieldsSelectionIsNeverTaken();
    void aSelectionFromBeforeTheUntoldPage_data();
    void aSelectionFromBeforeTheUntoldPage();
    void primaryHasTimeAfterASlowBus();
    void aPageSelectedOverSeveralParts_data();
    void aPageSelectedOverSeveralParts();
    void aPageConfirmsWhatItsBrowserHolds_data();
    void aPageConfirmsWhatItsBrowserHolds();
    void programsOffTheBus_data();
    void programsOffTheBus();
    void aMaskThroughTheCopyKey_data();
    void aMaskThroughTheCopyKey();
    void aBusyApplicationHandsItsCopyOver_data();
    void aBusyApplicationHandsItsCopyOver();
};

void SelectionServiceTest::selectionIsCopiedAndClipboardRestored_data()
{
    QTest::addColumn<PasteboardContents>("before");
    QTest::addColumn<PasteboardContents>("copied");
    QTest::addColumn<QString>("selection");
    const PasteboardContents selected{{{"text/plain", "the selection"}}, {}};
    QTest::newRow("text over rich contents") << richContents << selected << "the selection";
    QTest::newRow("text over an empty clipboard") << PasteboardContents{} << selected << "the selection";
    QTest::newRow("image only over text") << PasteboardContents{{{"text/plain", "earlier"}}, {}}
                                          << PasteboardContents{{{"image/png", "png"}}, {}} << "";
    QTest::newRow("empty text") << richContents << PasteboardContents{{{"text/plain", ""}}, {}} << "";
    // GTK hands multi-line text as "\r\n" in its text/plain forms; the clipboard it replaced
    // keeps its own line ends byte for byte.
    const PasteboardContents crlfBefore{{{"UTF8_STRING", "one\ntwo"}, {"text/plain;charset=utf-8", "one\r\ntwo"}},
                                        {{"TEXT", "UTF8_STRING"}}};
    QTest::newRow("multi-line GTK copy")
        << crlfBefore
        << PasteboardContents{{{"text/plain;charset=utf-8", "a\r\nb\r\n"}, {"STRING", "a\r\nb\r\n"}}, {}} << "a\nb\n";
    QTest::newRow("Latin-1 only") << richContents << PasteboardContents{{{"STRING", "caf\xe9"}}, {}}
                                  << QString::fromUtf8("café");
}

void SelectionServiceTest::selectionIsCopiedAndClipboardRestored()
{
    QFETCH(PasteboardContents, before);
    QFETCH(PasteboardContents, copied);
    QFETCH(QString, selection);
    Desk desk;
    desk.board->setContents(before);
    desk.poster->onCopy = [&] { desk.board->setContents(copied); };
    QCOMPARE(testing::await(desk.world.desktop().selection()->currentSelection()), selection);
    QCOMPARE(desk.poster->keys(), QList<CopyKey>{CopyKey::ControlInsert});
    // The copy is handed over first; the user's clipboard goes back after what the caller
    // does on this turn (the request it sends).
    QCOMPARE(desk.board->contents(), copied);
    // Every format comes back, and an empty clipboard stays empty.
    QVERIFY(testing::waitUntil([&] { return desk.board->contents() == before; }));
}

void SelectionServiceTest::unchangedClipboardMeansNoSelection()
{
    Desk desk;
    desk.board->setText("hunter2 copied from a password manager");
    const qint64 changes = desk.board->changeCount();
    QCOMPARE(testing::await(desk.world.desktop().selection()->currentSelection()), QString());
    QCOMPARE(desk.board->text(), std::optional<QString>("hunter2 copied from a password manager"));
    QCOMPARE(desk.board->changeCount(), changes);
}

void SelectionServiceTest::noSyntheticInputGivesEmptyText()
{
    Desk desk;
    desk.board->setText("earlier");
    desk.poster->setAvailable(false);
    QCOMPARE(testing::await(desk.world.desktop().selection()->currentSelection()), QString());
    QCOMPARE(desk.board->text(), std::optional<QString>("earlier"));
}

void SelectionServiceTest::copyIsTakenAsSoonAsItLands()
{
    Desk desk;
    desk.world.env().intervals.selectionCopyDeadline = 5s;
    desk.board->setContents(richContents);
    // The front application answers asynchronously, as a real one does, and the event loop
    // keeps running meanwhile.
    bool loopRan = false;
    desk.poster->onCopy = [&] {
        QTimer::singleShot(0, desk.board, [&] { loopRan = true; });
        QTimer::singleShot(20, desk.board, [&] { desk.board->setText("answered later"); });
    };
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(testing::await(desk.world.desktop().selection()->currentSelection()), "answered later");
    QVERIFY(loopRan);
    QVERIFY2(elapsed.elapsed() < 2000, qPrintable(QString::number(elapsed.elapsed())));
    QVERIFY(testing::waitUntil([&] { return desk.board->contents() == richContents; }));
}

void SelectionServiceTest::clipboardEmptiedBeforeTheCopyIsNoCopy()
{
    // The clipboard's owner went away during the snapshot; the notice of it comes only after
    // the keystroke, just before the copy.
    Desk desk;
    desk.world.env().intervals.selectionCopyDeadline = 5s;
    desk.poster->onCopy = [&] {
        desk.board->setContents({});
        QTimer::singleShot(20, desk.board, [&] { desk.board->setText("the selection"); });
    };
    QCOMPARE(testing::await(desk.world.desktop().selection()->currentSelection()), "the selection");
}

void SelectionServiceTest::focusMovedBeforeTheKeystrokeSendsNothing()
{
    // The user moved on to another window while the capture waited for the clipboard.
    Desk desk;
    desk.board->setContents(richContents);
    desk.focus->setFocusedWindow(7);
    desk.poster->focusedWindow = [] { return quint64(8); };
    desk.poster->onCopy = [&] { desk.board->setText("typed into the other window"); };
    const qint64 changes = desk.board->changeCount();
    QCOMPARE(testing::await(desk.world.desktop().selection()->currentSelection()), QString());
    QVERIFY(desk.poster->keys().isEmpty());
    QCOMPARE(desk.board->changeCount(), changes);
    QCOMPARE(desk.board->contents(), richContents);
    // Still in front, it gets the keystroke.
    desk.poster->focusedWindow = [] { return quint64(7); };
    QCOMPARE(testing::await(desk.world.desktop().selection()->currentSelection()), "typed into the other window");
}

void SelectionServiceTest::lateCopyIsUndone()
{
    Desk desk;
    desk.world.env().intervals.selectionCopyDeadline = 30ms;
    desk.world.env().intervals.selectionLateCopyWatch = 5s;
    desk.board->setContents(richContents);
    bool landed = false;
    desk.poster->onCopy = [&] {
        QTimer::singleShot(200, desk.board, [&] {
            desk.board->setText("too late");
            landed = true;
        });
    };
    QCOMPARE(testing::await(desk.world.desktop().selection()->currentSelection()), QString());
    QVERIFY(testing::waitUntil([&] { return landed; }));
    QCOMPARE(desk.board->contents(), richContents);
}

void SelectionServiceTest::hungClipboardOwnerCostsNothing()
{
    Desk desk;
    desk.world.env().intervals.selectionSnapshotDeadline = 50ms;
    desk.board->setContents(richContents);
    desk.board->setAnswering(false);
    const qint64 changes = desk.board->changeCount();
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(testing::await(desk.world.desktop().selection()->currentSelection()), QString());
    QVERIFY2(elapsed.elapsed() < 1000, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(desk.poster->count(), 0);
    QCOMPARE(desk.board->changeCount(), changes);
    QCOMPARE(desk.board->contents(), richContents);
}

void SelectionServiceTest::overlappingCapturesTakeTurns()
{
    // Two shortcuts fired together: the second capture starts while the first still waits.
    Desk desk;
    desk.board->setContents(richContents);
    desk.poster->onCopy = [&] { desk.board->setText("the selection"); };
    QString first, second;
    auto firstRun = [&]() -> QCoro::Task<void> { first = co_await desk.world.desktop().selection()->currentSelection(); };
    auto running = firstRun();
    second = testing::await(desk.world.desktop().selection()->currentSelection());
    QVERIFY(testing::waitUntil([&] { return !first.isEmpty(); }));
    QCOMPARE(first, "the selection");
    QCOMPARE(second, "the selection");
    QCOMPARE(desk.poster->count(), 2);
    QVERIFY(testing::waitUntil([&] { return desk.board->contents() == richContents; }));
}

void SelectionServiceTest::copyWayPerWindow_data()
{
    QTest::addColumn<std::optional<WindowClass>>("focused");
    QTest::addColumn<bool>("ownsPrimary");
    QTest::addColumn<ScreenReader>("reader");
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<std::optional<QString>>("offered"); // what the front application's focused control offers a reader
    QTest::addColumn<qint64>("offeredBy");               // by the front application's process, or another one
    const auto primary = int(CopyMethod::PrimarySelection);
    const auto readerSelection = int(CopyMethod::ReaderSelection);
    const auto terminalKey = int(CopyMethod::TerminalKeystroke);
    const auto copyKey = int(CopyMethod::CopyKeystroke);
    const auto absent = ScreenReader::Absent;
    const std::optional<QString> offersNone;
    const auto running = ScreenReader::Running;
    const std::optional xterm(WindowClass{"xterm", "XTerm"});
    const std::optional gnomeTerminal(WindowClass{"gnome-terminal-server", "Gnome-terminal"});
    const std::optional konsole(WindowClass{"konsole", "konsole"});
    const std::optional gtkEntry(WindowClass{"zenity", "Zenity"});
    const std::optional qtEditor(WindowClass{"kate", "kate"});
    const std::optional browser(WindowClass{"Navigator", "firefox-esr"});
    const std::optional unknownTerminal(WindowClass{"mlterm", "mlterm"});
    const std::optional emacs(WindowClass{"emacs", "Emacs"});
    // The terminal's own selection, or nothing when the selection that follows the mouse is
    // another window's (selected earlier somewhere else: stale).
    QTest::newRow("xterm owning PRIMARY") << xterm << true << absent << primary << "in the window" << offersNone << kFront;
    QTest::newRow("xterm, PRIMARY elsewhere") << xterm << false << absent << primary << "" << offersNone << kFront;
    QTest::newRow("uxterm") << std::optional(WindowClass{"uxterm", "UXTerm"}) << true << absent << primary
                            << "in the window" << offersNone << kFront;
    QTest::newRow("urxvt") << std::optional(WindowClass{"urxvt", "URxvt"}) << true << absent << primary
                           << "in the window" << offersNone << kFront;
    QTest::newRow("rxvt, PRIMARY elsewhere") << std::optional(WindowClass{"rxvt", "Rxvt"}) << false << absent
                                             << primary << "" << offersNone << kFront;
    // A drag in PuTTY's pterm selects into PRIMARY; Ctrl+Insert copies nothing there.
    QTest::newRow("pterm owning PRIMARY") << std::optional(WindowClass{"pterm", "Pterm"}) << true << absent << primary
                                          << "in the window" << offersNone << kFront;
    QTest::newRow("pterm, PRIMARY elsewhere") << std::optional(WindowClass{"pterm", "Pterm"}) << false << running
                                              << primary << "" << offersNone << kFront;
    // Terminals with a copy key get it, whoever owns PRIMARY.
    QTest::newRow("GNOME Terminal") << gnomeTerminal << true << absent << terminalKey << "copied" << offersNone << kFront;
    QTest::newRow("Xfce Terminal") << std::optional(WindowClass{"xfce4-terminal", "Xfce4-terminal"}) << false
                                   << absent << terminalKey << "copied" << offersNone << kFront;
    QTest::newRow("Konsole") << konsole << false << absent << terminalKey << "copied" << offersNone << kFront;
    QTest::newRow("Alacritty") << std::optional(WindowClass{"Alacritty", "Alacritty"}) << false << absent
                               << terminalKey << "copied" << offersNone << kFront;
    QTest::newRow("kitty") << std::optional(WindowClass{"kitty", "kitty"}) << false << absent << terminalKey
                           << "copied" << offersNone << kFront;
    QTest::newRow("name in the instance only") << std::optional(WindowClass{"st-256color", "St"}) << false
                                               << absent << terminalKey << "copied" << offersNone << kFront;
    // Everything else gets the usual copy key.
    QTest::newRow("GTK entry") << gtkEntry << true << absent << copyKey << "copied" << offersNone << kFront;
    QTest::newRow("Qt editor") << qtEditor << false << absent << copyKey << "copied" << offersNone << kFront;
    QTest::newRow("browser") << browser << false << absent << copyKey << "copied" << offersNone << kFront;
    QTest::newRow("a class that only contains a terminal's name")
        << std::optional(WindowClass{"xtermcontrol-gui", "Xterm-settings"}) << true << absent << copyKey
        << "copied" << offersNone << kFront;
    QTest::newRow("no class") << std::optional<WindowClass>() << true << absent << copyKey << "copied" << offersNone << kFront;
    // A running reader would take Insert, and any other key would be told as a copy, end a job or
    // start a key sequence: no keystroke. What the reader reads as selected in the focused control,
    // else the window's own selection that follows the mouse (terminals and Emacs offer none).
    // Terminals with a copy key keep it: the reader lets Ctrl+Shift+C through.
    for (const auto &[name, window] :
         {std::pair{"GTK entry", gtkEntry}, {"Qt editor", qtEditor}, {"browser", browser},
          {"terminal outside the table", unknownTerminal}, {"Emacs", emacs}, {"no class", std::optional<WindowClass>()}}) {
        QTest::addRow("reader: %s, offering its selection", name)
            << window << true << running << readerSelection << "read by the reader"
            << std::optional<QString>("read by the reader") << kFront;
        // Only a program known to stay off the bus gives what it holds there: any other window's
        // application was not found on the bus, and may hold a password there.
        QTest::addRow("reader: %s, owning PRIMARY", name)
            << window << true << running << readerSelection << (window == emacs ? "in the window" : "") << offersNone
            << kFront;
        QTest::addRow("reader: %s, PRIMARY elsewhere", name)
            << window << false << running << readerSelection << "" << offersNone << kFront;
    }
    // A control that offers text with nothing selected: an older PRIMARY of the window is not it.
    QTest::newRow("reader: Qt editor, nothing selected") << qtEditor << true << running << readerSelection << ""
                                                         << std::optional<QString>("") << kFront;
    // Another application's selection is never taken for the front one's.
    QTest::newRow("reader: another application offering") << qtEditor << false << running << readerSelection
                                                           << "" << std::optional<QString>("elsewhere") << qint64(99);
    QTest::newRow("reader: xterm owning PRIMARY") << xterm << true << running << primary << "in the window"
                                                  << offersNone << kFront;
    QTest::newRow("reader: xterm, PRIMARY elsewhere") << xterm << false << running << primary << ""
                                                      << offersNone << kFront;
    QTest::newRow("reader: GNOME Terminal") << gnomeTerminal << false << running << terminalKey << "copied"
                                            << offersNone << kFront;
    QTest::newRow("reader: Konsole") << konsole << false << running << terminalKey << "copied" << offersNone
                                     << kFront;
}

void SelectionServiceTest::copyWayPerWindow()
{
    QFETCH(std::optional<WindowClass>, focused);
    QFETCH(bool, ownsPrimary);
    QFETCH(ScreenReader, reader);
    QFETCH(int, method);
    QFETCH(QString, selection);
    QFETCH(std::optional<QString>, offered);
    QFETCH(qint64, offeredBy);
    QCOMPARE(int(platform::TerminalTable::copyMethodFor(focused, reader)), method);

    Desk desk;
    desk.focus->setFocused(focused, ownsPrimary);
    desk.focus->setFocusedProcess(kFront);
    if (offered)
        desk.world.accessibleSelection()->offer(offeredBy, *offered);
    desk.world.screenReader()->set(reader);
    desk.primary->setText("in the window");
    desk.board->setContents(richContents);
    desk.poster->onCopy = [&] { desk.board->setText("copied"); };
    QCOMPARE(testing::await(desk.world.desktop().selection()->currentSelection()), selection);

    const QMap<int, QList<CopyKey>> sent{{int(CopyMethod::PrimarySelection), {}},
                                         {int(CopyMethod::TerminalKeystroke), {CopyKey::ControlShiftC}},
                                         {int(CopyMethod::CopyKeystroke), {CopyKey::ControlInsert}}};
    QCOMPARE(desk.poster->keys(), sent.value(method));
    QVERIFY(testing::waitUntil([&] { return desk.board->contents() == richContents; }));
    // A stale PRIMARY is not even read, nor one the reader's selection stands for.
    const bool readsPrimary = method == int(CopyMethod::PrimarySelection) || selection == "in the window";
    QCOMPARE(desk.primary->reads(), readsPrimary && ownsPrimary ? 1 : 0);
    // The reader's selection is asked for only while a reader runs.
    QCOMPARE(desk.world.accessibleSelection()->reads(), method == int(CopyMethod::ReaderSelection) ? 1 : 0);
}

void SelectionServiceTest::readerStartedOrStoppedWhileRunning()
{
    // What runs counts as it is at each capture: a reader started after the application, and
    // stopped again. The flag it set stays on.
    Desk desk;
    desk.focus->setFocused(WindowClass{"zenity", "Zenity"}, true);
    desk.focus->setFocusedProcess(kFront);
    desk.world.accessibleSelection()->offer(kFront, "read by the reader");
    desk.board->setContents(richContents);
    desk.primary->setText("in the window");
    desk.poster->onCopy = [&] { desk.board->setText("copied"); };
    SelectionService *selection = desk.world.desktop().selection();
    const auto capture = [&] {
        const QString text = testing::await(selection->currentSelection());
        return testing::waitUntil([&] { return !selection->isCapturing(); }) ? text : QString("(still capturing)");
    };
    QCOMPARE(capture(), "copied");
    desk.world.screenReader()->set(ScreenReader::Running);
    QCOMPARE(capture(), "read by the reader");
    desk.world.screenReader()->set(ScreenReader::Absent);
    QCOMPARE(capture(), "copied");
    QCOMPARE(desk.poster->keys(), (QList<CopyKey>{CopyKey::ControlInsert, CopyKey::ControlInsert}));
}

void SelectionServiceTest::whatTheFocusedControlTells_data()
{
    using platform::SelectionReading;
    using Kind = SelectionReading::Kind;
    QTest::addColumn<SelectionReading>("reading");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<bool>("readsPrimary");
    QTest::newRow("its selection") << SelectionReading{Kind::Selected, "read by the reader"} << "read by the reader" << false;
    // The window still owns what the user selected before and then cleared.
    QTest::newRow("nothing selected") << SelectionReading{Kind::NothingSelected, {}} << "" << false;
    // Whatever the field holds or the window owns.
    QTest::newRow("a password field") << SelectionReading{Kind::Withheld, {}} << "" << false;
    // A terminal's drawing in a window of its own toolkit, a button: the window's own selection.
    QTest::newRow("a control without text of its own") << SelectionReading{Kind::NoTextOfItsOwn} << "in the window"
                                                         << true;
    // A page selected whole: no part of it tells, the page's own words confirm the window's own
    // selection, or do not.
    SelectionReading page{Kind::PageUntold};
    page.pageText = "Words\nin the window.";
    QTest::newRow("a page whose words hold it") << page << "in the window" << true;
    page.pageText = "words of another page";
    QTest::newRow("a page whose words do not hold it") << page << "" << true;
    // A page selected over several parts: the window's own selection goes where it holds the
    // words of the page's parts in order, the first at its start and the last at its end; two
    // ends that overlap in it are not its two ends. A list marker is left out by the reading,
    // from the part that holds it: one left in the parts' words is not in what the browser hands
    // over.
    const auto across = [](const QString &first, const QString &last) {
        SelectionReading reading{Kind::AcrossParts};
        reading.partWords = QStringList{first, last};
        return reading;
    };
    QTest::newRow("across parts, its two ends") << across("in the", " window") << "in the window" << true;
    QTest::newRow("across parts, list markers at both ends") << across("\u2022 in", "2. the window") << "" << true;
    QTest::newRow("across parts, another start") << across("words", "window") << "" << true;
    QTest::newRow("across parts, another end") << across("in the", "page") << "" << true;
    QTest::newRow("across parts, ends that overlap") << across("in the wind", "the window") << "" << true;
    QTest::newRow("across parts, an end without words") << across(" ", "window") << "" << true;
    // The browser's window was not found on the bus, or did not tell in time: whatever it holds
    // may be a password.
    QTest::newRow("not found on the bus") << SelectionReading{Kind::NotOnBus} << "" << false;
    QTest::newRow("nothing told in time") << SelectionReading{Kind::Untold} << "" << false;
}

// While a reader runs, what the front application's focused control tells decides, and the
// window's selection that follows the mouse is read only where it tells nothing.
void SelectionServiceTest::whatTheFocusedControlTells()
{
    QFETCH(platform::SelectionReading, reading);
    QFETCH(QString, selection);
    QFETCH(bool, readsPrimary);
    Desk desk;
    desk.focus->setFocused(WindowClass{"chromium", "Chromium"}, true);
    desk.focus->setFocusedProcess(kFront);
    desk.world.accessibleSelection()->describe(kFront, reading);
    desk.world.screenReader()->set(ScreenReader::Running);
    desk.primary->setText("in the window");
    desk.board->setContents(richContents);
    QCOMPARE(testing::await(desk.world.desktop().selection()->currentSelection()), selection);
    QCOMPARE(desk.primary->reads(), readsPrimary ? 1 : 0);
    QVERIFY(desk.poster->keys().isEmpty());
}

using Verdict = platform::WindowFocus::PrimaryAge::Verdict;
Q_DECLARE_METATYPE(Verdict)

void SelectionServiceTest::theSelectionsAgeDecides_data()
{
    QTest::addColumn<Verdict>("verdict");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("logged");
    QTest::newRow("taken after the last click") << Verdict::Shown << "in the window" << "";
    QTest::newRow("taken before the last click") << Verdict::OlderThanClick << "" << "older than the last click";
    // An owner that is slow to tell is not one whose selection was clicked away.
    QTest::newRow("no answer in time") << Verdict::Unanswered << "" << "did not tell in time";
}

// The window in front owns the selection that follows the mouse: how old it is decides, and the
// log tells which way it went.
void SelectionServiceTest::theSelectionsAgeDecides()
{
    QFETCH(Verdict, verdict);
    QFETCH(QString, selection);
    QFETCH(QString, logged);
    Desk desk;
    desk.focus->setFocused(WindowClass{"xterm", "XTerm"}, true);
    desk.focus->setPrimaryAge({verdict, std::nullopt});
    desk.primary->setText("in the window");
    testing::MessageCapture messages;
    QCOMPARE(testing::await(desk.world.desktop().selection()->currentSelection()), selection);
    QCOMPARE(desk.primary->reads(), selection.isEmpty() ? 0 : 1);
    if (!logged.isEmpty())
        QVERIFY2(messages.lines().join('\n').contains(logged), qPrintable(messages.lines().join('\n')));
}

void SelectionServiceTest::aPasswordFieldsSelectionIsNeverTaken_data()
{
    using platform::SelectionReading;
    using Kind = SelectionReading::Kind;
    QTest::addColumn<SelectionReading>("reading");
    QTest::addColumn<QString>("primary");
    QTest::addColumn<int>("takenSecondsAgo"); // when the window took PRIMARY; negative: it does not tell
    QTest::addColumn<QString>("selection");
    const auto now = std::chrono::steady_clock::now();
    const auto ago = [now](int seconds) { return now - std::chrono::seconds(seconds); };
    const SelectionReading passwordThenPage{Kind::NoTextOfItsOwn, {}, {{ago(60), ago(30)}}};
    const SelectionReading noText{Kind::NoTextOfItsOwn};
    // The user selected the old password (Ctrl+A) in the field, typed a new one over it, went on
    // to the next page: the browser keeps the old one in PRIMARY, and the page tells nothing.
    QTest::newRow("PRIMARY taken while a password field had the focus")
        << passwordThenPage << "Old-Secret-Zz9" << 45 << "";
    QTest::newRow("PRIMARY taken after the password field was left")
        << passwordThenPage << "words on the next page" << 10 << "words on the next page";
    QTest::newRow("PRIMARY taken before the password field had the focus")
        << passwordThenPage << "words on the sign-in page" << 90 << "words on the sign-in page";
    // The bus's news and the X server's time may each be late by some milliseconds.
    QTest::newRow("PRIMARY taken just as the password field was left")
        << SelectionReading{Kind::NoTextOfItsOwn, {}, {{ago(60), now - 10ms}}} << "Old-Secret-Zz9" << 0 << "";
    QTest::newRow("PRIMARY taken in the password field that still has the focus")
        << SelectionReading{Kind::NoTextOfItsOwn, {}, {{ago(60), SelectionReading::Moment::max()}}} << "Old-Secret-Zz9" << 5 << "";
    // GTK puts the mask there; Tk and Java would not tell when they took it.
    QTest::newRow("a mask in PRIMARY") << noText << QString(18, QChar(0x25CF)) << -1 << "";
    QTest::newRow("a mask of bullets in PRIMARY") << noText << QString(6, QChar(0x2022)) << 3 << "";
    QTest::newRow("a mask read as the selection")
        << SelectionReading{Kind::Selected, QString(8, QChar(0x25CF))} << "in the window" << 3 << "";
    QTest::newRow("a text holding a mask character") << noText << QString("a \u25CF bullet") << 3
                                                     << QString("a \u25CF bullet");
    // Selected in a password field while no reader made the browser tell its focus: taken before
    // its focus was followed.
    SelectionReading followedLater{Kind::NoTextOfItsOwn};
    followedLater.followedSince = ago(10);
    QTest::newRow("PRIMARY taken before the reader joined") << followedLater << "Old-Secret-Zz9" << 20 << "";
    QTest::newRow("PRIMARY taken after the reader joined") << followedLater << "words selected since" << 5
                                                           << "words selected since";
}

namespace {
// A browser in front with a reader running: its window's selection that follows the mouse, read
// after the reading on the bus, gives the expected text, and no key or clipboard is touched.
void captureUnderAReader(const platform::SelectionReading &reading, const QString &primary, int takenSecondsAgo,
                         const QString &expected)
{
    Desk desk;
    desk.focus->setFocused(WindowClass{"chromium", "Chromium"}, true);
    desk.focus->setFocusedProcess(kFront);
    desk.world.accessibleSelection()->describe(kFront, reading);
    desk.world.screenReader()->set(ScreenReader::Running);
    desk.focus->setPrimaryAge({Verdict::Shown, takenSecondsAgo < 0 ? std::nullopt
                                                                   : std::optional(std::chrono::steady_clock::now()
                                                                                   - std::chrono::seconds(takenSecondsAgo))});
    desk.primary->setText(primary);
    desk.board->setContents(richContents);
    QCOMPARE(testing::await(desk.world.desktop().selection()->currentSelection()), expected);
    QVERIFY(desk.poster->keys().isEmpty());
    QCOMPARE(desk.board->contents(), richContents);
}
} // namespace

// While a reader runs, a password field's text or mask is never taken, however it reached the
// selection that follows the mouse.
void SelectionServiceTest::aPasswordFieldsSelectionIsNeverTaken()
{
    QFETCH(platform::SelectionReading, reading);
    QFETCH(QString, primary);
    QFETCH(int, takenSecondsAgo);
    QFETCH(QString, selection);
    captureUnderAReader(reading, primary, takenSecondsAgo, selection);
}

void SelectionServiceTest::aSelectionFromBeforeTheUntoldPage_data()
{
    using platform::SelectionReading;
    using Kind = SelectionReading::Kind;
    QTest::addColumn<SelectionReading>("reading");
    QTest::addColumn<int>("takenSecondsAgo"); // when the window took PRIMARY; negative: it does not tell
    QTest::addColumn<QString>("selection");
    const auto now = std::chrono::steady_clock::now();
    SelectionReading pageFocused{Kind::PageUntold, {}, {}, now - std::chrono::seconds(10)};
    pageFocused.pageText = "A heading\nwords in the window, and more";
    // Selected with the keyboard on a page, then a link followed with Return: the next page puts
    // its caret nowhere and reports nothing, and the browser still holds the old selection.
    QTest::newRow("taken on the page before") << pageFocused << 20 << "";
    QTest::newRow("taken on this page") << pageFocused << 5 << "words in the window";
    // The news of the focus may reach us after the selection's moment.
    QTest::newRow("taken as the page got the focus") << pageFocused << 10 << "words in the window";
    QTest::newRow("an owner that does not tell when") << pageFocused << -1 << "";
    // The page's focus was not told: nothing is known against it.
    SelectionReading focusUntold = pageFocused;
    focusUntold.untoldDocumentFocused.reset();
    QTest::newRow("a page whose focus was not told") << focusUntold << 20 << "words in the window";
}

// While a reader runs, a page that tells nothing of its selection does not take what its browser
// selected before that page had the focus.
void SelectionServiceTest::aSelectionFromBeforeTheUntoldPage()
{
    QFETCH(platform::SelectionReading, reading);
    QFETCH(int, takenSecondsAgo);
    QFETCH(QString, selection);
    captureUnderAReader(reading, "words in the window", takenSecondsAgo, selection);
}

// The bus spent the whole time one copy is given: the selection that follows the mouse still
// has the time its owner needs to tell its age and hand it over.
void SelectionServiceTest::primaryHasTimeAfterASlowBus()
{
    Desk desk;
    desk.world.env().intervals.selectionCopyDeadline = 100ms;
    desk.focus->setFocused(WindowClass{"emacs", "Emacs"}, true);
    desk.focus->setFocusedProcess(kFront);
    desk.world.accessibleSelection()->setSlow(true);
    desk.world.screenReader()->set(ScreenReader::Running);
    desk.primary->setText("in the window");
    desk.primary->setAnswerDelay(30ms);
    QCOMPARE(testing::await(desk.world.desktop().selection()->currentSelection()), "in the window");
    QCOMPARE(desk.world.accessibleSelection()->reads(), 1);
    QCOMPARE(desk.focus->primaryAgeAsks(), 1);
    QVERIFY(desk.focus->primaryAgeDeadlines().constFirst() >= SelectionService::primaryReadFloor - 50ms);
}

void SelectionServiceTest::aPageSelectedOverSeveralParts_data()
{
    using platform::SelectionReading;
    QTest::addColumn<QStringList>("partWords");
    QTest::addColumn<QString>("primary");
    QTest::addColumn<int>("takenSecondsAgo"); // when the window took PRIMARY
    QTest::addColumn<QString>("selection");
    // Ctrl+A on a documentation page as Chromium tells it and hands it over: a hidden check box and
    // a search field first (each a placeholder in PRIMARY, and no part of the page's words), a
    // sidebar of links, the chapter, the footer.
    const QStringList page{"Acme Docs", "Getting started", "Configuration", "Install the package and run it once.",
                           "Copyright 2026 Acme."};
    const QString handedOver = "\uFFFC\nAcme Docs\n\uFFFC\nGetting started\nConfiguration\nInstall the package and run it "
                               "once.\n\nCopyright 2026 Acme.";
    const QString sent = "Acme Docs\nGetting started\nConfiguration\nInstall the package and run it once.\n\nCopyright 2026 Acme.";
    QTest::newRow("a page whose fields stand as placeholders") << page << handedOver << 3 << sent;
    // The same site's other page, selected whole in another window or tab: its header and footer
    // are this page's, its chapter is not.
    QTest::newRow("another page of the same site")
        << page << "\uFFFC\nAcme Docs\n\uFFFC\nGetting started\nConfiguration\nThe configuration file lives at home.\n\nCopyright 2026 Acme."
        << 3 << "";
    // Selected before this page last gained the focus: in another window or tab of the same site,
    // back to this one without a click.
    QTest::newRow("taken before the page gained the focus") << page << handedOver << 20 << "";
    QTest::newRow("taken as the page gained the focus") << page << handedOver << 10 << sent;
    // Generated text (a link's arrow, a quotation's marks) is in the parts' words and not in what
    // the browser hands over: words are compared, not punctuation.
    QTest::newRow("generated text in the parts")
        << QStringList{"Read the ", "external guide \u2192", "She said \u201Cthe build is green\u201D"}
        << "Read the external guide\nShe said the build is green" << 3 << "Read the external guide\nShe said the build is green";
    // Firefox tells a heading in capitals where the page's style shows it so, and hands it over as
    // the page wrote it.
    QTest::newRow("a heading shown in capitals") << QStringList{"RELEASE NOTES", "Last paragraph."}
                                                 << "Release notes\nLast paragraph." << 3 << "Release notes\nLast paragraph.";
    // A drag begun right of a line's end: the first block holds none of it, and the selection's
    // words are the next block's alone.
    QTest::newRow("one part's words at both ends") << QStringList{"Second block of w"} << "\nSecond block of w" << 3
                                                   << "\nSecond block of w";
    QTest::newRow("one part's words, and more") << QStringList{"Second block of w"} << "Short line one.\nSecond block of w"
                                                << 3 << "";
    QTest::newRow("the parts between in another order")
        << page << "Acme Docs\nConfiguration\nGetting started\nInstall the package and run it once.\nCopyright 2026 Acme." << 3
        << "";
    QTest::newRow("a part between missing") << page << "Acme Docs\nGetting started\nInstall the package and run it once.\nCopyright 2026 Acme."
                                            << 3 << "";
    // An image, a button, a select in a paragraph stand as placeholders inside its line; a button's
    // words are not read (Firefox leaves them out), and Chromium hands them over.
    QTest::newRow("placeholders inside lines")
        << QStringList{"An image ", " sits here.", "Press ", " to apply."}
        << "An image \uFFFC sits here.\n\nPress \uFFFCApply now to apply." << 3 << "An image sits here.\n\nPress Apply now to apply.";
    QTest::newRow("no words in the parts") << QStringList{"\u2192", " "} << "\u2192" << 3 << "";
    // A control at an end (a details summary, a button) is handed over by Chromium with its label,
    // and by Firefox without: the words at that end need not end the selection, and the others
    // still stand in order.
    const QStringList summaryLast{"Line four of five.", "Line five.", "\uFFFC"};
    QTest::newRow("a control at the end, its label handed over")
        << summaryLast << "Line four of five.\nLine five.\nSecond sum" << 3 << "Line four of five.\nLine five.\nSecond sum";
    QTest::newRow("a control at the end, nothing handed over for it")
        << summaryLast << "Line four of five.\nLine five." << 3 << "Line four of five.\nLine five.";
    QTest::newRow("a control at the start, its label handed over")
        << QStringList{"\uFFFC", "Line five."} << "Menu\nLine five." << 3 << "Menu\nLine five.";
    QTest::newRow("a control at the end, the words before it out of order")
        << summaryLast << "Line five.\nLine four of five.\nSecond sum" << 3 << "";
    QTest::newRow("a control at the end, the first words not at the start")
        << summaryLast << "Another page.\nLine four of five.\nLine five.\nSecond sum" << 3 << "";
}

// While a reader runs, a page selected over several parts gives its browser's selection that
// follows the mouse where that holds the words of the page's parts in order and was taken after
// the page last gained the focus; without the placeholders of the fields it holds.
void SelectionServiceTest::aPageSelectedOverSeveralParts()
{
    QFETCH(QStringList, partWords);
    QFETCH(QString, primary);
    QFETCH(int, takenSecondsAgo);
    QFETCH(QString, selection);
    platform::SelectionReading reading{platform::SelectionReading::Kind::AcrossParts};
    reading.partWords = partWords;
    reading.untoldDocumentFocused = std::chrono::steady_clock::now() - std::chrono::seconds(10);
    testing::MessageCapture messages;
    captureUnderAReader(reading, primary, takenSecondsAgo, selection);
    // The reason is logged, never the text.
    if (selection.isEmpty())
        QVERIFY(!messages.lines().join('\n').contains(primary.trimmed()));
}

void SelectionServiceTest::aPageConfirmsWhatItsBrowserHolds_data()
{
    QTest::addColumn<QString>("primary");
    QTest::addColumn<QString>("selection");
    const QString page = QStringLiteral("Quarterly report\nSee the figures now.\n\u2022First item\u2022Second item");
    QTest::newRow("the page selected whole") << "Quarterly report\n\nSee the figures now.\nFirst item\nSecond item"
                                             << "Quarterly report\n\nSee the figures now.\nFirst item\nSecond item";
    QTest::newRow("from one paragraph into the next") << "report\nSee the" << "report\nSee the";
    QTest::newRow("a word") << "figures" << "figures";
    // A password selected in its field before the reader joined, or while the focus was not
    // heard: no field's content is among the page's words.
    QTest::newRow("a password") << "Old-Secret-Zz9" << "";
    QTest::newRow("another page's words") << "words selected on the page before" << "";
    QTest::newRow("the page's lines in another order") << "See the figures now.\nQuarterly report" << "";
    QTest::newRow("only white space") << " \n " << "";
}

// While a reader runs, a page that reports no selection has its browser's selection that follows
// the mouse taken only where the page's own words hold it.
void SelectionServiceTest::aPageConfirmsWhatItsBrowserHolds()
{
    QFETCH(QString, primary);
    QFETCH(QString, selection);
    platform::SelectionReading reading{platform::SelectionReading::Kind::PageUntold};
    reading.pageText = QStringLiteral("Quarterly report\nSee the figures now.\n\u2022First item\u2022Second item");
    testing::MessageCapture messages;
    captureUnderAReader(reading, primary, 3, selection);
    if (selection.isEmpty() && !primary.trimmed().isEmpty()) {
        QVERIFY2(messages.lines().join('\n').contains("not in the words of the page"), qPrintable(messages.lines().join('\n')));
        // The reason is logged, never the text.
        QVERIFY(!messages.lines().join('\n').contains(primary));
    }
}

void SelectionServiceTest::programsOffTheBus_data()
{
    using Toolkit = platform::WindowFocus::Toolkit;
    QTest::addColumn<std::optional<WindowClass>>("focused");
    QTest::addColumn<int>("toolkit");
    QTest::addColumn<bool>("activeElsewhere"); // the bus calls another application's window active
    QTest::addColumn<QString>("selection");
    QTest::addColumn<bool>("byActiveWindow");  // the bus was asked for the active window's application
    const std::optional emacs(WindowClass{"emacs", "Emacs"});
    const std::optional gvim(WindowClass{"gvim", "Gvim"});
    const std::optional tk(WindowClass{"capture", "Capture"});
    const std::optional java(WindowClass{"Editor", "Editor"});
    const std::optional chromium(WindowClass{"chromium", "Chromium"});
    QTest::newRow("Emacs") << emacs << int(Toolkit::Unknown) << false << "in the window" << false;
    QTest::newRow("gvim") << gvim << int(Toolkit::Unknown) << false << "in the window" << false;
    // Tk and Java name no class of their own: their windows tell their toolkit otherwise.
    QTest::newRow("Tk") << tk << int(Toolkit::Tk) << false << "in the window" << false;
    QTest::newRow("Java without its bridge") << java << int(Toolkit::Java) << false << "in the window" << false;
    // Java hands the keyboard focus to a window of its own, which names no process.
    QTest::newRow("Java's focus window") << std::optional(WindowClass{"FocusProxy", "FocusProxy"}) << int(Toolkit::Unknown)
                                         << false << "in the window" << false;
    // The bus's active window is then another application's, which is never read for it.
    QTest::newRow("Tk, another application's window active") << tk << int(Toolkit::Tk) << true << "in the window"
                                                             << false;
    // A window whose application is not found is not thereby off the bus.
    QTest::newRow("a browser not found on the bus") << chromium << int(Toolkit::Unknown) << false << "" << true;
    QTest::newRow("a class alike but no toolkit's window") << tk << int(Toolkit::Unknown) << false << "" << true;
    // A sandboxed browser's window names a process of its own: its application is the one whose
    // window the bus calls active.
    QTest::newRow("a sandboxed browser") << chromium << int(Toolkit::Unknown) << true << "read by the reader" << true;
}

// While a reader runs, only a program known to stay off the bus gives its selection that follows
// the mouse without the bus's word, known by what its windows say of themselves.
void SelectionServiceTest::programsOffTheBus()
{
    QFETCH(std::optional<WindowClass>, focused);
    QFETCH(int, toolkit);
    QFETCH(bool, activeElsewhere);
    QFETCH(QString, selection);
    QFETCH(bool, byActiveWindow);
    Desk desk;
    desk.focus->setFocused(focused, true);
    desk.focus->setFocusedProcess(kFront);
    desk.focus->setFocusedToolkit(platform::WindowFocus::Toolkit(toolkit));
    if (activeElsewhere)
        desk.world.accessibleSelection()->describeActive({platform::SelectionReading::Kind::Selected, "read by the reader"});
    desk.world.screenReader()->set(ScreenReader::Running);
    desk.primary->setText("in the window");
    desk.board->setContents(richContents);
    QCOMPARE(testing::await(desk.world.desktop().selection()->currentSelection()), selection);
    QCOMPARE(desk.world.accessibleSelection()->fronts().size(), 1);
    QCOMPARE(desk.world.accessibleSelection()->fronts().constFirst().process, std::optional<qint64>(kFront));
    QCOMPARE(desk.world.accessibleSelection()->fronts().constFirst().byActiveWindow, byActiveWindow);
    QCOMPARE(desk.primary->reads(), selection == "in the window" ? 1 : 0);
    QVERIFY(desk.poster->keys().isEmpty());
}

void SelectionServiceTest::aMaskThroughTheCopyKey_data()
{
    QTest::addColumn<QString>("copied");
    QTest::addColumn<QString>("selection");
    // Tk's "entry -show *" copies its mask.
    QTest::newRow("Tk's mask") << QString(18, QChar('*')) << "";
    QTest::newRow("GTK's mask") << QString(9, QChar(0x25CF)) << "";
    QTest::newRow("a text with a star") << "a * b" << "a * b";
}

// Without a reader, the copy key's road keeps the mask rule too; the user's clipboard comes back
// either way.
void SelectionServiceTest::aMaskThroughTheCopyKey()
{
    QFETCH(QString, copied);
    QFETCH(QString, selection);
    Desk desk;
    desk.focus->setFocused(WindowClass{"capture", "Capture"}, true);
    desk.board->setContents(richContents);
    desk.poster->onCopy = [&] { desk.board->setText(copied); };
    testing::MessageCapture messages;
    QCOMPARE(testing::await(desk.world.desktop().selection()->currentSelection()), selection);
    QVERIFY(testing::waitUntil([&] { return desk.board->contents() == richContents; }));
    if (selection.isEmpty())
        QVERIFY2(messages.lines().join('\n').contains("password field's mask"), qPrintable(messages.lines().join('\n')));
}

void SelectionServiceTest::aBusyApplicationHandsItsCopyOver_data()
{
    QTest::addColumn<std::optional<WindowClass>>("focused");
    QTest::addColumn<ScreenReader>("reader");
    QTest::addColumn<int>("answerMs"); // how long the application that copied is silent before it hands the copy over
    QTest::addColumn<QString>("selection");
    const std::optional xfceTerminal(WindowClass{"xfce4-terminal", "Xfce4-terminal"});
    // While a reader runs, the terminal first answers the reader's questions about the focus the
    // hot key's grab took away and gave back: its copy comes later than a clipboard owner's
    // snapshot is waited for, and sooner than the copy itself is.
    QTest::newRow("Xfce Terminal, reader") << xfceTerminal << ScreenReader::Running << 150 << "copied";
    QTest::newRow("Xfce Terminal") << xfceTerminal << ScreenReader::Absent << 150 << "copied";
    QTest::newRow("GTK entry") << std::optional(WindowClass{"zenity", "Zenity"}) << ScreenReader::Absent << 150
                               << "copied";
    // Silent for longer than its copy was given: nothing leaves, and the log says why.
    QTest::newRow("Xfce Terminal, reader, silent after copying") << xfceTerminal << ScreenReader::Running << 2000
                                                                 << "";
}

// The application that just copied is alive: a busy one is given the copy's time to hand it over,
// not the time an unknown owner of the user's clipboard is given.
void SelectionServiceTest::aBusyApplicationHandsItsCopyOver()
{
    QFETCH(std::optional<WindowClass>, focused);
    QFETCH(ScreenReader, reader);
    QFETCH(int, answerMs);
    QFETCH(QString, selection);
    Desk desk;
    desk.world.env().intervals.selectionSnapshotDeadline = 50ms;
    desk.world.env().intervals.selectionCopyDeadline = 300ms;
    desk.focus->setFocused(focused, false);
    desk.focus->setFocusedProcess(kFront);
    desk.world.screenReader()->set(reader);
    desk.board->setContents(richContents);
    desk.poster->onCopy = [&] {
        desk.board->setText("copied");
        desk.board->setAnswerDelay(std::chrono::milliseconds(answerMs));
    };
    testing::MessageCapture messages;
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(testing::await(desk.world.desktop().selection()->currentSelection()), selection);
    QVERIFY2(elapsed.elapsed() < 1500, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(desk.poster->count(), 1);
    QVERIFY(testing::waitUntil([&] { return desk.board->contents() == richContents; }));
    if (selection.isEmpty())
        QVERIFY2(messages.lines().join('\n').contains("did not hand over"), qPrintable(messages.lines().join('\n')));
}

QTEST_MAIN(SelectionServiceTest)
#include "tst_selectionservice.moc"
