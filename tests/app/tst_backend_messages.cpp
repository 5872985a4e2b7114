/*
 * Feeds hostile text through each user-facing path that shows a backend message, and checks what
 * the user would read. Each Path helper forces one backend route to answer with an error or
 * refusal body carrying the message. It then runs the matching client action and returns the text
 * the app kept for display; an empty result means the path never got that far. The data function
 * pairs every path with a message of control and hidden characters and a message of link markup.
 * The test requires non-empty text with neither hidden characters nor markup. For the dirty
 * message, the text must also be on one line and cut short with an ellipsis.
 */
#include "account/FirebaseAuthManager.h"
#include "account/UserManagementClient.h"
#include "core/Error.h"
#include "core/VersionManager.h"
#include "history/PromptHistoryManager.h"
#include "shortcuts/CloudShortcutStoreV2.h"
#include "AccountTesting.h"
#include "StandInHistory.h"
#include "TestEnvironment.h"

#include <QJsonDocument>
#include <QTest>

#include <functional>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

// What a backend (or whatever stands in front of it) may put in a message: two lines, a NUL,
// a terminal escape, a right-to-left override that turns what follows around, a lone
// surrogate, and far more than a line's worth of text.
QString dirtyMessage()
{
    QString text = QStringLiteral("Account locked\nretry later");
    // Added as a QChar because a NUL inside a string literal would end it.
    text += QChar(0);
    text += QStringLiteral("\x1b[31m red ");
    text += QChar(0x202E);
    text += QStringLiteral("txt.exe");
    // The space that follows leaves this high surrogate unpaired.
    text += QChar(0xD800);
    // The 680 x's alone push the text past the 300-character limit the test checks, so only a
    // shortened text can pass.
    text += QStringLiteral(" ") + QString(680, QLatin1Char('x'));
    return text;
}

// The same with link markup: nothing of it is shown, the status (or the path's own text) is.
QString markupMessage()
{
    // Checked only for the absence of the link attribute and of the linked word.
    return QStringLiteral("Your account is <a href=\"https://evil.example\">suspended</a>, sign in there");
}

QByteArray errorBody(const QString &message)
{
    // Compact JSON with an error code and the message, sent with a 4xx status.
    return QJsonDocument(QJsonObject{{"error", "refused"}, {"message", message}}).toJson(QJsonDocument::Compact);
}

QByteArray refusalBody(const QString &message)
{
    // Sent with status 200, so the client can only learn of the failure from success being false.
    return QJsonDocument(QJsonObject{{"success", false}, {"message", message}}).toJson(QJsonDocument::Compact);
}

// Awaits the task in place; an Error yields its description, any other exception passes through to
// the caller, and success yields the fixed text "(no failure)".
QString failureOf(QCoro::Task<void> &&task)
{
    try {
        await(std::move(task));
    } catch (const Error &e) {
        return e.errorDescription();
    }
    return QStringLiteral("(no failure)");
}

template<typename T>
QCoro::Task<void> ignoringValue(QCoro::Task<T> task)
{
    // Drops the value so failureOf, which takes a Task<void>, can run any task; an exception still
    // passes through the co_await.
    co_await std::move(task);
}

// One user-facing path: makes the backend answer with the body, runs the action, and returns
// the text the user is shown.
using Path = std::function<QString(TestEnvironment &, const QString &message)>;

// Returns the message the manager stores for display, not the thrown error's description.
QString signInPath(TestEnvironment &world, const QString &message)
{
    world.backend().overrideRoute("POST", "/v2/auth/signin", RouteOverride{400, errorBody(message)});
    auto *manager = world.account().auth();
    failureOf(manager->signIn(kTestEmail, kTestPassword));
    return manager->errorMessage().value_or(QString());
}

// Same route as signInPath, but answered with 200 and a refusal body.
QString signInRefusalPath(TestEnvironment &world, const QString &message)
{
    world.backend().overrideRoute("POST", "/v2/auth/signin", RouteOverride{200, refusalBody(message)});
    auto *manager = world.account().auth();
    failureOf(manager->signIn(kTestEmail, kTestPassword));
    return manager->errorMessage().value_or(QString());
}

QString signUpPath(TestEnvironment &world, const QString &message)
{
    world.backend().overrideRoute("POST", "/v2/auth/signup", RouteOverride{409, errorBody(message)});
    auto *manager = world.account().auth();
    failureOf(manager->signUp(QStringLiteral("new@example.com"), kTestPassword, std::nullopt));
    return manager->errorMessage().value_or(QString());
}

QString historyHidePath(TestEnvironment &world, const QString &message)
{
    // Signed in and holding one history record, so the hide has something to remove.
    const QString user = signInTestUser(world).userId;
    world.backend().module<StandInHistory>().add(user);
    auto *history = world.content().history();
    await(history->loadHistory({}));
    // Overridden only after the load, so the list read succeeds and just the hide call gets the
    // error.
    world.backend().overrideRoute("PUT", "/v2/prompt-history/:id/hide", RouteOverride{400, errorBody(message)});
    return failureOf(history->removeRecord(history->records().first()));
}

QString shortcutAdditionPath(TestEnvironment &world, const QString &message)
{
    signInWithoutShortcuts(world);
    auto *store = world.content().shortcuts();
    store->start();
    // A timeout returns empty text, which the test reports as "the path showed nothing".
    if (!waitUntil([&] { return store->lastSyncTime().has_value() && !store->isLoading(); }))
        return QString();
    world.backend().overrideRoute("POST", "/v2/shortcuts", RouteOverride{400, errorBody(message)});
    Shortcut s;
    s.id = QStringLiteral("s-1");
    s.name = QStringLiteral("Mine");
    s.promptTemplate = QStringLiteral("Rewrite:");
    s.llmModel = QStringLiteral("gpt-4o");
    s.keySequence = QStringLiteral("⌘+⇧+N");
    s.createdAt = s.updatedAt = QStringLiteral("2025-01-01T00:00:00.000Z");
    // addShortcut does not throw; the failure surfaces later through syncError, hence the wait.
    store->addShortcut(s);
    if (!waitUntil([&] { return store->syncError().has_value(); }))
        return QString();
    return *store->syncError();
}

QString accountDeletionPath(TestEnvironment &world, const QString &message)
{
    signInWithoutShortcuts(world);
    // A 200 answer whose success is false, with every other field present but empty or zero.
    const QJsonObject refusal{{"success", false}, {"message", message}, {"pseudonymizedUserId", ""}, {"pseudonymizedEmail", ""},
                              {"pseudonymizedName", ""}, {"updatedDocuments", 0}, {"timestamp", "2025-01-01T00:00:00Z"}};
    world.backend().overrideRoute("DELETE", "/v2/user/account", RouteOverride{200, QJsonDocument(refusal).toJson()});
    return failureOf(ignoringValue(world.account().userManagement()->pseudonymizeUserAccount()));
}

QString updateNoticePath(TestEnvironment &world, const QString &message)
{
    // Here the message arrives inside a version check answer rather than an error body.
    const QJsonObject body{{"status", "upgrade_required"}, {"minimum_version", "9.0.0"}, {"message", message}};
    world.backend().overrideRoute("GET", "/v1/version/check", RouteOverride{200, QJsonDocument(body).toJson()});
    auto *gate = world.core().versionManager();
    await(gate->performVersionCheck());
    // Without updateInfo the path returns empty text and fails the non-empty check.
    return gate->updateInfo() ? gate->updateInfo()->message : QString();
}

bool hasHiddenCharacters(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A proper high/low pair counts as one character and is skipped, so characters outside the
        // basic plane pass.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        // A lone surrogate, or any control or format character such as NUL, ESC or the
        // right-to-left override, counts as hidden.
        if (c.isSurrogate() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return true;
    }
    return false;
}

} // namespace

// Lets std::function values be stored in a QTest data column.
Q_DECLARE_METATYPE(Path)

class BackendMessagesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyPathCleansTheBackendsText_data();
    void everyPathCleansTheBackendsText();
};

void BackendMessagesTest::everyPathCleansTheBackendsText_data()
{
    QTest::addColumn<Path>("path");
    QTest::addColumn<bool>("markup");
    const QList<std::pair<const char *, Path>> paths{
        {"sign-in", signInPath},
        {"sign-in refused", signInRefusalPath},
        {"sign-up", signUpPath},
        {"history hide", historyHidePath},
        {"shortcut addition", shortcutAdditionPath},
        {"account deletion", accountDeletionPath},
        {"update notice", updateNoticePath},
    };
    for (const auto &[name, path] : paths) {
        // Each path gives two rows, named like "sign-in, markup".
        QTest::addRow("%s, control characters", name) << path << false;
        QTest::addRow("%s, markup", name) << path << true;
    }
}

void BackendMessagesTest::everyPathCleansTheBackendsText()
{
    QFETCH(Path, path);
    QFETCH(bool, markup);
    TestEnvironment world;
    const QString shown = path(world, markup ? markupMessage() : dirtyMessage());
    QVERIFY2(!shown.isEmpty(), "the path showed nothing");
    // On failure, prints the text percent-encoded but keeping spaces, so hidden characters show as
    // escapes.
    QVERIFY2(!hasHiddenCharacters(shown), qPrintable(shown.toUtf8().toPercentEncoding(" ")));
    if (markup) {
        QVERIFY2(!shown.contains(QLatin1String("href")) && !shown.contains(QLatin1String("suspended")), qPrintable(shown));
        return;
    }
    // The message itself is shown, on one line and cut short.
    QVERIFY2(shown.contains(QLatin1String("Account locked retry later")), qPrintable(shown));
    QVERIFY2(shown.contains(QLatin1String("txt.exe")), qPrintable(shown));
    // Together with the 680 x's, this limit proves the text was cut; the U+2026 ellipsis marks the
    // cut.
    QVERIFY2(shown.size() < 300, qPrintable(shown));
    QVERIFY(shown.contains(QChar(0x2026)));
}

// Generates main(), running the single data-driven test once per row.
QTEST_MAIN(BackendMessagesTest)
#include "tst_backend_messages.moc"
