#include "CaptureShortcut.h"
#include "TestEnvironment.h"
#include "X11Desktop.h"
#include "X11Keyboard.h"

#include "platform/QtAccessibilitySwitch.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace vantrel;
using vantrel::testing::CaptureShortcut;

namespace {

// Typed as one key each (with Shift where the name says so): "Escape", "v", "Z".
void type(const QStringList &keys)
{
    for (const QString &key : keys) {
        const bool upper = key.size() == 1 && key.at(0).isUpper();
        keyboard::chord(upper ? QStringList{"Shift_L"} : QStringList{}, upper ? key.toLower() : key);
    }
}

// gvim editing a file of one line, as a user starts it.
class GVim
{
public:
    bool start(const QByteArray &text)
    {
        QFile file(path());
        if (!file.open(QIODevice::WriteOnly) || file.write(text + '\n') != text.size() + 1)
            return false;
        file.close();
        m_app = std::make_unique<desktop::ForeignApp>(
            "gvim", QStringList{"-f", "-u", "NONE", "-U", "NONE", "--noplugin", "-geometry", "60x6+40+40", path()});
        if (!m_app->waitForWindow("Gvim") || !m_app->waitForFocus())
            return false;
        // Its keys count once the window shows the text.
        QTest::qWait(300);
        return true;
    }
    // Writes the file and quits (from Normal mode: ZZ), and gives what the file then holds.
    QByteArray writtenText()
    {
        type({"Escape", "Z", "Z"});
        m_app->finishedOutput();
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll().chopped(1) : QByteArray("(no file)");
    }

private:
    QString path() const { return m_dir.filePath("text"); }
    QTemporaryDir m_dir;
    std::unique_ptr<desktop::ForeignApp> m_app;
};

} // namespace

class X11ToolkitsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void gvimKeepsItsMode_data();
    void gvimKeepsItsMode();

private:
    std::unique_ptr<desktop::WindowManager> m_windowManager;
    std::unique_ptr<testing::TestEnvironment> m_world;
    std::unique_ptr<CaptureShortcut> m_shortcut;
};

void X11ToolkitsTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    m_windowManager = std::make_unique<desktop::WindowManager>();
    QVERIFY2(m_windowManager->running(), "openbox did not start");
}

void X11ToolkitsTest::cleanupTestCase()
{
    m_windowManager.reset();
}

void X11ToolkitsTest::init()
{
    m_world = std::make_unique<testing::TestEnvironment>(false, testing::Desktop::X11);
    m_shortcut = std::make_unique<CaptureShortcut>(*m_world);
    QVERIFY(m_shortcut->registered());
}

void X11ToolkitsTest::cleanup()
{
    m_shortcut.reset();
    m_world.reset();
}

void X11ToolkitsTest::gvimKeepsItsMode_data()
{
    QTest::addColumn<QStringList>("mode");     // the keys that put gvim in its mode
    QTest::addColumn<QStringList>("next");     // what the user types after the shortcut, in that mode
    QTest::addColumn<QByteArray>("written");   // the text then, as gvim writes it
    // x deletes the character under the cursor; typed in Insert mode it is text.
    QTest::newRow("Normal mode") << QStringList{} << QStringList{"x"} << QByteArray("irst words on the line");
    QTest::newRow("Insert mode") << QStringList{"i"} << QStringList{"x", "y"} << QByteArray("xyfirst words on the line");
    // x deletes what Visual mode selected.
    QTest::newRow("Visual mode") << QStringList{"v", "e"} << QStringList{"x"} << QByteArray(" words on the line");
}

// gvim has no copy key, and Ctrl+Insert is Insert there: it would switch Normal mode to Insert
// and Insert to Replace, and the user's next keys would land in the text.
void X11ToolkitsTest::gvimKeepsItsMode()
{
    QFETCH(QStringList, mode);
    QFETCH(QStringList, next);
    QFETCH(QByteArray, written);
    GVim gvim;
    QVERIFY(gvim.start("first words on the line"));
    type(mode);
    const std::optional<QString> captured = m_shortcut->press();
    QVERIFY(captured);
    QCOMPARE(*captured, QString());
    type(next);
    QCOMPARE(gvim.writtenText(), written);
}

int main(int argc, char **argv)
{
    // As the application starts (its composition runs here).
    platform::QtAccessibilitySwitch::setBeforeApplication();
    QGuiApplication app(argc, argv);
    X11ToolkitsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11_toolkits.moc"
