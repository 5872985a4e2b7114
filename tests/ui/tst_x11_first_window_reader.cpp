// What a screen reader that runs when the application starts hears as its main window first
// shows: the window, then the control that holds the keyboard, as it hears any window that opens.
// The application is the whole program on a desktop with a window manager, the reader a listener
// of the accessibility bus.

#include "AccessibilityBusListener.h"
#include "AppProcess.h"
#include "StandInBackend.h"
#include "WaitUntil.h"
#include "X11Desktop.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTest>

#include <cstdio>
#include <optional>

using namespace vantrel;
using namespace vantrel::testing;

class FirstWindowReaderTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void signInFormIsHeardAtItsField();

private:
    StandInBackend m_backend;
};

void FirstWindowReaderTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X server (scripts/with-test-session --accessibility-bus)");
    QVERIFY(m_backend.start());
}

// A reader comes to each event after it was sent, and asks its source then: a caret move from
// a control that the focus has reached by that time is taken for the focus arriving there, and the
// focus event after it is no news. So the caret moves heard are those of the control holding the
// focus, as its focus event told it, and the window is heard, then the field it opens on.
void FirstWindowReaderTest::signInFormIsHeardAtItsField()
{
    desktop::WindowManager windowManager;
    QVERIFY(windowManager.running());
    AccessibilityBusListener reader;
    const QString deaf = reader.join(AccessibilityBusListener::OwnBridge::NotAsked);
    QVERIFY2(deaf.isEmpty(), qPrintable(deaf));

    AppProcess app(m_backend.baseUrl());
    QVERIFY(app.start());
    QVERIFY(app.waitForLine(QStringLiteral("RootView: Showing the sign-in view"), 20000));
    const std::optional<AccessibilityBusEvent> field = reader.waitFor(
        [](const AccessibilityBusEvent &event) {
            return event.kind == QLatin1String("object:state-changed:focused") && event.detail1 == 1
                   && event.name == QLatin1String("Email");
        },
        std::chrono::seconds(10));
    reader.settle();
    const auto carried = qScopeGuard([&] {
        if (QTest::currentTestFailed())
            std::fprintf(stderr, "The accessibility bus carried:\n%s\n", qPrintable(reader.describe()));
    });
    QVERIFY2(field, "the focus in the e-mail field was not heard");

    QString focused;
    bool windowActive = false;
    QStringList misleading;
    for (const AccessibilityBusEvent &event : reader.events()) {
        if (event.kind == QLatin1String("window:activate") && event.data.toString() == QLatin1String("Vantrel"))
            windowActive = true;
        else if (event.kind == QLatin1String("object:state-changed:focused") && event.detail1 == 1)
            focused = event.path;
        else if ((event.kind == QLatin1String("object:text-caret-moved")
                  || event.kind == QLatin1String("object:text-selection-changed"))
                 && event.path != focused)
            misleading.append(event.toString());
        if (event.path == field->path && event.kind == field->kind && event.detail1 == 1)
            QVERIFY2(windowActive, "the field's focus came before the window was active");
    }
    QVERIFY2(misleading.isEmpty(), qPrintable(QStringLiteral("caret moves outside the focus: ") + misleading.join(QStringLiteral("; "))));
    app.terminate();
    QVERIFY(app.waitForExit());
}

int main(int argc, char **argv)
{
    // This process is the reader's side only; the application runs as a program of its own.
    QApplication app(argc, argv);
    FirstWindowReaderTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_x11_first_window_reader.moc"
