/*
 * Starts the Qt application, builds the environment and installs its desktop layers before making
 * it current, then runs the app services for exactly the life of the event loop. SIGINT and
 * SIGTERM reach that loop through a socket pair and quit it.
 */
#include "app/AppServices.h"
#include "core/Environment.h"
#include "platform/DesktopLayers.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Both ends of the socket pair; they stay -1 until socketpair succeeds. The handler writes to end
// 1 and the notifier reads end 0.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    // The handler does a single write and nothing else, since it runs in signal context; the
    // reader ignores the byte's value.
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// SIGINT and SIGTERM end the event loop cleanly instead of killing the process mid-write.
void quitOnSignals(QCoreApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char byte;
        [[maybe_unused]] const auto n = ::read(signalPipe[0], &byte, 1);
        app.quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantrel"));
    QApplication::setOrganizationName(QStringLiteral("Vantrel"));
    QApplication::setApplicationVersion(QStringLiteral(VANTREL_VERSION));
    // Closing every window does not end the process; only app.quit ends the loop, for example
    // through the signal path below.
    QApplication::setQuitOnLastWindowClosed(false);
    quitOnSignals(app);

    auto environment = std::make_unique<vantrel::Environment>();
    vantrel::platform::DesktopLayers::installAll(*environment);
    vantrel::Environment::install(std::move(environment));

    int code = 0;
    {
        // The inner scope destroys the services before the environment is uninstalled, since they
        // were built on Environment::current().
        vantrel::AppServices services(vantrel::Environment::current());
        services.start();
        code = app.exec();
    }
    vantrel::Environment::uninstall();
    return code;
}
