// No text a user reads names one of our types: every kind of every error the application
// raises, through the texts the result window and the other views show for a failure.
#include "account/APIClient.h"
#include "account/FirebaseAuthError.h"
#include "account/IDTokenVerifier.h"
#include "account/UserMigrationManager.h"
#include "app/RunOutcomeText.h"
#include "core/AppError.h"
#include "core/Console.h"
#include "core/Json.h"
#include "core/TransportFailure.h"
#include "execution/GeminiAPIService.h"
#include "execution/PromptExecutionError.h"
#include "history/PromptHistoryError.h"
#include "history/PromptHistoryListResponse.h"
#include "history/PromptHistoryManager.h"
#include "shortcuts/ShortcutsV2Error.h"
#include "AccountTesting.h"
#include "TestEnvironment.h"

#include <QRegularExpression>
#include <QTest>

#include <stdexcept>

using namespace vantrel;

namespace {

// The names a user must never read: our error types, and the marks of a type's full name.
const QStringList internalNames{
    QStringLiteral("AppError"),          QStringLiteral("APIError"),         QStringLiteral("PromptExecutionError"),
    QStringLiteral("FirebaseAuthError"), QStringLiteral("MigrationError"),   QStringLiteral("ShortcutsV2Error"),
    QStringLiteral("IDTokenVerifierError"), QStringLiteral("JsonDecodeError"), QStringLiteral("JsonEncodeError"),
    QStringLiteral("TransportFailure"),  QStringLiteral("GeminiError"),      QStringLiteral("PromptHistoryError"),
    QStringLiteral("DecodingError"),     QStringLiteral("vantrel::"),        QStringLiteral("std::"),
    QStringLiteral("runtime_error"),
};

// A field of one of our records as a decoding failure names it ("PromptHistoryListResponse.records").
const QRegularExpression recordField(QStringLiteral("\\b[A-Z][A-Za-z0-9]+\\.[A-Za-z_]+"));

template<typename E>
std::exception_ptr raised(const E &error)
{
    // Wraps any error value as an exception_ptr, so errors of every type fit one list and are
    // rethrown inside the code under test.
    return std::make_exception_ptr(error);
}

// The failure of a record's decoding, as a client meets it on an answer that lacks a field.
std::exception_ptr unreadableRecord()
{
    try {
        // A number where records is expected makes fromJson throw; whatever it throws is captured
        // unchanged.
        PromptHistoryListResponse::fromJson(QJsonObject{{"records", 5}});
    } catch (...) {
        return std::current_exception();
    }
    // If decoding does succeed, a standard exception stands in so the row still holds an error
    // that must pass the same checks.
    return raised(std::runtime_error("the record decoded"));
}

void verifyNamesNoType(const QString &text)
{
    // Blank text fails too, so a view showing nothing cannot pass by naming nothing.
    QVERIFY(!text.trimmed().isEmpty());
    for (const QString &name : internalNames)
        QVERIFY2(!text.contains(name), qPrintable(text));
    // The match needs a capital letter, a dot and a field name with no space between them, so
    // "Failed. try again" does not match.
    QVERIFY2(!text.contains(recordField), qPrintable(text));
}

// A row name and the error that row rethrows.
struct Case {
    QByteArray name;
    std::exception_ptr error;
};

QList<Case> everyError()
{
    QList<Case> cases;
    // Every error carries this same plain message, so any type name found later came from the
    // formatting, not the message.
    const QString m = QStringLiteral("Something went wrong");
    for (const AppError &e : {AppError::storage(m), AppError::network(m), AppError::auth(m), AppError::invalidState(m),
                              AppError::insufficientQuota(m), AppError::backendError(m), AppError::authenticationFailed(m),
                              AppError::validation(m), AppError::configuration(m), AppError::missingIDToken(),
                              AppError::invalidURL(), AppError::invalidResponse(), AppError::noData(),
                              AppError::unauthorized(), AppError::notFound(), AppError::rateLimited(),
                              AppError::network(QStringLiteral("Server error: 500")).withHttpStatus(500)})
        cases.append({"AppError " + QByteArray::number(int(e.kind())), raised(e)});
    for (const APIError &e : {APIError::httpError(500), APIError::serverError(m), APIError::encodingError(m),
                              APIError::decodingError(m), APIError::networkError(m), APIError::invalidResponse()})
        cases.append({"APIError " + QByteArray::number(int(e.kind())), raised(e)});
    // These loops walk each enum by integer from 0 up to a named kind; they cover every kind only
    // while the values stay contiguous and that kind stays last.
    for (int k = 0; k <= int(PromptExecutionError::Kind::SignedOut); ++k) {
        const PromptExecutionError e(PromptExecutionError::Kind(k), m);
        cases.append({"PromptExecutionError " + QByteArray::number(k), raised(e)});
        // Each kind also appears in its update-required form.
        cases.append({"PromptExecutionError, update " + QByteArray::number(k), raised(e.updateRequired())});
    }
    for (int k = 0; k <= int(FirebaseAuthError::Kind::UnknownError); ++k)
        cases.append({"FirebaseAuthError " + QByteArray::number(k), raised(FirebaseAuthError(FirebaseAuthError::Kind(k), m))});
    for (int k = 0; k <= int(MigrationError::Kind::UnknownError); ++k)
        cases.append({"MigrationError " + QByteArray::number(k), raised(MigrationError(MigrationError::Kind(k), m))});
    for (const ShortcutsV2Error &e : {ShortcutsV2Error::networkError(m), ShortcutsV2Error::serverError(500, m),
                                      ShortcutsV2Error::migrationFailed(m), ShortcutsV2Error::notAuthenticated(),
                                      ShortcutsV2Error::invalidData(), ShortcutsV2Error::invalidResponse()})
        cases.append({"ShortcutsV2Error " + QByteArray::number(int(e.kind())), raised(e)});
    for (int c = IDTokenVerifierError::InvalidFormat; c <= IDTokenVerifierError::KeySetUnavailable; ++c)
        cases.append({"IDTokenVerifierError " + QByteArray::number(c), raised(IDTokenVerifierError(IDTokenVerifierError::Code(c)))});
    // Each creation, deletion and fetch failure wraps an inner network AppError, so the text of a
    // nested error is checked too.
    for (const PromptHistoryError &e : {PromptHistoryError::creationFailed(raised(AppError::network(m)), m),
                                        PromptHistoryError::deletionFailed(raised(AppError::network(m)), m),
                                        PromptHistoryError::fetchFailed(raised(AppError::network(m)), m),
                                        PromptHistoryError::authenticationRequired(), PromptHistoryError::invalidData()})
        cases.append({"PromptHistoryError " + QByteArray::number(int(e.kind())), raised(e)});
    for (int k = int(TransportError::InvalidUrl); k <= int(TransportError::Other); ++k)
        cases.append({"TransportFailure " + QByteArray::number(k), raised(TransportFailure(TransportError(k)))});
    cases.append({"JsonDecodeError", raised(JsonDecodeError(m))});
    cases.append({"a record that cannot be read", unreadableRecord()});
    cases.append({"JsonEncodeError", raised(JsonEncodeError(m))});
    cases.append({"a standard exception", raised(std::runtime_error("Something went wrong"))});
    // An int, which is not an exception type at all, exercises the fallback text.
    cases.append({"not an exception at all", std::make_exception_ptr(42)});
    return cases;
}

} // namespace

// Lets exception_ptr be stored in a QTest data column.
Q_DECLARE_METATYPE(std::exception_ptr)

class ErrorTextsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void noTextNamesAType_data();
    void noTextNamesAType();
    void unreadableAnswerNamesNoRecord();
};

void ErrorTextsTest::noTextNamesAType_data()
{
    QTest::addColumn<std::exception_ptr>("error");
    // Rows take their names from Case.name, e.g. "AppError 3".
    for (const Case &c : everyError())
        QTest::newRow(c.name.constData()) << c.error;
}

void ErrorTextsTest::noTextNamesAType()
{
    QFETCH(std::exception_ptr, error);
    const QUrl download(QStringLiteral("https://example.com/download"));
    // The error is first converted as a run would convert it, so all three texts stem from one
    // raised error.
    const PromptExecutionError asRun = RunOutcomeText::executionError(error);
    const QStringList texts{errorText(error), RunOutcomeText::popupFailure(asRun, download),
                            RunOutcomeText::followUpFailure(asRun, download)};
    for (const QString &text : texts) {
        verifyNamesNoType(text);
        // QVERIFY in the helper only returns from the helper, so this check stops at the first
        // failing text instead of piling up further failures.
        if (QTest::currentTestFailed())
            return;
    }
}

// The history window's list, answered with a body that lacks the form of a list: the user reads
// a plain sentence, the console keeps which field failed.
void ErrorTextsTest::unreadableAnswerNamesNoRecord()
{
    testing::TestEnvironment world;
    testing::signInTestUser(world);
    // A 200 whose records is a number: the request succeeds, the decoding fails.
    world.backend().overrideRoute("GET", "/v2/prompt-history", testing::RouteOverride{200, QByteArray(R"({"records":5})")});
    ConsoleCapture console;
    auto *history = world.content().history();
    // Awaited without a try, so the failure must end up in the manager's error state rather than
    // escape as an exception.
    testing::await(history->loadHistory(PromptHistoryFilters{}));
    QVERIFY(history->error() && history->errorDescription());
    verifyNamesNoType(*history->errorDescription());
    verifyNamesNoType(errorText(history->error()));
    // The console, unlike the view, must keep the quoted field name.
    QVERIFY2(console.contains(QStringLiteral("\"PromptHistoryListResponse.records\"")), qPrintable(console.lines().join('\n')));
}

// Generates main() without a GUI application, since nothing here opens a window.
QTEST_GUILESS_MAIN(ErrorTextsTest)
#include "tst_error_texts.moc"
