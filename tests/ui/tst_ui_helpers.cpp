/*
 * Tests four small UI helpers: a URL opener that lets through only web pages, a clipboard writer
 * that reports whether a write took, delayed calls tied to a context object, and an alert
 * presenter. The URL tests route every scheme they use to a catcher object through
 * QDesktopServices, so a URL that gets through is recorded instead of handed to another program.
 * They remove those handlers afterwards. The failure cases are built from a pasteboard that drops
 * writes and from objects deleted before a callback or an answer arrives.
 */
#include "TestEnvironment.h"

#include "platform/fake/FakePasteboard.h"
#include "ui/AlertPresenter.h"
#include "ui/ClipboardWriter.h"
#include "ui/Delay.h"
#include "ui/UrlOpener.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace vantrel;
using testing::waitUntil;

namespace {
// Receives URLs that QDesktopServices would otherwise pass to the system. open has to be a slot
// because setUrlHandler invokes it by name.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Records every URL delivered, in arrival order; its size tells whether the opener went
    // through.
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

// A pasteboard that loses every write, as when another program grabs the selection at once.
class LosingPasteboard : public platform::FakePasteboard
{
public:
    // The stored text never becomes what was written, and the test expects writeText to report
    // false against this pasteboard.
    void setText(const QString &) override {}
};

}

class UiHelpersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void urlOpenerAllowsOnlyWebPages_data();
    void urlOpenerAllowsOnlyWebPages();
    void clipboardWriterReportsWhetherItTook();
    void delayedCallsBelongToTheirContext();
    void alertIsAWindowModalSheetWithPlainText();
};

void UiHelpersTest::urlOpenerAllowsOnlyWebPages_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << "https://vantrel.app/dashboard" << true;
    QTest::newRow("https with query") << "https://vantrel.app/login?next=%2Fplans" << true;
    QTest::newRow("http loopback") << "http://127.0.0.1:8080/download" << true;
    QTest::newRow("http localhost") << "http://localhost/download" << true;
    QTest::newRow("http elsewhere") << "http://vantrel.app/download" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("custom scheme") << "x-settings://privacy" << false;
    QTest::newRow("no host") << "https:///path" << false;
    QTest::newRow("empty") << "" << false;
}

void UiHelpersTest::urlOpenerAllowsOnlyWebPages()
{
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    UrlCatcher catcher;
    // Handlers cover every scheme the rows use, so a refused URL that still reached
    // QDesktopServices would land in catcher and be counted.
    for (const char *scheme : {"https", "http", "file", "javascript", "x-settings"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    QCOMPARE(UrlOpener::isAllowed(QUrl(url)), allowed);
    // A refusal is expected to log a warning matching this pattern; QTest fails the row if an
    // ignored message never arrives.
    if (!allowed)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Refused to open")));
    QCOMPARE(UrlOpener::open(QUrl(url)), allowed);
    // Exactly one delivery when the URL is allowed, none when it is refused.
    QCOMPARE(catcher.opened.size(), allowed ? 1 : 0);
    // The handlers point at catcher, which is destroyed when this function returns, so they are
    // removed before the next row.
    for (const char *scheme : {"https", "http", "file", "javascript", "x-settings"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void UiHelpersTest::clipboardWriterReportsWhetherItTook()
{
    platform::FakePasteboard board;
    ClipboardWriter writer(&board);
    QVERIFY(writer.writeText(QStringLiteral("answer")));
    QCOMPARE(board.text(), std::optional<QString>(QStringLiteral("answer")));
    // An empty QString still counts as text and is expected to be written successfully.
    QVERIFY(writer.writeText(QString())); // empty text is text

    LosingPasteboard losing;
    QVERIFY(!ClipboardWriter(&losing).writeText(QStringLiteral("answer")));
    // Once the pasteboard the writer was given has been deleted, writeText is expected to return
    // false.
    auto *gone = new platform::FakePasteboard;
    ClipboardWriter orphan(gone);
    delete gone;
    QVERIFY(!orphan.writeText(QStringLiteral("answer")));
}

void UiHelpersTest::delayedCallsBelongToTheirContext()
{
    int runs = 0;
    QObject context;
    // With a live context, the callback runs once after about 5 ms.
    Delay::after(std::chrono::milliseconds(5), &context, [&] { ++runs; });
    QVERIFY(waitUntil([&] { return runs == 1; }));

    // Two ways to cancel: delete the context before its delay ends, or delete the QTimer that
    // Delay::after returns. Neither callback may run.
    auto *dying = new QObject;
    Delay::after(std::chrono::milliseconds(5), dying, [&] { ++runs; });
    delete dying;
    QTimer *cancelled = Delay::after(std::chrono::milliseconds(5), &context, [&] { ++runs; });
    delete cancelled;
    bool later = false;
    // This later 30 ms call acts as a barrier: by the time it runs, both 5 ms timers would have
    // fired if still alive. runs still being 1 therefore shows that both were cancelled.
    Delay::after(std::chrono::milliseconds(30), &context, [&] { later = true; });
    QVERIFY(waitUntil([&] { return later; }));
    QCOMPARE(runs, 1);
}

void UiHelpersTest::alertIsAWindowModalSheetWithPlainText()
{
    QWidget window;
    window.show();
    std::optional<QMessageBox::StandardButton> answer;
    // present shows the box at once and later passes the clicked button to the callback.
    QMessageBox *box = AlertPresenter::present(&window, QStringLiteral("Delete account"),
                                               QStringLiteral("<b>Server said</b> no"), QMessageBox::Warning,
                                               QMessageBox::Ok | QMessageBox::Cancel,
                                               [&](QMessageBox::StandardButton b) { answer = b; });
    QVERIFY(box->isVisible());
    QCOMPARE(box->windowModality(), Qt::WindowModal);
    // Plain text makes the markup in the message appear as written instead of being rendered.
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(box->text(), QStringLiteral("<b>Server said</b> no"));
    // The QPointer turns null when the box is deleted, so the wait below can watch for deletion
    // without touching freed memory.
    QPointer<QMessageBox> guard = box;
    box->button(QMessageBox::Cancel)->click();
    QCOMPARE(answer, std::optional(QMessageBox::Cancel));
    // The deletion may be deferred to the event loop, hence the wait instead of an immediate
    // check.
    QVERIFY(waitUntil([&] { return guard.isNull(); })); // deletes itself

    // The window went away before the answer: nothing runs.
    auto *parent = new QWidget;
    parent->show();
    bool called = false;
    QPointer<QMessageBox> orphan = AlertPresenter::present(parent, QStringLiteral("t"), QStringLiteral("x"),
                                                           QMessageBox::Information, QMessageBox::Ok,
                                                           [&](QMessageBox::StandardButton) { called = true; });
    // Deleting the parent deletes the box with it, before any button is chosen, so the callback
    // must never run.
    delete parent;
    QVERIFY(orphan.isNull());
    QVERIFY(!called);
}

QTEST_MAIN(UiHelpersTest)
#include "tst_ui_helpers.moc"
