#include "CaptureShortcut.h"
#include "ReaderStandIn.h"
#include "TestEnvironment.h"
#include "X11Desktop.h"
#include "X11Keyboard.h"

#include "core/platform/ScreenReaderPresence.h"
#include "platform/QtAccessibilitySwitch.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/X11WindowToolkit.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPoint>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

using namespace vantrel;
using vantrel::testing::CaptureShortcut;

namespace {

// What the owner of the selection that follows the mouse hands over as text, to anyone who asks.
QString primaryText()
{
    return QString::fromUtf8(desktop::selectionTargets("primary").value("UTF8_STRING"));
}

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


// A toolkit's window with a text area of two lines and a one-line field, started as the user
// starts it. Its program tells where the characters are ("point NAME X Y" in the window, then
// "ready"): the text's start, a point in its word "beta" and one past the end of its first line;
// the same in the field, its word "words".
class ToolkitWindow
{
public:
    static constexpr const char *kText = "alpha beta gamma\nsecond line of text";
    static constexpr const char *kField = "entry words one two";

    static std::unique_ptr<ToolkitWindow> tk() { return std::unique_ptr<ToolkitWindow>(new ToolkitWindow(Toolkit::Tk)); }
    static std::unique_ptr<ToolkitWindow> java() { return std::unique_ptr<ToolkitWindow>(new ToolkitWindow(Toolkit::Java)); }

    bool start()
    {
        if (m_toolkit == Toolkit::Tk) {
            QFile script(m_dir.filePath("window.tcl"));
            if (!script.open(QIODevice::WriteOnly))
                return false;
            script.write(QByteArray("text .t -width 40 -height 3\n"
                                    ".t insert end \"") + QByteArray(kText).replace('\n', "\\n") + "\"\n"
                         "entry .e -width 40\n"
                         ".e insert end \"" + kField + "\"\n"
                         "pack .t .e\n"
                         "update\n"
                         "focus -force .t\n"
                         "proc point {name widget box {left 0}} {\n"
                         "    lassign $box x y w h\n"
                         "    set x [expr {$left ? $x + 1 : $x + $w / 2}]\n"
                         "    puts \"point $name [expr {[winfo x $widget] + $x}] [expr {[winfo y $widget] + $y + $h / 2}]\"\n"
                         "}\n"
                         "proc pastEnd {name widget box} {\n"
                         "    lassign $box x y w h\n"
                         "    puts \"point $name [expr {[winfo x $widget] + [winfo width $widget] - 4}] [expr {[winfo y $widget] + $y + $h / 2}]\"\n"
                         "}\n"
                         "point text-start .t [.t bbox 1.0] 1\n"
                         "point text-word .t [.t bbox 1.7]\n"
                         "pastEnd text-past-end .t [.t bbox 1.0]\n"
                         "point field-start .e [.e bbox 0] 1\n"
                         "point field-word .e [.e bbox 8]\n"
                         "pastEnd field-past-end .e [.e bbox 0]\n"
                         "puts ready\n"
                         "flush stdout\n");
            script.close();
            // Tk takes its own options after the script's name.
            m_app = std::make_unique<desktop::ForeignApp>("wish", QStringList{script.fileName(), "-name", "tkwindow"});
        } else {
            // Compiled once for all the rows: javac costs seconds of a loaded machine's time.
            static const std::optional<QString> classes = compiledJavaWindow();
            if (!classes)
                return false;
            m_app = std::make_unique<desktop::ForeignApp>("java", QStringList{"-cp", *classes, "ToolkitWindow"});
        }
        if (!m_app->waitForWindow(m_toolkit == Toolkit::Tk ? "Tkwindow" : "ToolkitWindow")) {
            qWarning("the window did not show");
            return false;
        }
        if (!m_app->waitForFocus()) {
            qWarning("the window did not get the focus");
            return false;
        }
        QProcess &process = m_app->process();
        for (;;) {
            if (!process.canReadLine() && !process.waitForReadyRead(15000))
                return false;
            const QList<QByteArray> words = process.readLine().trimmed().split(' ');
            if (words.value(0) == "ready") {
                if (m_points.size() == 6 && selectFirstWord())
                    return true;
                qWarning("the first word was not selected");
                return false;
            }
            if (words.size() == 4 && words.at(0) == "point")
                m_points.insert(QString::fromLatin1(words.at(1)), QPoint(words.at(2).toInt(), words.at(3).toInt()));
        }
    }
    // The pointer's press at a named point, `count` times at once.
    bool click(const QString &point, int count = 1)
    {
        settle();
        const QPoint at = m_points.value(point);
        return desktop::click(m_app->window(), at.x(), at.y(), count);
    }
    bool drag(const QString &from, const QString &to)
    {
        settle();
        const QPoint a = m_points.value(from);
        const QPoint b = m_points.value(to);
        return desktop::drag(m_app->window(), a.x(), a.y(), b.x(), b.y());
    }

private:
    // A word double-clicked, as the user starts: the window takes the selection that follows the
    // mouse (Tk once, for good).
    bool selectFirstWord()
    {
        return click("text-word", 2)
            && testing::waitUntil([] { return desktop::selectionOwner("PRIMARY") != 0; }, 5000);
    }

    // The Swing window's class, compiled into a folder that lasts as long as the test program.
    static std::optional<QString> compiledJavaWindow()
    {
        static QTemporaryDir classes;
        QFile source(classes.filePath("ToolkitWindow.java"));
        if (!source.open(QIODevice::WriteOnly))
            return std::nullopt;
        source.write(QByteArray(
            "import java.awt.Point;\n"
            "import java.awt.geom.Rectangle2D;\n"
            "import javax.swing.*;\n"
            "import javax.swing.text.JTextComponent;\n"
            "public class ToolkitWindow {\n"
            "    static JFrame frame;\n"
            "    static void point(String name, JTextComponent c, int index, boolean left) throws Exception {\n"
            "        Rectangle2D r = c.modelToView2D(index);\n"
            "        Point p = SwingUtilities.convertPoint(c, (int) (left ? r.getX() + 1 : r.getCenterX()),\n"
            "                                              (int) r.getCenterY(), frame.getRootPane());\n"
            "        System.out.println(\"point \" + name + \" \" + p.x + \" \" + p.y);\n"
            "    }\n"
            "    static void pastEnd(String name, JTextComponent c) throws Exception {\n"
            "        Rectangle2D r = c.modelToView2D(0);\n"
            "        Point p = SwingUtilities.convertPoint(c, c.getWidth() - 4, (int) r.getCenterY(), frame.getRootPane());\n"
            "        System.out.println(\"point \" + name + \" \" + p.x + \" \" + p.y);\n"
            "    }\n"
            "    public static void main(String[] args) throws Exception {\n"
            "        JTextArea text = new JTextArea(\"") + QByteArray(kText).replace('\n', "\\n") + "\", 3, 30);\n"
            "        JTextField field = new JTextField(\"" + kField + "\", 30);\n"
            "        SwingUtilities.invokeAndWait(() -> {\n"
            "            frame = new JFrame(\"toolkit window\");\n"
            "            frame.getContentPane().add(text, java.awt.BorderLayout.CENTER);\n"
            "            frame.getContentPane().add(field, java.awt.BorderLayout.SOUTH);\n"
            "            frame.pack();\n"
            "            frame.setLocation(40, 40);\n"
            "            frame.setVisible(true);\n"
            "        });\n"
            "        SwingUtilities.invokeAndWait(() -> {\n"
            "            try {\n"
            "                point(\"text-start\", text, 0, true);\n"
            "                point(\"text-word\", text, 7, false);\n"
            "                pastEnd(\"text-past-end\", text);\n"
            "                point(\"field-start\", field, 0, true);\n"
            "                point(\"field-word\", field, 8, false);\n"
            "                pastEnd(\"field-past-end\", field);\n"
            "            } catch (Exception e) {\n"
            "                throw new RuntimeException(e);\n"
            "            }\n"
            "        });\n"
            "        System.out.println(\"ready\");\n"
            "        System.out.flush();\n"
            "    }\n"
            "}\n");
        source.close();
        QProcess javac;
        javac.setProcessChannelMode(QProcess::ForwardedChannels);
        javac.start("javac", {"-d", classes.path(), source.fileName()});
        if (!javac.waitForFinished(60000) || javac.exitCode() != 0) {
            qWarning("javac could not compile the Swing window");
            return std::nullopt;
        }
        return classes.path();
    }

    enum class Toolkit { Tk, Java };
    explicit ToolkitWindow(Toolkit toolkit)
        : m_toolkit(toolkit)
    {
    }
    // Each press after its toolkit's multiple-click time: a press of its own, not the next of a
    // double or triple click.
    static void settle() { QTest::qWait(600); }

    Toolkit m_toolkit;
    QTemporaryDir m_dir;
    std::unique_ptr<desktop::ForeignApp> m_app;
    QHash<QString, QPoint> m_points;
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
    void selectionsAfterAClickWithAReader_data();
    void selectionsAfterAClickWithAReader();
    void tkProgramsKnownByTheirNames_data();
    void tkProgramsKnownByTheirNames();

private:
    void startWorld();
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
    startWorld();
}

void X11ToolkitsTest::startWorld()
{
    m_shortcut.reset();
    m_world.reset();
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

void X11ToolkitsTest::selectionsAfterAClickWithAReader_data()
{
    QTest::addColumn<bool>("java");
    QTest::addColumn<QStringList>("gesture"); // "click POINT [COUNT]", "drag FROM TO" or a key
    QTest::addColumn<QString>("selected");
    // Tk takes the selection once for a widget and keeps it for every later selection there.
    QTest::newRow("Tk text, dragged") << false << QStringList{"drag text-start text-past-end"} << "alpha beta gamma\n";
    QTest::newRow("Tk text, double click") << false << QStringList{"click text-word 2"} << "beta";
    QTest::newRow("Tk text, triple click") << false << QStringList{"click text-word 3"} << "alpha beta gamma\n";
    QTest::newRow("Tk text, keyboard") << false << QStringList{"click text-start", "Shift+End"} << "alpha beta gamma";
    QTest::newRow("Tk entry, dragged") << false << QStringList{"drag field-start field-past-end"} << "entry words one two";
    QTest::newRow("Tk entry, double click") << false << QStringList{"click field-word 2"} << "words";
    QTest::newRow("Tk entry, keyboard") << false << QStringList{"click field-start", "Shift+End"} << "entry words one two";
    // Java takes it anew at each gesture, and keeps handing over one a click cleared.
    QTest::newRow("Java text area, dragged") << true << QStringList{"drag text-start text-past-end"} << "alpha beta gamma";
    QTest::newRow("Java text area, double click") << true << QStringList{"click text-word 2"} << "beta";
    QTest::newRow("Java text field, keyboard") << true << QStringList{"click field-start", "Shift+End"}
                                               << "entry words one two";
}

// Tk and Java are on no accessibility bus: while a reader runs, their selection that follows the
// mouse is read. A selection made after a click is the one shown; a click takes it away.
void X11ToolkitsTest::selectionsAfterAClickWithAReader()
{
    QFETCH(bool, java);
    QFETCH(QStringList, gesture);
    QFETCH(QString, selected);
    testing::ReaderStandIn reader;
    QVERIFY(reader.running());
    startWorld();
    QVERIFY(testing::waitUntil(
        [this] { return m_world->env().platform.screenReader->current() == platform::ScreenReader::Running; }));
    const auto window = java ? ToolkitWindow::java() : ToolkitWindow::tk();
    QVERIFY(window->start());
    const QString away = gesture.first().section(' ', 1, 1).section('-', 0, 0) + "-start";
    // Again and again, as the user goes on selecting in the same window.
    for (int round = 1; round <= 2; ++round) {
        QVERIFY(window->click(away));
        for (const QString &step : std::as_const(gesture)) {
            const QStringList words = step.split(' ');
            if (words.first() == "click")
                QVERIFY(window->click(words.at(1), words.value(2, "1").toInt()));
            else if (words.first() == "drag")
                QVERIFY(window->drag(words.at(1), words.at(2)));
            else
                keyboard::chord({"Shift_L"}, "End");
        }
        // The window has it once it hands it over to anyone: the selection shown.
        QVERIFY2(testing::waitUntil([&] { return primaryText() == selected; }, 5000),
                 qPrintable(QStringLiteral("round %1: the window hands over \"%2\"").arg(round).arg(primaryText())));
        const std::optional<QString> captured = m_shortcut->press();
        QVERIFY(captured);
        QVERIFY2(*captured == selected, qPrintable(QStringLiteral("round %1: captured \"%2\"").arg(round).arg(*captured)));
        // Clicked away: nothing is selected. Tk then hands over nothing; Java still hands over
        // what was selected.
        QVERIFY(window->click(away));
        if (!java)
            QVERIFY(testing::waitUntil([&] { return primaryText().isEmpty(); }, 5000));
        const std::optional<QString> cleared = m_shortcut->press();
        QVERIFY(cleared);
        QVERIFY2(cleared->isEmpty(), qPrintable(QStringLiteral("round %1: captured \"%2\"").arg(round).arg(*cleared)));
    }
}

void X11ToolkitsTest::tkProgramsKnownByTheirNames_data()
{
    QTest::addColumn<QString>("name");  // as the program is started
    QTest::addColumn<int>("namesakes"); // programs of that name started before it
    QTest::newRow("a name of its own") << "tkwindow" << 0;
    // Tk names it "tkwindow #2", and its window holds the list "{tkwindow #2}".
    QTest::newRow("the second program of a name") << "tkwindow" << 1;
    // Their windows hold "a\ b\{c" and "{x\y}".
    QTest::newRow("a name with a space and a brace") << "a b{c" << 0;
    QTest::newRow("a name with a backslash") << "x\\y" << 0;
}

// A Tk program is known as one whatever name Tk gave it, however its window's property writes it.
void X11ToolkitsTest::tkProgramsKnownByTheirNames()
{
    QFETCH(QString, name);
    QFETCH(int, namesakes);
    QTemporaryDir dir;
    QFile script(dir.filePath("window.tcl"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // Its window says which it is: a namesake's window is of the same class and names no process.
    script.write("label .l -text words\npack .l\nupdate\nputs [winfo id .]\nflush stdout\n");
    script.close();
    std::vector<std::unique_ptr<desktop::ForeignApp>> programs;
    unsigned long window = 0;
    // Each started once the one before it has taken its name.
    for (int i = 0; i <= namesakes; ++i) {
        programs.push_back(std::make_unique<desktop::ForeignApp>("wish", QStringList{script.fileName(), "-name", name}));
        QProcess &process = programs.back()->process();
        QVERIFY2(process.waitForReadyRead(15000) || process.canReadLine(),
                 qPrintable(QStringLiteral("program %1 showed no window").arg(i + 1)));
        bool ok = false;
        window = process.readLine().trimmed().toULong(&ok, 0);
        QVERIFY(ok && window);
    }
    const platform::WindowFocus::Toolkit toolkit =
        platform::X11WindowToolkit::of(platform::x11::qtDisplay(), window, programs.back()->process().processId());
    QCOMPARE(int(toolkit), int(platform::WindowFocus::Toolkit::Tk));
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
