// What the platform layer costs while the user types into another application, after one copy
// keystroke was posted (the key poster's own watches are set up then). Another program types
// through XTest (xdotool) for the measured span; prints this process's wake-ups per second
// (voluntary context switches of all its threads) next to the key releases typed per second.
// A watch that wakes on every key release on the desktop shows as wake-ups close to the
// release rate. Needs an X server and xdotool:
//   ./scripts/with-test-session build/bench/bench_typing [--seconds N]   (default 10)

#include "platform/x11/X11KeyPoster.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <cstdio>

using namespace vantrel;

namespace {

quint64 processWakeUps()
{
    quint64 total = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(tid + QStringLiteral("/status")));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toULongLong();
        }
    }
    return total;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("Measured span."), QStringLiteral("N"),
                                     QStringLiteral("10"));
    parser.addOption(seconds);
    parser.process(app);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "needs an X server (scripts/with-test-session)\n");
        return 1;
    }
    const int span = std::max(1, parser.value(seconds).toInt());

    platform::X11KeyPoster poster;
    if (!poster.postCopyKeystroke()) {
        std::fprintf(stderr, "the copy keystroke could not be posted\n");
        return 1;
    }
    QCoreApplication::processEvents();

    // Typed in chunks, so the span ends close to when asked.
    const QString chunk = QStringLiteral("the quick brown fox jumps over the lazy dog ");
    QProcess typist;
    QElapsedTimer clock;
    qint64 keys = 0;
    const quint64 before = processWakeUps();
    clock.start();
    QObject::connect(&typist, &QProcess::finished, &app, [&] {
        keys += chunk.size();
        if (clock.elapsed() >= span * 1000) {
            app.quit();
            return;
        }
        typist.start(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                 QStringLiteral("10"), chunk});
    });
    typist.start(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), chunk});
    app.exec();
    const double elapsed = clock.elapsed() / 1000.0;
    const quint64 after = processWakeUps();
    // Each chunk also wakes us for the typist's start and end; those are counted apart.
    std::printf("span %.1f s, key releases typed %.1f/s, wake-ups %.1f/s\n", elapsed, keys / elapsed,
                (after - before) / elapsed);
    return 0;
}
