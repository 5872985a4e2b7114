#include "app/AppServices.h"
#include "app/SingleInstance.h"
#include "core/Console.h"
#include "core/Environment.h"
#include "core/Launch.h"
#include "platform/DesktopLayers.h"
#include "platform/QtAccessibilitySwitch.h"
#include "ui/shell/DesktopShell.h"
#include "ui/shell/VantrelApp.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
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

#ifdef VANTREL_STANDIN_ENDPOINTS
// The test build only: the stand-in backend's address comes from the test that starts us.
void pointAtStandIn(vantrel::Environment &env)
{
    const QUrl base(qEnvironmentVariable("VANTREL_STANDIN_BACKEND"));
    if (!base.isValid() || base.host() != QLatin1String("127.0.0.1"))
        qFatal("VANTREL_STANDIN_BACKEND must be the stand-in's http://127.0.0.1:<port>/vantrel-api");
    env.endpoints.backendBaseUrl = base;
    const QString root = env.endpoints.backendRoot().toString();
    env.endpoints.internetProbes = {QUrl(root)};
    env.endpoints.downloadPage = QUrl(root + QStringLiteral("/download"));
    env.endpoints.loginPage = QUrl(root + QStringLiteral("/login/"));
    env.endpoints.dashboardPage = QUrl(root + QStringLiteral("/dashboard"));
    env.endpoints.webAppDashboard = QUrl(root + QStringLiteral("/app/dashboard/"));
    env.endpoints.tokenKeySet = QUrl(base.toString() + QStringLiteral("/v2/auth/keys"));
}
#endif

// Background tasks whose owners just went end at their next step, once they see them gone.
// Letting them (for a bounded time) means the process leaves nothing half-done and no task
// resumes into an environment that is already torn down.
void finishBackgroundTasks(vantrel::Environment &env, std::chrono::milliseconds limit)
{
    // A request still under way would hold its task until its own time-out.
    const auto replies = env.network()->findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies)
        reply->abort();
    const QDeadlineTimer deadline(limit);
    while (vantrel::runningBackgroundTasks() > 0 && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(10), &loop, &QEventLoop::quit);
        loop.exec();
    }
}

} // namespace

int main(int argc, char *argv[])
{
    using namespace vantrel;

    // A screen reader started at any time after us hears us: Qt reads this as its bridge first
    // sees the accessibility bus, which may be long after the application object is made.
    platform::QtAccessibilitySwitch::setBeforeApplication();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantrel"));
    QApplication::setOrganizationName(QStringLiteral("Vantrel"));
    QApplication::setApplicationVersion(QStringLiteral(VANTREL_VERSION));
    QGuiApplication::setDesktopFileName(SingleInstance::applicationId);
    QApplication::setQuitOnLastWindowClosed(false);

    // A second launch shows the running application and steps aside. The bus answers while
    // this launch builds its services and windows; none of them shows or starts before it has.
    SingleInstance instance;
    instance.startClaim();
    quitOnSignals(app);

    auto environment = std::make_unique<Environment>();
#ifdef VANTREL_STANDIN_ENDPOINTS
    pointAtStandIn(*environment);
#endif
    platform::DesktopLayers::installAll(*environment);
    Environment &env = *environment;

    int code = 0;
    {
        AppServices services(env);
        VantrelApp scene(services, VantrelApp::applicationPlaces(services));
        QObject::connect(&instance, &SingleInstance::activationRequested, scene.delegate(), [&scene] {
            scene.delegate()->applicationShouldHandleReopen(scene.shell()->hasVisibleWindows());
        });
        switch (instance.claim()) {
        case SingleInstance::Role::Secondary:
            Console::line(QStringLiteral("Vantrel is already running: showing its window"));
            break;
        case SingleInstance::Role::Unanswered:
            Console::line(QStringLiteral("Vantrel is already running but does not answer"));
            code = 1;
            break;
        case SingleInstance::Role::Primary:
        case SingleInstance::Role::Alone:
            scene.start();
            code = app.exec();
            break;
        }
    }
    finishBackgroundTasks(env, std::chrono::seconds(2));
    return code;
}
