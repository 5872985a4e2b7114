#include "app/SelectionService.h"
#include "platform/fake/FakeKeyPoster.h"
#include "platform/fake/FakePasteboard.h"
#include "TestEnvironment.h"

#include <QtTest>

using namespace vantrel;
using platform::PasteboardContents;

namespace {

struct Desk {
    testing::TestEnvironment world{false};
    platform::FakePasteboard *board = world.env().adopt(new platform::FakePasteboard);
    platform::FakeKeyPoster *poster = world.env().adopt(new platform::FakeKeyPoster);

    Desk()
    {
        world.env().platform.pasteboard = board;
        world.env().platform.keyPoster = poster;
    }
};

const PasteboardContents richContents{{
    {"text/plain", "earlier text"},
    {"text/html", "<b>earlier</b> text"},
    {"image/png", QByteArray("\x89PNG\r\n\x1a\n\0\0", 10)},
}};

} // namespace

class SelectionServiceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void selectionIsCopiedAndClipboardRestored_data();
    void selectionIsCopiedAndClipboardRestored();
    void unchangedClipboardMeansNoSelection();
    void noSyntheticInputGivesEmptyText();
    void waitDoesNotBlockTheEventLoop();
    void lateCopyIsMissed();
    void overlappingCapturesTakeTurns();
};

void SelectionServiceTest::selectionIsCopiedAndClipboardRestored_data()
{
    QTest::addColumn<PasteboardContents>("before");
    QTest::addColumn<PasteboardContents>("copied");
    QTest::addColumn<QString>("selection");
    const PasteboardContents selected{{{"text/plain", "the selection"}}};
    QTest::newRow("text over rich contents") << richContents << selected << "the selection";
    QTest::newRow("text over an empty clipboard") << PasteboardContents{} << selected << "the selection";
    QTest::newRow("image only over text") << PasteboardContents{{{"text/plain", "earlier"}}}
                                          << PasteboardContents{{{"image/png", "png"}}} << "";
    QTest::newRow("empty text") << richContents << PasteboardContents{{{"text/plain", ""}}} << "";
}

void SelectionServiceTest::selectionIsCopiedAndClipboardRestored()
{
    QFETCH(PasteboardContents, before);
    QFETCH(PasteboardContents, copied);
    QFETCH(QString, selection);
    Desk desk;
    desk.board->setContents(before);
    desk.poster->onCopy = [&] { desk.board->setContents(copied); };
    QCOMPARE(testing::await(SelectionService::currentSelection()), selection);
    QCOMPARE(desk.poster->count(), 1);
    // Every format comes back, and an empty clipboard stays empty.
    QCOMPARE(desk.board->contents(), before);
}

void SelectionServiceTest::unchangedClipboardMeansNoSelection()
{
    Desk desk;
    desk.board->setText("hunter2 copied from a password manager");
    const qint64 changes = desk.board->changeCount();
    QCOMPARE(testing::await(SelectionService::currentSelection()), QString());
    QCOMPARE(desk.board->text(), std::optional<QString>("hunter2 copied from a password manager"));
    QCOMPARE(desk.board->changeCount(), changes);
}

void SelectionServiceTest::noSyntheticInputGivesEmptyText()
{
    Desk desk;
    desk.board->setText("earlier");
    desk.poster->setAvailable(false);
    QCOMPARE(testing::await(SelectionService::currentSelection()), QString());
    QCOMPARE(desk.board->text(), std::optional<QString>("earlier"));
}

void SelectionServiceTest::waitDoesNotBlockTheEventLoop()
{
    Desk desk;
    desk.world.env().intervals.selectionCopyWait = 200ms;
    // The front application answers asynchronously, as a real one does.
    desk.poster->onCopy = [&] {
        QTimer::singleShot(20, desk.board, [&] { desk.board->setText("answered later"); });
    };
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(testing::await(SelectionService::currentSelection()), "answered later");
    QVERIFY(elapsed.elapsed() >= 190);
}

void SelectionServiceTest::lateCopyIsMissed()
{
    Desk desk;
    desk.world.env().intervals.selectionCopyWait = 30ms;
    desk.board->setText("earlier");
    desk.poster->onCopy = [&] {
        QTimer::singleShot(300, desk.board, [&] { desk.board->setText("too late"); });
    };
    QCOMPARE(testing::await(SelectionService::currentSelection()), QString());
}

void SelectionServiceTest::overlappingCapturesTakeTurns()
{
    // Two shortcuts fired together: the second capture starts while the first still waits.
    Desk desk;
    desk.board->setContents(richContents);
    desk.poster->onCopy = [&] { desk.board->setText("the selection"); };
    QString first, second;
    auto firstRun = [&]() -> QCoro::Task<void> { first = co_await SelectionService::currentSelection(); };
    auto running = firstRun();
    second = testing::await(SelectionService::currentSelection());
    QVERIFY(testing::waitUntil([&] { return !first.isEmpty(); }));
    QCOMPARE(first, "the selection");
    QCOMPARE(second, "the selection");
    QCOMPARE(desk.poster->count(), 2);
    QCOMPARE(desk.board->contents(), richContents);
}

QTEST_MAIN(SelectionServiceTest)
#include "tst_selectionservice.moc"
