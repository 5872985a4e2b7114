// The stand-in backend as a program, for running the application locally.
#include "StandInBackend.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dev-backend"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("In-memory Vantrel backend on 127.0.0.1"));
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port)."),
                                  QStringLiteral("port"), QStringLiteral("8787"));
    QCommandLineOption logOption(QStringLiteral("log"), QStringLiteral("Print every request line."));
    parser.addOption(portOption);
    parser.addOption(logOption);
    parser.process(app);

    vantrel::testing::StandInBackend backend;
    if (!backend.start(quint16(parser.value(portOption).toUInt()))) {
        QTextStream(stderr) << "dev-backend: cannot listen on 127.0.0.1:" << parser.value(portOption) << "\n";
        return 1;
    }
    QTextStream out(stdout);
    out << "dev-backend: listening on " << backend.baseUrl().toString() << "\n";
    out.flush();
    if (parser.isSet(logOption)) {
        QObject::connect(&backend, &vantrel::testing::StandInBackend::requestRecorded, &app,
                         [](const QByteArray &method, const QByteArray &target) {
                             QTextStream(stdout) << method << ' ' << target << Qt::endl;
                         });
    }
    return app.exec();
}
