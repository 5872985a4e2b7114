// What Vantrel costs while nobody uses it: the whole application (the test build, pointed at
// the in-process stand-in backend), signed in with a few shortcuts, main window open, left
// alone. Prints, for the measured span: voluntary context switches per second of each of its
// threads (each one is the thread going to sleep, so one wake-up), the CPU ticks it used, and
// the requests the stand-in saw, next to the rate of the application's own repeating timers.
// Threads are sampled once a second, so a thread that lives for less than that is missed.
//
// Usage (inside scripts/with-test-session: it needs the X server and the keyring):
//   bench_idle [--seconds N] [--settle N]     (defaults: 120 s measured after 15 s of settling)

#include "AppProcess.h"
#include "StandInAccounts.h"
#include "StandInBackend.h"
#include "StandInShortcuts.h"
#include "TestEnvironment.h"

#include "account/FirebaseUser.h"
#include "account/KeychainManager.h"
#include "platform/LibsecretSecretStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMap>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <functional>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

const QString kEmail = QStringLiteral("idle@example.com");

// The repeating timers the application is meant to have while signed in with its main window
// open (period in seconds).
struct SpecifiedTimer {
    const char *name;
    double period;
};
constexpr SpecifiedTimer kSpecifiedTimers[] = {
    {"accessibility poll", 1},
    {"session check", 30},
    {"hot-key registration", 30},
    {"shortcut sync", 300},
    {"conversation clean-up", 300},
    {"version check", 1800},
};

QByteArray readProc(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// utime + stime of a /proc stat line (fields 14 and 15, counted after the command's ")").
quint64 cpuTicks(const QByteArray &stat)
{
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // fields[0] is the state (field 3); utime is field 14.
    if (fields.size() < 13)
        return 0;
    return fields[11].toULongLong() + fields[12].toULongLong();
}

quint64 voluntarySwitches(const QByteArray &status)
{
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(line.indexOf(':') + 1).trimmed().toULongLong();
    }
    return 0;
}

struct ThreadFigures {
    QString name;
    quint64 firstSwitches = 0;
    quint64 lastSwitches = 0;
    quint64 firstTicks = 0;
    quint64 lastTicks = 0;
    bool bornDuring = false;
    bool seenAtEnd = false;
};

class ThreadSampler
{
public:
    explicit ThreadSampler(qint64 pid) : m_task(QStringLiteral("/proc/%1/task").arg(pid)) {}

    // The first sample sets the baseline; threads first seen later were started meanwhile.
    void sample()
    {
        const QStringList tids = QDir(m_task).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (auto &figures : m_threads)
            figures.seenAtEnd = false;
        for (const QString &tid : tids) {
            const QString dir = m_task + QLatin1Char('/') + tid;
            const QByteArray status = readProc(dir + QStringLiteral("/status"));
            if (status.isEmpty())
                continue;
            const quint64 switches = voluntarySwitches(status);
            const quint64 ticks = cpuTicks(readProc(dir + QStringLiteral("/stat")));
            auto it = m_threads.find(tid.toLongLong());
            if (it == m_threads.end()) {
                ThreadFigures figures;
                figures.name = QString::fromUtf8(readProc(dir + QStringLiteral("/comm")).trimmed());
                figures.bornDuring = m_sampled;
                // A thread started during the span counts from its start.
                figures.firstSwitches = m_sampled ? 0 : switches;
                figures.firstTicks = m_sampled ? 0 : ticks;
                it = m_threads.insert(tid.toLongLong(), figures);
            }
            it->lastSwitches = switches;
            it->lastTicks = ticks;
            it->seenAtEnd = true;
        }
        m_sampled = true;
    }

    const QMap<qint64, ThreadFigures> &threads() const { return m_threads; }

private:
    QString m_task;
    QMap<qint64, ThreadFigures> m_threads;
    bool m_sampled = false;
};

bool storeSession(StandInBackend &backend)
{
    auto &accounts = backend.module<StandInAccounts>();
    const QString userId = accounts.createAccount(kEmail, QStringLiteral("Correct1Horse"));
    backend.module<StandInShortcuts>().seedDefaults(userId);
    const FirebaseUser user{userId, kEmail, std::nullopt, true, backend.issueToken(userId), QStringLiteral("refresh")};
    platform::LibsecretSecretStore keychain;
    return await(keychain.write(KeychainManager::service, KeychainManager::sessionKey,
                                QJsonDocument(user.toJson()).toJson(QJsonDocument::Compact)))
               .status
        == platform::SecretStore::Status::Success;
}

// Lets the stand-in answer and the process's lines arrive for a while.
void runFor(std::chrono::milliseconds span, const std::function<void()> &eachSecond = {})
{
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1000);
    if (eachSecond)
        QObject::connect(&tick, &QTimer::timeout, eachSecond);
    tick.start();
    QTimer::singleShot(span, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Wake-ups, CPU time and requests of the idle application"));
    parser.addHelpOption();
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Measured span (default 120)."),
                                           QStringLiteral("seconds"), QStringLiteral("120"));
    const QCommandLineOption settleOption(QStringLiteral("settle"),
                                          QStringLiteral("Wait after the main window shows, before measuring (default 15)."),
                                          QStringLiteral("seconds"), QStringLiteral("15"));
    parser.addOption(secondsOption);
    parser.addOption(settleOption);
    parser.process(app);
    const int seconds = std::max(1, parser.value(secondsOption).toInt());
    const int settle = std::max(0, parser.value(settleOption).toInt());

    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_idle: no X server (run it under scripts/with-test-session)\n");
        return 1;
    }
    StandInBackend backend;
    if (!backend.start()) {
        std::fprintf(stderr, "bench_idle: the stand-in backend did not start\n");
        return 1;
    }
    if (!storeSession(backend)) {
        std::fprintf(stderr, "bench_idle: no Secret Service to keep the session in (run it under scripts/with-test-session)\n");
        return 1;
    }

    AppProcess process(backend.baseUrl());
    if (!process.start() || !process.waitForLine(QStringLiteral("RootView: Showing the main window content"), 30000)) {
        std::fprintf(stderr, "bench_idle: the application did not show its main window\n%s\n",
                     qPrintable(process.lines().join(QLatin1Char('\n'))));
        return 1;
    }
    runFor(std::chrono::seconds(settle));

    const QString statPath = QStringLiteral("/proc/%1/stat").arg(process.pid());
    ThreadSampler sampler(process.pid());
    backend.clearRequests();
    const quint64 ticksBefore = cpuTicks(readProc(statPath));
    sampler.sample();
    runFor(std::chrono::seconds(seconds), [&] { sampler.sample(); });
    sampler.sample();
    const quint64 ticksAfter = cpuTicks(readProc(statPath));
    const QList<RecordedRequest> requests = backend.requests();
    const bool stillRunning = readProc(statPath).size() > 0;
    process.terminate();
    process.waitForExit();
    if (!stillRunning) {
        std::fprintf(stderr, "bench_idle: the application ended during the measurement\n");
        return 1;
    }

    std::printf("idle: signed in, main window open, %d s measured after %d s of settling\n\n", seconds, settle);
    std::printf("wake-ups (voluntary context switches) per thread:\n");
    double total = 0;
    int bornDuring = 0;
    for (auto it = sampler.threads().cbegin(); it != sampler.threads().cend(); ++it) {
        const ThreadFigures &t = it.value();
        const double rate = double(t.lastSwitches - t.firstSwitches) / seconds;
        total += rate;
        bornDuring += t.bornDuring ? 1 : 0;
        QString notes;
        if (t.bornDuring)
            notes += QStringLiteral(" started during the span");
        if (!t.seenAtEnd)
            notes += QStringLiteral(" ended during the span");
        std::printf("  %-8lld %-16s %7.2f /s  %5llu ticks%s\n", it.key(), qPrintable(t.name), rate,
                    t.lastTicks - t.firstTicks, qPrintable(notes));
    }
    std::printf("  total: %.2f wake-ups/s (target <= 1.5); %d thread(s) started during the span\n\n", total, bornDuring);

    double timerRate = 0;
    std::printf("the application's specified repeating timers:\n");
    for (const SpecifiedTimer &timer : kSpecifiedTimers) {
        std::printf("  %-24s every %6.0f s  %6.3f /s\n", timer.name, timer.period, 1.0 / timer.period);
        timerRate += 1.0 / timer.period;
    }
    std::printf("  together: %.2f ticks/s; measured wake-ups are %.2fx that\n\n", timerRate, total / timerRate);

    const long hz = sysconf(_SC_CLK_TCK);
    std::printf("CPU: %llu ticks (utime+stime, %ld per second) in %d s: %.2f%% of one core\n\n", ticksAfter - ticksBefore,
                hz, seconds, 100.0 * double(ticksAfter - ticksBefore) / double(hz) / seconds);

    QMap<QString, int> byRoute;
    for (const RecordedRequest &r : requests) {
        const QString token = r.bearer().isEmpty() ? QStringLiteral(" (no token)") : QString();
        byRoute[QString::fromUtf8(r.method + ' ' + r.path) + token] += 1;
    }
    std::printf("requests the stand-in saw: %lld in %d s\n", qint64(requests.size()), seconds);
    for (auto it = byRoute.cbegin(); it != byRoute.cend(); ++it)
        std::printf("  %4d  %6.2f /min  %s\n", it.value(), it.value() * 60.0 / seconds, qPrintable(it.key()));
    return 0;
}
