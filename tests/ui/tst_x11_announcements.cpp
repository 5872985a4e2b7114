// What a screen reader hears of an announcement: the event on the desktop's accessibility bus that
// Orca speaks by itself, from a window that has the keyboard and from one that does not.

#include "AccessibilityBusListener.h"
#include "WaitUntil.h"

#include "platform/QtAccessibilitySwitch.h"
#include "platform/fake/FakeScreenReaderPresence.h"
#include "ui/design/Announcement.h"
#include "ui/shell/NothingSelectedNotice.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

using namespace vantrel;
using namespace vantrel::testing;

class AnnouncementsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init() { m_listener.clear(); }
    void heardAsANotificationThatShows_data();
    void heardAsANotificationThatShows();
    void saidOnceThoughTheWindowShowsAgain();
    void nothingSelectedIsSaidWhileAReaderRuns_data();
    void nothingSelectedIsSaidWhileAReaderRuns();

private:
    AccessibilityBusListener m_listener;
};

void AnnouncementsTest::initTestCase()
{
    const QString failure = m_listener.join();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void AnnouncementsTest::heardAsANotificationThatShows_data()
{
    QTest::addColumn<bool>("windowHasTheKeyboard");
    QTest::addColumn<int>("times");
    QTest::newRow("window in front") << true << 1;
    QTest::newRow("window in the background") << false << 1;
    // The same words again are a new event, heard again.
    QTest::newRow("said twice") << true << 2;
}

void AnnouncementsTest::heardAsANotificationThatShows()
{
    QFETCH(bool, windowHasTheKeyboard);
    QFETCH(int, times);

    QWidget front;
    auto *frontField = new QLineEdit(&front);
    front.setWindowTitle(QStringLiteral("Front"));
    front.show();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Announcing"));
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLineEdit(&window));
    auto *announcement = new Announcement(&window);
    window.setAttribute(Qt::WA_ShowWithoutActivating, !windowHasTheKeyboard);
    window.show();
    QWidget *active = windowHasTheKeyboard ? &window : &front;
    active->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(active));
    Q_UNUSED(frontField);
    m_listener.settle();
    m_listener.clear();

    const QString text = QStringLiteral("Server error: the backend is down");
    QList<AccessibilityBusEvent> spoken;
    for (int i = 0; i < times; ++i) {
        m_listener.clear();
        announcement->say(text);
        QVERIFY2(m_listener.waitFor([&](const AccessibilityBusEvent &event) {
            return event.kind == QLatin1String("object:state-changed:showing") && event.detail1 == 1
                   && event.name == text;
        }),
                 qPrintable(QStringLiteral("not heard:\n") + m_listener.describe()));
        m_listener.settle();
        for (const AccessibilityBusEvent &event : m_listener.spoken())
            if (event.name == text)
                spoken.append(event);
    }
    QVERIFY2(spoken.size() == times, qPrintable(m_listener.describe()));
    for (const AccessibilityBusEvent &event : spoken)
        QCOMPARE(event.role, QStringLiteral("notification"));
    // Nothing moved the keyboard.
    QCOMPARE(QApplication::activeWindow(), active);
}

// A window closed and opened again (from the tray, say) shows its children again: an
// announcement still shown would be heard again, an old message told as new.
void AnnouncementsTest::saidOnceThoughTheWindowShowsAgain()
{
    QWidget window;
    auto *page = new QWidget(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(page);
    auto *announcement = new Announcement(page);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString text = QStringLiteral("Invalid email or password");
    announcement->say(text);
    QVERIFY(m_listener.waitFor([&](const AccessibilityBusEvent &event) {
        return event.kind == QLatin1String("object:state-changed:showing") && event.detail1 == 1 && event.name == text;
    }));
    m_listener.settle();

    for (QWidget *hidden : {static_cast<QWidget *>(&window), page}) {
        m_listener.clear();
        hidden->hide();
        hidden->show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(300);
        m_listener.settle();
        for (const AccessibilityBusEvent &event : m_listener.spoken())
            QVERIFY2(event.name != text, qPrintable(QStringLiteral("said again:\n") + m_listener.describe()));
    }
    // And a new message is heard as before.
    m_listener.clear();
    announcement->say(text);
    QVERIFY(m_listener.waitFor([&](const AccessibilityBusEvent &event) {
        return event.kind == QLatin1String("object:state-changed:showing") && event.detail1 == 1 && event.name == text;
    }));
}

void AnnouncementsTest::nothingSelectedIsSaidWhileAReaderRuns_data()
{
    QTest::addColumn<bool>("readerRuns");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("said");

    QTest::newRow("reader running") << true << 1 << 1;
    QTest::newRow("pressed again") << true << 2 << 2;
    // Without a reader the beep is all.
    QTest::newRow("no reader") << false << 1 << 0;
}

// A press on nothing comes while the user works in another application, with no window of ours
// on show: the words reach the bus as a notification that shows, which a reader speaks by itself,
// and nothing of ours takes the keyboard.
void AnnouncementsTest::nothingSelectedIsSaidWhileAReaderRuns()
{
    QFETCH(bool, readerRuns);
    QFETCH(int, presses);
    QFETCH(int, said);

    const QWidgetList windows = QApplication::topLevelWidgets();
    QVERIFY(std::none_of(windows.begin(), windows.end(), [](QWidget *window) { return window->isVisible(); }));
    platform::FakeScreenReaderPresence presence;
    presence.set(readerRuns ? platform::ScreenReader::Running : platform::ScreenReader::Absent);
    NothingSelectedNotice notice(&presence);
    const QString text = NothingSelectedNotice::text();
    QList<AccessibilityBusEvent> spoken;
    for (int press = 0; press < presses; ++press) {
        m_listener.clear();
        notice.tell();
        if (said > 0)
            QVERIFY2(m_listener.waitFor([&](const AccessibilityBusEvent &event) {
                return event.kind == QLatin1String("object:state-changed:showing") && event.detail1 == 1 && event.name == text;
            }),
                     qPrintable(QStringLiteral("not heard:\n") + m_listener.describe()));
        else
            QTest::qWait(500);
        m_listener.settle();
        for (const AccessibilityBusEvent &event : m_listener.spoken())
            if (event.name == text)
                spoken.append(event);
    }
    QVERIFY2(spoken.size() == said, qPrintable(m_listener.describe()));
    for (const AccessibilityBusEvent &event : spoken)
        QCOMPARE(event.role, QStringLiteral("notification"));
    QCOMPARE(QApplication::activeWindow(), nullptr);
}

int main(int argc, char **argv)
{
    // As the application does: Qt's bridge serves the accessibility bus from its start, with no
    // reader to turn the desktop's switches on.
    platform::QtAccessibilitySwitch::setBeforeApplication();
    QApplication app(argc, argv);
    AnnouncementsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_x11_announcements.moc"
