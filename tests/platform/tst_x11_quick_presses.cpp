#include "AppProcess.h"
#include "FrontApplication.h"
#include "StandInBackend.h"
#include "StandInBilling.h"
#include "StandInShortcuts.h"
#include "TestEnvironment.h"
#include "X11Desktop.h"
#include "X11Keyboard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTest>

#include <optional>

using namespace vantrel;
using namespace vantrel::testing;

Q_DECLARE_METATYPE(keyboard::Burst::Presses)

namespace {

const QString kEmail = QStringLiteral("presses@example.com");
const QString kSelection = QStringLiteral("words selected in the application in front");
const QString kPrompt = QStringLiteral("Fix this:\n\n") + kSelection;
const QString kSpellingPrompt = QStringLiteral("Check the spelling:\n\n") + kSelection;

QStringList promptsSent(const StandInBackend &backend)
{
    QStringList prompts;
    for (const RecordedRequest &request : backend.requestsTo("POST", QStringLiteral("/v2/ai/generate")))
        prompts << request.json().value(QStringLiteral("prompt")).toString();
    return prompts;
}

// Waits until the prompts sent stop coming: `expected` of them, or none for a while. Gives how
// many came, or nothing when they never stopped coming.
std::optional<qsizetype> waitForPrompts(const StandInBackend &backend, AppProcess &app, qsizetype expected)
{
    qsizetype sent = 0;
    QElapsedTimer quiet;
    quiet.start();
    const bool stopped = waitUntil([&] {
        const qsizetype now = backend.countOf("POST", QStringLiteral("/v2/ai/generate"));
        if (now != sent) {
            sent = now;
            quiet.restart();
        }
        // A press too many (a repeat of a held key, say) would follow soon after the last one.
        return (sent >= expected && quiet.elapsed() > 500) || quiet.elapsed() > 3000 || !app.isRunning();
    }, 30000);
    if (!stopped)
        return std::nullopt;
    return sent;
}

// What the application said about its captures: tells a press never seen from a capture that
// found, say, the clipboard's owner too slow to answer.
QString capturesSaid(AppProcess &app, const QByteArray &errors)
{
    return (app.lines() + QString::fromUtf8(errors).split('\n'))
        .filter(QRegularExpression(QStringLiteral("Executing shortcut|SelectionService")))
        .join('\n');
}

} // namespace

// The shortcut pressed quickly, again and again, over a real application: the application
// as a whole process, against the stand-in backend.
class X11QuickPressesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void quickPresses_data();
    void quickPresses();
    void quickPressesOnTheKeyboard_data();
    void quickPressesOnTheKeyboard();

private:
    StandInBackend m_backend;
};

void X11QuickPressesTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(m_backend.start());
    const QString userId = storeSessionInKeychain(m_backend, kEmail);
    if (userId.isEmpty())
        QSKIP("needs a Secret Service (scripts/with-test-session)");
    // Hundreds of runs: more than a new account's credits.
    m_backend.module<StandInBilling>().wallet(userId).permanent = 1'000'000;
    m_backend.module<StandInShortcuts>().clear(userId);
    m_backend.module<StandInShortcuts>().add(userId, QStringLiteral("Fix grammar"), QStringLiteral("⌘+K"));
    // Shift added to the first: a press that lost Shift on the way would run the other one.
    m_backend.module<StandInShortcuts>().add(userId, QStringLiteral("Fix spelling"), QStringLiteral("⌘+⇧+K"),
                                             QStringLiteral("Check the spelling:"));
}

void X11QuickPressesTest::quickPresses_data()
{
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("apartMs");
    QTest::addColumn<int>("heldMs");
    QTest::newRow("10 presses 100 ms apart") << 10 << 100 << 0;
    QTest::newRow("20 presses 30 ms apart") << 20 << 30 << 0;
    // The key repeats while it is held, long after its capture gave up the keyboard grab.
    QTest::newRow("3 presses held 1.5 s each") << 3 << 100 << 1500;
}

void X11QuickPressesTest::quickPresses()
{
    QFETCH(int, presses);
    QFETCH(int, apartMs);
    QFETCH(int, heldMs);
    AppProcess app(m_backend.baseUrl());
    QVERIFY(app.start());
    QVERIFY2(app.waitForSettledHotKeys(), qPrintable(app.lines().join('\n')));

    // The user works in another application, which holds their clipboard.
    FrontApplication front(kSelection);
    QVERIFY(front.waitReady());
    QVERIFY(front.ownClipboard());
    const QHash<QString, QByteArray> before = desktop::selectionTargets();
    QVERIFY(!before.isEmpty());
    m_backend.clearRequests();

    keyboard::press("Super_L");
    for (int i = 0; i < presses; ++i) {
        keyboard::press("k");
        QTest::qWait(heldMs);
        keyboard::release("k");
        QTest::qWait(apartMs);
    }
    keyboard::release("Super_L");

    // Captures take turns: every press is one capture, each copies the selection, none takes
    // another one's copy or the user's clipboard for the selection. A press may reach the
    // server while a capture's own copy keystroke goes out: it still counts, and neither it nor
    // the keystroke goes astray.
    const std::optional<qsizetype> sent = waitForPrompts(m_backend, app, presses);
    const QByteArray errors = app.errorOutput();
    QVERIFY2(app.isRunning(), errors.right(8000).constData());
    QVERIFY2(sent, "the prompts never stopped coming");
    QVERIFY2(*sent == presses, qPrintable(QStringLiteral("%1 of %2 presses reached the backend; the application said:\n%3")
                                              .arg(*sent).arg(presses).arg(capturesSaid(app, errors))));
    QCOMPARE(promptsSent(m_backend), QStringList(presses, kPrompt));
    // Not a letter of the shortcut reached the user's document.
    QCOMPARE(front.text(), kSelection);

    // Afterwards the user's clipboard holds what it held before, every format byte for byte.
    QHash<QString, QByteArray> after;
    const bool restored = waitUntil([&] {
        after = desktop::selectionTargets();
        return after == before;
    });
    QVERIFY2(restored, qPrintable(QStringLiteral("the clipboard holds %1 (text: \"%2\") instead of %3")
                                      .arg(QStringList(after.keyBegin(), after.keyEnd()).join(' '),
                                           QString::fromUtf8(after.value("UTF8_STRING")),
                                           QStringList(before.keyBegin(), before.keyEnd()).join(' '))));

    app.terminate();
    QVERIFY(app.waitForExit());
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    if (app.exitCode() != 0) // a sanitizer report, say, ends the error stream
        qWarning().noquote() << app.errorOutput().right(8000);
    QCOMPARE(app.exitCode(), 0);
}

void X11QuickPressesTest::quickPressesOnTheKeyboard_data()
{
    QTest::addColumn<QStringList>("modifiers");
    QTest::addColumn<keyboard::Burst::Presses>("how");
    QTest::addColumn<int>("rounds");
    QTest::addColumn<int>("minApartMs");
    QTest::addColumn<int>("maxApartMs");
    QTest::addColumn<QString>("prompt");
    QTest::newRow("Super held, K pressed again 30 ms apart")
        << QStringList{"Super_L"} << keyboard::Burst::Presses::KeyOnly << 20 << 30 << 30 << kPrompt;
    // The user lets go of the modifiers after each press and presses them again for the next,
    // while the copy of the press before may still hold them for the user on the XTest device.
    QTest::newRow("whole chords of Super+Shift+K, keys 20-30 ms apart")
        << QStringList{"Super_L", "Shift_L"} << keyboard::Burst::Presses::WholeChords << 10 << 20 << 30
        << kSpellingPrompt;
}

// The same from the X server's own keyboard device rather than XTest's, round after round in
// one running application: the copy keystroke lets go of the modifiers the user holds on that
// keyboard while the next press of the shortcut's key may come in.
void X11QuickPressesTest::quickPressesOnTheKeyboard()
{
    QFETCH(QStringList, modifiers);
    QFETCH(keyboard::Burst::Presses, how);
    QFETCH(int, rounds);
    QFETCH(int, minApartMs);
    QFETCH(int, maxApartMs);
    QFETCH(QString, prompt);
    constexpr int kPresses = 20;
    AppProcess app(m_backend.baseUrl());
    QVERIFY(app.start());
    QVERIFY2(app.waitForSettledHotKeys(), qPrintable(app.lines().join('\n')));
    FrontApplication front(kSelection);
    QVERIFY(front.waitReady());
    QVERIFY(front.ownClipboard());
    const QHash<QString, QByteArray> before = desktop::selectionTargets();
    // Whatever happens here, later tests get a keyboard without keys down.
    const auto letGo = qScopeGuard([&] {
        keyboard::releaseOnKeyboard("k");
        for (const QString &modifier : modifiers)
            keyboard::releaseOnKeyboard(modifier);
    });

    for (int round = 1; round <= rounds; ++round) {
        QVERIFY(front.select(kSelection));
        m_backend.clearRequests();
        {
            keyboard::Burst burst(modifiers, "k", kPresses, minApartMs, maxApartMs, unsigned(round), how);
            QVERIFY(waitUntil([&] { return burst.finished(); }, 30000));
        }
        const std::optional<qsizetype> sent = waitForPrompts(m_backend, app, kPresses);
        const QByteArray errors = app.errorOutput();
        QVERIFY2(app.isRunning(), errors.right(8000).constData());
        // Not a letter of the shortcut reached the user's document.
        QVERIFY2(front.text() == kSelection,
                 qPrintable(QStringLiteral("round %1: the document reads \"%2\"").arg(round).arg(front.text())));
        QVERIFY2(sent, qPrintable(QStringLiteral("round %1: the prompts never stopped coming").arg(round)));
        QVERIFY2(*sent == kPresses, qPrintable(QStringLiteral("round %1: %2 of %3 presses reached the backend; the "
                                                              "application said:\n%4")
                                                   .arg(round).arg(*sent).arg(kPresses).arg(capturesSaid(app, errors))));
        // Each ran the shortcut pressed, not one whose modifiers it partly has.
        QCOMPARE(promptsSent(m_backend), QStringList(kPresses, prompt));
        QVERIFY(waitUntil([&] { return desktop::selectionTargets() == before; }));
    }
    QVERIFY2(waitUntil([] { return !keyboard::xtestHoldsKeys(); }, 5000), "keys stay down on the XTest device");

    app.terminate();
    QVERIFY(app.waitForExit());
    QCOMPARE(app.exitCode(), 0);
}

int main(int argc, char **argv)
{
    if (FrontApplication::isRequested(argc, argv))
        return FrontApplication::run(argc, argv);
    QApplication app(argc, argv);
    X11QuickPressesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11_quick_presses.moc"
