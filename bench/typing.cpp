// What the platform layer costs while the user types into another application, in two rows:
// after one copy keystroke was posted (the key poster's own watches are set up then), and then
// with a two-step shortcut (Super+K, Super+C) registered as well, whose key observer must not
// wake for typing that never begins the sequence. Another program types through XTest
// (xdotool) for each measured span; prints this process's wake-ups per second (voluntary
// context switches of all its threads) next to the key releases typed per second, and the
// second row's wake-ups against the first's. A watch that wakes on every key on the desktop
// shows as wake-ups close to the key rate. Needs an X server and xdotool:
//   ./scripts/with-test-session build/bench/bench_typing [--seconds N]   (default 10 per row)

#include "app/HotkeyManager.h"
#include "core/platform/KeyPoster.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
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

    testing::TestEnvironment world(false, testing::Desktop::X11);
    if (world.env().platform.keyPoster->postCopyKeystroke() != platform::KeyPoster::Outcome::Posted) {
        std::fprintf(stderr, "the copy keystroke could not be posted\n");
        return 1;
    }
    QCoreApplication::processEvents();

    struct Row {
        double seconds = 0;
        double keysPerSecond = 0;
        double wakeUpsPerSecond = 0;
    };
    const auto measure = [&]() -> Row {
        // Typed in chunks, so the span ends close to when asked.
        const QString chunk = QStringLiteral("the quick brown fox jumps over the lazy dog ");
        QEventLoop loop;
        QProcess typist;
        QElapsedTimer clock;
        qint64 keys = 0;
        const auto type = [&] {
            typist.start(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                     QStringLiteral("10"), chunk});
        };
        QObject::connect(&typist, &QProcess::finished, &loop, [&] {
            keys += chunk.size();
            if (clock.elapsed() >= span * 1000)
                loop.quit();
            else
                type();
        });
        const quint64 before = processWakeUps();
        clock.start();
        type();
        loop.exec();
        const double elapsed = clock.elapsed() / 1000.0;
        return Row{elapsed, keys / elapsed, (processWakeUps() - before) / elapsed};
    };
    const auto print = [](const char *label, const Row &row) {
        // Each chunk also wakes us for the typist's start and end; those are counted apart.
        std::printf("%-40s span %.1f s, key releases typed %.1f/s, wake-ups %.1f/s\n", label, row.seconds,
                    row.keysPerSecond, row.wakeUpsPerSecond);
    };

    const Row plain = measure();
    print("after one copy keystroke:", plain);

    const auto registration = world.desktop().hotkeys()->registerShortcut(
        {QStringLiteral("sequence"), 40, 256, QStringLiteral("⌘+K, ⌘+C")}, [] {});
    if (registration != HotkeyManager::Registration::Sequence) {
        std::fprintf(stderr, "the two-step shortcut could not be registered\n");
        return 1;
    }
    const Row sequence = measure();
    print("with a two-step shortcut registered:", sequence);
    std::printf("wake-ups with the two-step shortcut: %.2fx those without (target: at most 1.2x)\n",
                plain.wakeUpsPerSecond > 0 ? sequence.wakeUpsPerSecond / plain.wakeUpsPerSecond : 0.0);
    return 0;
}
