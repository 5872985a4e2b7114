/*
 * Runs the front-application role in a child copy of the test program and drives it from the test
 * over a line protocol on the child's standard input and output. The child shows one focused line
 * edit holding the given text, selected, and answers the commands own, dump, text and select, one
 * reply line each. It also announces, once, that it is active and focused, with its window id. The
 * parent side starts the child, reads each reply as the next line with a timeout, and is meant to
 * call waitReady first, since the ready line must be the first one it reads.
 */
#include "FrontApplication.h"

#include "TestEnvironment.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace vantrel::testing {

namespace {
const char *const kFlag = "--front-application";

// The flush sends each reply at once: stdout into a pipe is block-buffered, and without it the
// parent's line() would wait out its timeout.
void say(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
}

bool FrontApplication::isRequested(int argc, char **argv)
{
    // Both the flag and the text to select (argv[2]) must be present.
    return argc >= 3 && qstrcmp(argv[1], kFlag) == 0;
}

const QList<std::pair<QString, QByteArray>> &FrontApplication::userClipboard()
{
    static const QList<std::pair<QString, QByteArray>> formats{
        {"text/plain", "the user's earlier clipboard"},
        {"text/html", "<i>the user's</i> earlier clipboard"},
        {"application/x-vantrel-test", QByteArray("\x00\x01\x02" "binary\xff", 10)},
    };
    return formats;
}

int FrontApplication::run(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLineEdit edit(QString::fromUtf8(argv[2]));
    edit.setWindowTitle(QStringLiteral("front application"));
    edit.resize(400, 40);
    edit.move(40, 40);
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    auto selectAll = [&edit] {
        // An empty field gets no selection at all rather than an empty one.
        if (edit.text().isEmpty())
            edit.deselect();
        else
            edit.selectAll();
    };
    selectAll();

    // The event loop reads commands from stdin as they arrive; a read of zero or less, as when the
    // parent's destructor closes its write channel, quits the child.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const auto n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            app.quit();
            return;
        }
        // Bytes may arrive split or several lines at once, so pending keeps an unfinished line
        // until its newline comes: "own\ndu" runs own and keeps "du".
        pending.append(buffer, n);
        while (pending.contains('\n')) {
            const qsizetype end = pending.indexOf('\n');
            const QByteArray command = pending.left(end);
            pending.remove(0, end + 1);
            if (command == "own") {
                // The clipboard takes ownership of the mime data, so it is not deleted here.
                auto *data = new QMimeData;
                for (const auto &[format, bytes] : userClipboard())
                    data->setData(format, bytes);
                QGuiApplication::clipboard()->setMimeData(data);
                say("owned");
            } else if (command == "dump") {
                const QMimeData *data = QGuiApplication::clipboard()->mimeData();
                for (const QString &format : data ? data->formats() : QStringList())
                    say(format.toUtf8() + ' ' + data->data(format).toBase64());
                say("end");
            } else if (command == "text") {
                say("text " + edit.text().toUtf8().toBase64());
            } else if (command.startsWith("select ")) {
                // The base64 text starts after the seven characters of "select ".
                edit.setText(QString::fromUtf8(QByteArray::fromBase64(command.mid(7))));
                selectAll();
                say("selected");
            }
        }
    });
    QTimer readiness;
    // Activation and focus come from the window system later, so they are polled every 10 ms; the
    // ready line is sent once, then the timer stops.
    QObject::connect(&readiness, &QTimer::timeout, [&] {
        if (edit.isActiveWindow() && edit.hasFocus()) {
            readiness.stop();
            say("ready " + QByteArray::number(quint64(edit.winId())));
        }
    });
    readiness.start(10);
    return app.exec();
}

FrontApplication::FrontApplication(const QString &selectedText)
{
    // The child's stderr shows in the test's own, while its stdout stays free for the protocol.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kFlag), selectedText});
}

FrontApplication::~FrontApplication()
{
    // Closing the child's stdin makes its read return zero and quit; a child still running after 3
    // s is killed.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(3000))
        m_process.kill();
    m_process.waitForFinished(1000);
}

QByteArray FrontApplication::line(int timeoutMs)
{
    // Returns an empty line on timeout; trimming drops the newline, so replies compare as bare
    // words.
    return waitUntil([&] { return m_process.canReadLine(); }, timeoutMs) ? m_process.readLine().trimmed() : QByteArray();
}

bool FrontApplication::waitReady()
{
    const QByteArray ready = line();
    if (!ready.startsWith("ready "))
        return false;
    // Skips the six characters of "ready "; a missing or unparsable id gives 0, which counts as
    // not ready.
    m_windowId = ready.mid(6).toULongLong();
    return m_windowId != 0;
}

bool FrontApplication::ownClipboard()
{
    // The spy is created before the command is written, so a change that arrives before the reply
    // is still caught.
    QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::changed);
    m_process.write("own\n");
    return line() == "owned" && waitUntil([&] { return !changed.isEmpty(); });
}

QHash<QString, QByteArray> FrontApplication::clipboard()
{
    QHash<QString, QByteArray> formats;
    m_process.write("dump\n");
    // Stops at "end", or at the empty line a timeout gives, so a silent child cannot hang the
    // loop.
    for (QByteArray l = line(); !l.isEmpty() && l != "end"; l = line()) {
        const auto parts = l.split(' ');
        formats.insert(QString::fromUtf8(parts.value(0)), QByteArray::fromBase64(parts.value(1)));
    }
    return formats;
}

QString FrontApplication::text()
{
    m_process.write("text\n");
    const QByteArray reply = line();
    // An empty field answers "text" alone: the line comes trimmed.
    return reply.startsWith("text") ? QString::fromUtf8(QByteArray::fromBase64(reply.mid(5))) : QString();
}

bool FrontApplication::select(const QString &text)
{
    m_process.write("select " + text.toUtf8().toBase64() + '\n');
    return line() == "selected";
}

} // namespace vantrel::testing
