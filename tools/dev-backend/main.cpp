// The stand-in backend as a program, for running the application locally.
#include "StandInAccounts.h"
#include "StandInBackend.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // The application object has to exist before process() reads the arguments; process() itself
    // ends the program for --help or an unknown option.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dev-backend"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("In-memory Vantrel backend on 127.0.0.1"));
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port)."),
                                  QStringLiteral("port"), QStringLiteral("8787"));
    QCommandLineOption logOption(QStringLiteral("log"), QStringLiteral("Print every request line."));
    QCommandLineOption userOption(QStringLiteral("user"),
                                  QStringLiteral("An account to create at start, as EMAIL:PASSWORD (repeatable). "
                                                 "Without one, a demo account is created."),
                                  QStringLiteral("email:password"));
    QCommandLineOption refuseOption(
        QStringLiteral("refuse"),
        QStringLiteral("Answer one route with a status instead, as \"METHOD PATTERN STATUS [BODY]\", the pattern as "
                       "the stand-in registers it (repeatable), e.g. \"PUT /v2/shortcuts/:id 500\": for trying what "
                       "the application shows when the backend says no."),
        QStringLiteral("refusal"));
    QCommandLineOption lateOption(
        QStringLiteral("late"),
        QStringLiteral("Give the answers of --refuse this many milliseconds late: time to close the window or turn "
                       "to another application before the refusal arrives."),
        QStringLiteral("milliseconds"), QStringLiteral("0"));
    parser.addOption(portOption);
    parser.addOption(logOption);
    parser.addOption(userOption);
    parser.addOption(refuseOption);
    parser.addOption(lateOption);
    parser.process(app);

    vantrel::testing::StandInBackend backend;
    // toUInt gives 0 for text that is not a number, so a bad --port value is passed on as 0. The
    // port actually used is printed from baseUrl() below.
    if (!backend.start(quint16(parser.value(portOption).toUInt()))) {
        QTextStream(stderr) << "dev-backend: cannot listen on 127.0.0.1:" << parser.value(portOption) << "\n";
        return 1;
    }
    QTextStream out(stdout);
    out << "dev-backend: listening on " << backend.baseUrl().toString() << "\n";

    // Each --user value makes one account. The demo account is added only when no --user was
    // given.
    QStringList users = parser.values(userOption);
    if (users.isEmpty())
        users << QStringLiteral("demo@vantrel.test:Demo1234"); // a throw-away account of the local stand-in only
    auto &accounts = backend.module<vantrel::testing::StandInAccounts>();
    for (const QString &user : users) {
        // The split is at the first colon, so the password may contain colons but the email
        // cannot: "a@b:x:y" gives the email "a@b" and the password "x:y". A missing colon (-1) or
        // an empty email (0) ends the program with code 2, even if earlier accounts were already
        // made.
        const qsizetype colon = user.indexOf(QLatin1Char(':'));
        if (colon <= 0) {
            QTextStream(stderr) << "dev-backend: --user wants EMAIL:PASSWORD\n";
            return 2;
        }
        accounts.createAccount(user.left(colon), user.mid(colon + 1));
        out << "dev-backend: account " << user.left(colon) << " ready\n";
    }
    for (const QString &refusal : parser.values(refuseOption)) {
        // Runs of spaces are skipped. Word 0 is the method, word 1 the pattern and word 2 the
        // status, and any later words are joined back with single spaces as the body: "PUT
        // /v2/shortcuts/:id 500 no  luck" gives the body "no luck".
        const QStringList words = refusal.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool isNumber = false;
        // value(2) returns an empty string when there are fewer than three words, so toInt fails
        // there too and the check below catches both cases.
        const int status = words.value(2).toInt(&isNumber);
        if (words.size() < 3 || !isNumber) {
            QTextStream(stderr) << "dev-backend: --refuse wants \"METHOD PATTERN STATUS [BODY]\"\n";
            return 2;
        }
        vantrel::testing::RouteOverride how;
        how.status = status;
        // The one --late value applies to every refusal alike.
        how.delayMs = parser.value(lateOption).toInt();
        if (words.size() > 3)
            how.body = words.mid(3).join(QLatin1Char(' ')).toUtf8();
        backend.overrideRoute(words.at(0).toUtf8(), words.at(1), how);
        out << "dev-backend: " << words.at(0) << ' ' << words.at(1) << " answers " << status << "\n";
    }
    // Flushing here makes the start-up lines appear before the event loop begins, even when stdout
    // is a pipe.
    out.flush();
    if (parser.isSet(logOption)) {
        QObject::connect(&backend, &vantrel::testing::StandInBackend::requestRecorded, &app,
                         [](const QByteArray &method, const QByteArray &target) {
                             QTextStream(stdout) << method << ' ' << target << Qt::endl;
                         });
    }
    // The backend answers only while this loop runs, and its exit code is the program's.
    return app.exec();
}
