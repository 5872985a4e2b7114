// Qt's always-on switch is set by the application for itself, before its application object, and
// never handed to the programs it starts: opened by the desktop's program for addresses, a web
// page or the help page starts without it, whether or not Qt has read it yet.

#include "WaitUntil.h"

#include "platform/QtAccessibilitySwitch.h"
#include "platform/x11/X11Accessibility.h"
#include "ui/UrlOpener.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vantrel;

namespace {
const char kAlwaysOn[] = "QT_LINUX_ACCESSIBILITY_ALWAYS_ON";
} // namespace

class AccessibilitySwitchTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void programsWeStartGoWithoutIt_data();
    void programsWeStartGoWithoutIt();

private:
    QTemporaryDir m_bin;
};

void AccessibilitySwitchTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X server (scripts/with-test-session)");
    QVERIFY(platform::QtAccessibilitySwitch::isOurs());
    // The desktop's program for addresses, as Qt finds it on the path: this one writes down the
    // environment it was started with.
    QFile opener(m_bin.filePath("xdg-open"));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\nenv > \"$0.env.tmp\" && mv \"$0.env.tmp\" \"$0.env\"\n");
    opener.close();
    QVERIFY(opener.setPermissions(opener.permissions() | QFile::ExeOwner));
    qputenv("PATH", QFile::encodeName(m_bin.path()) + ':' + qgetenv("PATH"));
}

void AccessibilitySwitchTest::programsWeStartGoWithoutIt_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a web page") << "page";
    QTest::newRow("the help page") << "help";
}

void AccessibilitySwitchTest::programsWeStartGoWithoutIt()
{
    QFETCH(QString, how);
    const QString written = m_bin.filePath("xdg-open.env");
    QFile::remove(written);
    const QUrl page(QStringLiteral("https://vantrel.app/dashboard"));
    if (how == QLatin1String("page")) {
        QVERIFY(UrlOpener::open(page));
    } else {
        platform::X11Accessibility accessibility(page);
        accessibility.openSettings();
    }
    QVERIFY2(testing::waitUntil([&] { return QFile::exists(written); }), "the desktop's program was not started");
    QFile environment(written);
    QVERIFY(environment.open(QIODevice::ReadOnly));
    const QByteArray lines = environment.readAll();
    QVERIFY2(lines.contains("PATH="), lines.constData());
    QVERIFY2(!lines.contains(QByteArray(kAlwaysOn) + '='), "the program got the application's switch");
    // And the application keeps it, for Qt to read when the accessibility bus appears later.
    QVERIFY(qEnvironmentVariableIsSet(kAlwaysOn));
}

int main(int argc, char **argv)
{
    // As the application starts.
    platform::QtAccessibilitySwitch::setBeforeApplication();
    QApplication app(argc, argv);
    AccessibilitySwitchTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_x11_accessibility_switch.moc"
