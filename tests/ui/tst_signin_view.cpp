/*
 * Tests the e-mail and password sign-in and sign-up view against a test environment whose backend
 * records requests by method and path. The tests cover form validity and where a blocked submit
 * sends the focus, field hints, the password checklist, server errors, very long pasted text,
 * switching between the two forms, the forgot-password link, keyboard-only use, the header's
 * rotating slogan and the reason shown when a session stops working. The SignIn helper builds the
 * environment, the services and the view as members. They initialise in declaration order,
 * services from world and view from services, so that order must not change. BrowserSpy catches
 * http and https opens for as long as it lives.
 */
#include "AccountTesting.h"
#include "StandInAccounts.h"
#include "TestEnvironment.h"

#include "account/AccountServices.h"
#include "account/AuthContext.h"
#include "account/FirebaseAuthManager.h"
#include "account/SessionSupervisor.h"
#include "app/AppServices.h"
#include "ui/account/BrandedHeader.h"
#include "ui/account/CapsuleButton.h"
#include "ui/account/CredentialField.h"
#include "ui/account/EmailPasswordAuthView.h"
#include "ui/account/PasswordRequirementsView.h"
#include "ui/account/SignInFormState.h"
#include "ui/design/Announcement.h"
#include "ui/design/CrossfadeLabel.h"
#include "ui/design/PrimaryButton.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QSignalSpy>
#include <QVariantAnimation>

#include <functional>
#include <QTest>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

// Records the addresses the desktop was asked to open.
class BrowserSpy : public QObject
{
    Q_OBJECT
public:
    // While this object exists, QDesktopServices sends http and https URLs to the slot named
    // "open" instead of a browser. The slot is found by that name, so renaming it breaks the
    // capture.
    BrowserSpy()
    {
        for (const char *scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // Unsetting restores the default handlers before this object goes away, so a later open does
    // not reach a destroyed receiver.
    ~BrowserSpy() override
    {
        for (const char *scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

struct SignIn {
    TestEnvironment world;
    AppServices &services = world.services();
    // Built from services, which must already be initialised; that is why this member is declared
    // after it.
    EmailPasswordAuthView view{{services.account().auth(), world.env().endpoints.loginPage, std::chrono::milliseconds(3000)}};

    SignIn() { view.resize(760, 900); }

    // The name and confirmation are only filled in sign-up mode, where those fields are in use.
    // Sign-in calls can leave them out.
    void fill(const QString &email, const QString &password, const QString &name = {}, const QString &confirm = {})
    {
        view.emailField()->edit()->setText(email);
        view.passwordField()->edit()->setText(password);
        if (view.isSignUp()) {
            view.nameField()->edit()->setText(name);
            view.confirmField()->edit()->setText(confirm);
        }
    }
    // The switch toggles between the modes, so clicking only when not already in sign-up makes
    // repeated calls harmless.
    void toSignUp()
    {
        if (!view.isSignUp())
            view.modeSwitchButton()->click();
    }
    // Sums the sign-in and sign-up posts. Tests use a result of zero to prove that a blocked form
    // sent nothing.
    int credentialRequests()
    {
        return world.backend().countOf("POST", QStringLiteral("/v2/auth/signin"))
            + world.backend().countOf("POST", QStringLiteral("/v2/auth/signup"));
    }
};

} // namespace

class SignInViewTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void submitFollowsTheForm_data();
    void submitFollowsTheForm();
    void hintsAndOutlines();
    void checklistShowsEachRule_data();
    void checklistShowsEachRule();
    void wrongPasswordShowsTheManagersText();
    void signUpCreatesTheAccount();
    void pastedLongTextIsKeptWhole_data();
    void pastedLongTextIsKeptWhole();
    void modeChangesKeepEachFormAndClearTheError();
    void forgotPasswordOpensTheLoginPage();
    void keyboardAloneSignsInAndUp_data();
    void keyboardAloneSignsInAndUp();
    void failedSignInLeavesTheFocusOnTheButton();
    void sloganRotatesOnOneTimer();
    void sloganCrossFades();
    void saysWhyItIsShown();
};

// An empty fix column means the form is valid and may be sent. Otherwise it names the label of the
// first field the focus must move to.
void SignInViewTest::submitFollowsTheForm_data()
{
    QTest::addColumn<bool>("signUp");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("fix"); // the field a press of the submit goes to; none: it sends

    // Eight characters with an upper-case letter, a lower-case letter and a digit. This meets
    // every sign-up rule the checklist tracks.
    const QString good = QStringLiteral("Abcdefg1");
    QTest::newRow("sign-in: empty") << false << "" << "" << "" << "" << "Email";
    QTest::newRow("sign-in: e-mail only") << false << "a@example.com" << "" << "" << "" << "Password";
    // Sign-in accepts any non-empty password; only the e-mail address is checked there.
    QTest::newRow("sign-in: any password") << false << "a@example.com" << "" << "x" << "" << "";
    QTest::newRow("sign-in: one-letter top-level part") << false << "a@example.c" << "" << "x" << "" << "Email";
    // A leading space makes the address invalid rather than being trimmed away.
    QTest::newRow("sign-in: spaces are not trimmed") << false << " a@example.com" << "" << "x" << "" << "Email";
    QTest::newRow("sign-up: empty") << true << "" << "" << "" << "" << "Email";
    QTest::newRow("sign-up: all rules") << true << "a@example.com" << "Ann" << good << good << "";
    QTest::newRow("sign-up: no name") << true << "a@example.com" << "" << good << good << "Name";
    // "Abcdef1" has an upper-case letter, lower-case letters and a digit, so only the length rule,
    // seven characters where eight are needed, sends the focus to Password.
    QTest::newRow("sign-up: seven characters") << true << "a@example.com" << "Ann" << "Abcdef1" << "Abcdef1" << "Password";
    QTest::newRow("sign-up: confirmation differs") << true << "a@example.com" << "Ann" << good << "Abcdefg2" << "Confirm Password";
    QTest::newRow("sign-up: no confirmation") << true << "a@example.com" << "Ann" << good << "" << "Confirm Password";
    QTest::newRow("sign-up: no upper case") << true << "a@example.com" << "Ann" << "abcdefg1" << "abcdefg1" << "Password";
    QTest::newRow("sign-up: no digit") << true << "a@example.com" << "Ann" << "Abcdefgh" << "Abcdefgh" << "Password";
    // Seven user-perceived characters in eleven UTF-16 units (e + combining acute).
    const QString combining = QStringLiteral("Aa1") + QString(QStringLiteral("e\u0301")).repeated(4);
    QTest::newRow("sign-up: characters, not code units") << true << "a@example.com" << "Ann" << combining << combining << "Password";
    // One more letter gives eight perceived characters in twelve UTF-16 units, so the form becomes
    // valid.
    const QString eight = combining + QStringLiteral("z");
    QTest::newRow("sign-up: eighth character") << true << "a@example.com" << "Ann" << eight << eight << "";
}

void SignInViewTest::submitFollowsTheForm()
{
    QFETCH(bool, signUp);
    QFETCH(QString, email);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    QFETCH(QString, fix);

    SignIn s;
    s.view.show();
    QVERIFY(QTest::qWaitForWindowActive(&s.view));
    if (signUp)
        s.toSignUp();
    s.fill(email, password, name, confirm);
    // The button's availability and isFormValid() must both agree with the fix column.
    QCOMPARE(s.view.submitButton()->isAvailable(), fix.isEmpty());
    QCOMPARE(s.view.isFormValid(), fix.isEmpty());
    // Valid rows end here without pressing anything, so nothing is sent for them.
    if (fix.isEmpty())
        return;
    // The button keeps its place for the keyboard, but a form that is not valid is never sent:
    // not by a click, a Space or a screen reader's press, not by Return in a field. Each press
    // sends the focus to the first field to fix, which a screen reader reads with the reason; the
    // announcement, which would say it a second time, stays silent.
    const auto focused = [](QAccessible::Text text) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
        return iface ? iface->text(text) : QString();
    };
    // The three presses are a mouse click, Space, and the accessible press action a screen reader
    // would use.
    const QList<std::function<void()>> presses{
        [&] { QTest::mouseClick(s.view.submitButton(), Qt::LeftButton); },
        [&] { QTest::keyClick(s.view.submitButton(), Qt::Key_Space); },
        [&] {
            QAccessible::queryAccessibleInterface(s.view.submitButton())
                ->actionInterface()
                ->doAction(QAccessibleActionInterface::pressAction());
        },
    };
    for (const auto &pressSubmit : presses) {
        // The focus goes back to the button before each press, so every press starts from it.
        s.view.submitButton()->setFocus(Qt::TabFocusReason);
        pressSubmit();
        QCOMPARE(focused(QAccessible::Name), fix);
        // The focused field's description must include the blocker text the form reports.
        QVERIFY(focused(QAccessible::Description).contains(s.view.form()->submitBlocker(false)->text));
        QCOMPARE(s.view.announcement()->text(), QString());
    }
    // Return in the password field and keypad Enter in the e-mail field both try to submit.
    // Neither may send a request or leave the auth manager loading.
    QTest::keyClick(s.view.passwordField()->edit(), Qt::Key_Return);
    QTest::keyClick(s.view.emailField()->edit(), Qt::Key_Enter);
    QCoreApplication::processEvents();
    QCOMPARE(s.credentialRequests(), 0);
    QVERIFY(!s.services.account().auth()->isLoading());
}

void SignInViewTest::hintsAndOutlines()
{
    SignIn s;
    s.view.show();
    s.toSignUp();
    CredentialField *email = s.view.emailField();
    CredentialField *confirm = s.view.confirmField();
    // A form not yet typed into shows no outline and no hint.
    QVERIFY(!email->isFlagged() && !email->isHintShown());

    email->edit()->setText(QStringLiteral("a@example.c"));
    QVERIFY(email->isFlagged() && email->isHintShown());
    QVERIFY(email->hint().startsWith(QStringLiteral("Please enter a valid email address (e.g., ")));
    // Clearing the field removes the complaint: an empty field is not flagged.
    email->edit()->clear();
    QVERIFY(!email->isFlagged() && !email->isHintShown());

    s.view.passwordField()->edit()->setText(QStringLiteral("Abcdefg1"));
    QVERIFY(!confirm->isFlagged()); // empty confirmation: no complaint yet
    // A confirmation that is only a prefix of the password is already flagged as different.
    confirm->edit()->setText(QStringLiteral("Abcdefg"));
    QVERIFY(confirm->isFlagged() && confirm->isHintShown());
    QCOMPARE(confirm->hint(), QStringLiteral("Passwords do not match"));
    confirm->edit()->setText(QStringLiteral("Abcdefg1"));
    QVERIFY(!confirm->isFlagged() && !confirm->isHintShown());
}

void SignInViewTest::checklistShowsEachRule_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QList<bool>>("met"); // length, upper case, lower case, digit
    QTest::newRow("empty") << "" << QList<bool>{false, false, false, false};
    QTest::newRow("one upper-case letter") << "A" << QList<bool>{false, true, false, false};
    // Eight digits meet the length and digit rules but neither letter rule.
    QTest::newRow("eight digits") << "12345678" << QList<bool>{true, false, false, true};
    QTest::newRow("title-case letter counts as upper case") << "\u01C5bcdefg1" << QList<bool>{true, true, true, true};
    QTest::newRow("non-Latin digits and letters") << "Жж\u0663\u0663\u0663\u0663\u0663\u0663" << QList<bool>{true, true, true, true};
}

void SignInViewTest::checklistShowsEachRule()
{
    QFETCH(QString, password);
    QFETCH(QList<bool>, met);
    SignIn s;
    // The view is never shown here: the checklist follows the text as it is set.
    s.toSignUp();
    s.view.passwordField()->edit()->setText(password);
    QCOMPARE(s.view.requirements()->metRules(), met);
}

void SignInViewTest::wrongPasswordShowsTheManagersText()
{
    SignIn s;
    // The account exists, so the second attempt with kTestPassword succeeds after the wrong one
    // fails.
    s.world.backend().module<StandInAccounts>().createAccount(kTestEmail, kTestPassword);
    QSignalSpy succeeded(&s.view, &EmailPasswordAuthView::succeeded);
    s.view.show();
    s.fill(kTestEmail, QStringLiteral("not-the-password"));

    // While the request runs, the button shows the hourglass and cannot be pressed again.
    s.world.backend().overrideRoute("POST", QStringLiteral("/v2/auth/signin"), {.delayMs = 300, .times = 1});
    QTest::mouseClick(s.view.submitButton(), Qt::LeftButton);
    QVERIFY(s.services.account().auth()->isLoading());
    QCOMPARE(s.view.submitButton()->systemImage(), "hourglass"_sym);
    QVERIFY(!s.view.submitButton()->isAvailable());
    // This second click happens while the request is still running. The single request counted
    // later proves it was ignored.
    QTest::mouseClick(s.view.submitButton(), Qt::LeftButton);

    QVERIFY(waitUntil([&] { return !s.services.account().auth()->isLoading(); }));
    QCOMPARE(s.world.backend().countOf("POST", QStringLiteral("/v2/auth/signin")), 1);
    QCOMPARE(s.view.shownError(), QStringLiteral("Invalid email or password. Please try again."));
    QCOMPARE(s.view.submitButton()->systemImage(), "arrow.right.circle.fill"_sym);
    QVERIFY(s.view.submitButton()->isAvailable());
    // A failed sign-in must not clear the fields.
    QCOMPARE(s.view.emailField()->text(), kTestEmail); // the form keeps what was typed
    QCOMPARE(succeeded.count(), 0);

    // Only the password is retyped. The second attempt must succeed and clear the error shown.
    s.view.passwordField()->edit()->setText(kTestPassword);
    QTest::mouseClick(s.view.submitButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return succeeded.count() == 1; }));
    QVERIFY(s.services.account().authContext()->isAuthenticated());
    QCOMPARE(s.view.shownError(), QString());
}

void SignInViewTest::signUpCreatesTheAccount()
{
    SignIn s;
    QSignalSpy succeeded(&s.view, &EmailPasswordAuthView::succeeded);
    s.view.show();
    s.toSignUp();
    const QString password = QStringLiteral("Brand1New");
    s.fill(QStringLiteral("new@example.com"), password, QStringLiteral("Nora"), password);
    QTest::mouseClick(s.view.submitButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return succeeded.count() == 1; }));

    // Exactly one sign-up post, carrying the e-mail and name typed. The backend must then know the
    // account.
    const auto requests = s.world.backend().requestsTo("POST", QStringLiteral("/v2/auth/signup"));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().json().value(QStringLiteral("email")).toString(), QStringLiteral("new@example.com"));
    QCOMPARE(requests.first().json().value(QStringLiteral("name")).toString(), QStringLiteral("Nora"));
    QVERIFY(s.world.backend().module<StandInAccounts>().hasAccount(QStringLiteral("new@example.com")));
    QVERIFY(s.services.account().authContext()->isAuthenticated());
}

void SignInViewTest::pastedLongTextIsKeptWhole_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("said"); // beside the field; none: the form is sent as pasted
    // The name is "Nora " times 8000, which is 40000 characters. That is more than QLineEdit's
    // default maximum length of 32767.
    QTest::newRow("name") << "name" << "The name is 40000 characters long; shorten it to 100 or fewer.";
    QTest::newRow("password, which has no upper limit") << "password" << "";
}

// Text pasted into sign-up far beyond what QLineEdit takes by default is kept whole: a name too
// long is refused in words beside it, a long password is sent as it was pasted; neither is cut.
void SignInViewTest::pastedLongTextIsKeptWhole()
{
    QFETCH(QString, field);
    QFETCH(QString, said);
    SignIn s;
    QSignalSpy succeeded(&s.view, &EmailPasswordAuthView::succeeded);
    s.view.show();
    QVERIFY(QTest::qWaitForWindowActive(&s.view));
    s.toSignUp();
    const QString password = QStringLiteral("Brand1New");
    s.fill(QStringLiteral("long@example.com"), password, QStringLiteral("Nora"), password);
    // The password is "Brand1New" times 4445, which is 40005 characters, cut to 40000. It still
    // contains upper-case letters, lower-case letters and digits.
    const QString pasted = field == QLatin1String("name") ? QStringLiteral("Nora ").repeated(8000)
                                                           : QStringLiteral("Brand1New").repeated(4445).left(40000);
    QApplication::clipboard()->setText(pasted);
    // The password goes into both password fields so that the confirmation still matches.
    const QList<CredentialField *> into = field == QLatin1String("name")
        ? QList<CredentialField *>{s.view.nameField()}
        : QList<CredentialField *>{s.view.passwordField(), s.view.confirmField()};
    for (CredentialField *each : into) {
        // Selecting everything first makes the paste replace the value filled in above instead of
        // adding to it.
        each->edit()->selectAll();
        each->edit()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(each->edit(), Qt::Key_V, Qt::ControlModifier);
        // Both the field and the form state below must hold all 40000 characters.
        QCOMPARE(each->text().size(), 40000);
    }
    const auto typed = field == QLatin1String("name") ? SignInFormState::Field::Name : SignInFormState::Field::Password;
    QCOMPARE(s.view.form()->text(typed), pasted);

    if (!said.isEmpty()) {
        CredentialField *shown = into.first();
        QVERIFY(shown->isHintShown());
        QCOMPARE(shown->hint(), said);
        // The hint is also the field's accessible description, so a screen reader reads the same
        // words.
        QCOMPARE(shown->edit()->accessibleDescription(), said);
        QVERIFY(!s.view.submitButton()->isAvailable());
        s.view.submitButton()->setFocus(Qt::TabFocusReason);
        // Space on the blocked button moves the focus to the name field and sends nothing. The
        // long name stays as it was pasted.
        QTest::keyClick(s.view.submitButton(), Qt::Key_Space);
        QCOMPARE(QApplication::focusWidget(), shown->edit());
        QCOMPARE(s.credentialRequests(), 0);
        QCOMPARE(s.view.form()->text(typed), pasted);
        return;
    }
    QVERIFY(s.view.submitButton()->isAvailable());
    QTest::mouseClick(s.view.submitButton(), Qt::LeftButton);
    // Success or an error both end the wait. The check that follows is about what was sent: the
    // password, whole.
    QVERIFY(waitUntil([&] { return succeeded.count() == 1 || !s.view.shownError().isEmpty(); }));
    const auto requests = s.world.backend().requestsTo("POST", QStringLiteral("/v2/auth/signup"));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().json().value(QStringLiteral("password")).toString(), pasted);
}

void SignInViewTest::modeChangesKeepEachFormAndClearTheError()
{
    SignIn s;
    s.view.show();
    // No account exists for this address, so the sign-in fails and an error is shown.
    s.fill(QStringLiteral("nobody@example.com"), QStringLiteral("whatever"));
    QTest::mouseClick(s.view.submitButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !s.view.shownError().isEmpty(); }));
    QVERIFY(s.view.forgotPasswordButton()->isVisible());
    QVERIFY(!s.view.backToSignInButton()->isVisible());

    // Sign-up opens on its own form, empty the first time, and the failure text goes.
    s.view.modeSwitchButton()->click();
    QVERIFY(s.view.isSignUp());
    QCOMPARE(s.view.header()->title(), QStringLiteral("Create your account"));
    QVERIFY(s.view.header()->backButton()->isVisible());
    QVERIFY(s.view.backToSignInButton()->isVisible());
    QVERIFY(!s.view.forgotPasswordButton()->isVisible());
    QCOMPARE(s.view.emailField()->text(), QString());
    QCOMPARE(s.view.passwordField()->text(), QString());
    QCOMPARE(s.view.shownError(), QString());
    // The auth manager's own error message is cleared as well, not only the text the view shows.
    QVERIFY(!s.services.account().auth()->errorMessage());

    // Each way back to sign-in and the switch forth again leave both forms as they were typed:
    // a button pressed by mistake costs one press, not the form.
    const QStringList signUp{"a@example.com", "Abcdefg", "Ann", "Abcdefg"};
    s.fill(signUp[0], signUp[1], signUp[2], signUp[3]);
    const auto shownSignUp = [&] {
        return QStringList{s.view.emailField()->text(), s.view.passwordField()->text(), s.view.nameField()->text(),
                           s.view.confirmField()->text()};
    };
    // The three ways back to sign-in are the header's back button, "Back to Sign In" and the mode
    // switch. Each one is followed by the switch forward again.
    for (CapsuleButton *back : {s.view.header()->backButton(), s.view.backToSignInButton(), s.view.modeSwitchButton()}) {
        back->click();
        QVERIFY(!s.view.isSignUp());
        QCOMPARE(s.view.header()->title(), QStringLiteral("Sign in to your account"));
        QCOMPARE(s.view.emailField()->text(), QStringLiteral("nobody@example.com"));
        QCOMPARE(s.view.passwordField()->text(), QStringLiteral("whatever"));
        QVERIFY(s.view.submitButton()->isAvailable());
        QCOMPARE(QApplication::focusWidget(), s.view.emailField()->edit());
        s.view.modeSwitchButton()->click();
        QVERIFY(s.view.isSignUp());
        QCOMPARE(shownSignUp(), signUp);
        // The checklist and the hints follow the form shown.
        QCOMPARE(s.view.requirements()->metRules(), (QList<bool>{false, true, true, false}));
        QVERIFY(!s.view.submitButton()->isAvailable());
    }
    // A sign-up sent from the form kept: the values typed before the trip.
    s.view.passwordField()->edit()->setText(QStringLiteral("Abcdefg1"));
    s.view.confirmField()->edit()->setText(QStringLiteral("Abcdefg1"));
    QTest::mouseClick(s.view.submitButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return s.services.account().authContext()->isAuthenticated(); }));
    const auto requests = s.world.backend().requestsTo("POST", QStringLiteral("/v2/auth/signup"));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().json().value(QStringLiteral("email")).toString(), signUp[0]);
    QCOMPARE(requests.first().json().value(QStringLiteral("name")).toString(), signUp[2]);
}

void SignInViewTest::forgotPasswordOpensTheLoginPage()
{
    // Declared before s, so the URL handlers are installed before the click and removed only after
    // the view is destroyed.
    BrowserSpy browser;
    SignIn s;
    s.view.show();
    s.view.forgotPasswordButton()->click();
    // Exactly one URL may be opened, the environment's login page.
    QCOMPARE(browser.opened, QList<QUrl>{s.world.env().endpoints.loginPage});
    QVERIFY(s.world.env().endpoints.loginPage.path().endsWith(QStringLiteral("/login/")));
}

void SignInViewTest::keyboardAloneSignsInAndUp_data()
{
    QTest::addColumn<bool>("signUp");
    QTest::addColumn<QStringList>("typed");
    QTest::newRow("sign-in: e-mail, password") << false << QStringList{"keys@example.com", "Correct1Horse"};
    QTest::newRow("sign-up: e-mail, name, password, confirmation")
        << true << QStringList{"new-keys@example.com", "Nora", "Brand1New", "Brand1New"};
}

void SignInViewTest::keyboardAloneSignsInAndUp()
{
    QFETCH(bool, signUp);
    QFETCH(QStringList, typed);
    SignIn s;
    // The account is created for both rows. The sign-up row uses a different address, so it
    // creates a new account.
    s.world.backend().module<StandInAccounts>().createAccount(QStringLiteral("keys@example.com"),
                                                              QStringLiteral("Correct1Horse"));
    QSignalSpy succeeded(&s.view, &EmailPasswordAuthView::succeeded);
    s.view.show();
    QVERIFY(QTest::qWaitForWindowActive(&s.view));
    // Each key goes to whatever has the focus at that moment, as it would for a user.
    auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };

    // The first thing typed goes into the e-mail field.
    QCOMPARE(QApplication::focusWidget(), s.view.emailField()->edit());
    if (signUp) {
        // Past the empty form's fields and its button (a stop, unavailable until the form is
        // valid) to the switch; the new form's first field takes the focus.
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), s.view.submitButton());
        QVERIFY(!s.view.submitButton()->isAvailable());
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), s.view.modeSwitchButton());
        press(Qt::Key_Space);
        QVERIFY(s.view.isSignUp());
    }
    // In sign-up the Tab order is e-mail, name, password, confirmation, and typed lists its values
    // in that same order.
    const QList<QWidget *> fields = signUp ? QList<QWidget *>{s.view.emailField()->edit(), s.view.nameField()->edit(),
                                                              s.view.passwordField()->edit(), s.view.confirmField()->edit()}
                                           : QList<QWidget *>{s.view.emailField()->edit(), s.view.passwordField()->edit()};
    // After each field is typed, Tab must land on the next field. The last Tab must reach the
    // submit button.
    for (qsizetype i = 0; i < fields.size(); ++i) {
        QCOMPARE(QApplication::focusWidget(), fields[i]);
        QTest::keyClicks(fields[i], typed[i]);
        press(Qt::Key_Tab);
    }
    // Straight to the button, also where "Back to Sign In" is drawn between the form and it.
    QCOMPARE(QApplication::focusWidget(), s.view.submitButton());
    press(Qt::Key_Space);
    QVERIFY(waitUntil([&] { return succeeded.count() == 1; }));
    // The Space sends exactly one request.
    QCOMPARE(s.credentialRequests(), 1);
}

void SignInViewTest::failedSignInLeavesTheFocusOnTheButton()
{
    SignIn s;
    s.world.backend().module<StandInAccounts>().createAccount(kTestEmail, kTestPassword);
    s.view.show();
    QVERIFY(QTest::qWaitForWindowActive(&s.view));
    s.fill(kTestEmail, QStringLiteral("not-the-password"));
    s.view.submitButton()->setFocus(Qt::TabFocusReason);
    // Holding the post for 100 ms keeps it running while the focus and the announcement are
    // checked.
    s.world.backend().overrideRoute("POST", QStringLiteral("/v2/auth/signin"), {.delayMs = 100, .times = 1});
    QTest::keyClick(s.view.submitButton(), Qt::Key_Space);
    QVERIFY(s.services.account().auth()->isLoading());
    // The button keeps the focus meanwhile, never "Sign Up", where a Space meant for a retry
    // would switch the form; pressed now, it sends nothing and says why.
    QCOMPARE(QApplication::focusWidget(), s.view.submitButton());
    // This press comes while the request is still running. It must leave the focus in place and
    // announce that signing in is under way.
    QTest::keyClick(s.view.submitButton(), Qt::Key_Space);
    QCOMPARE(QApplication::focusWidget(), s.view.submitButton());
    QCOMPARE(s.view.announcement()->text(), QStringLiteral("Signing in, please wait."));
    QVERIFY(waitUntil([&] { return !s.services.account().auth()->isLoading(); }));
    QVERIFY(!s.view.shownError().isEmpty());
    QCOMPARE(QApplication::focusWidget(), s.view.submitButton());
    // The focus stays for a retry, and the announcement says the failure as it happens. The
    // submit's description takes it once the focus leaves: a reader that speaks a change of the
    // focused control's description would say it twice; coming back to the submit, it reads it.
    QCOMPARE(s.view.announcement()->text(), s.view.shownError());
    QAccessibleInterface *submit = QAccessible::queryAccessibleInterface(s.view.submitButton());
    // While the button has the focus its description stays empty. It takes the error once Tab
    // moves the focus to the switch.
    QCOMPARE(submit->text(QAccessible::Description), QString());
    QTest::keyClick(s.view.submitButton(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), s.view.modeSwitchButton());
    QCOMPARE(submit->text(QAccessible::Description), s.view.shownError());
    QTest::keyClick(s.view.modeSwitchButton(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), s.view.submitButton());
    // Space again retries the sign-in.
    QTest::keyClick(s.view.submitButton(), Qt::Key_Space);
    QVERIFY(!s.view.isSignUp());
    QVERIFY(waitUntil([&] { return !s.services.account().auth()->isLoading(); }));
    // The retry sends a second sign-in post, and the form must still be sign-in, not sign-up.
    QCOMPARE(s.world.backend().countOf("POST", QStringLiteral("/v2/auth/signin")), 2);
}

void SignInViewTest::sloganRotatesOnOneTimer()
{
    // Only an environment and a bare window are made. The header is tested on its own, without the
    // sign-in view.
    TestEnvironment world{false};
    QWidget window;
    BrandedHeader *header = new BrandedHeader(std::chrono::milliseconds(3000), &window);
    QCOMPARE(header->slogan(), QStringLiteral("Type smarter. Do more."));
    // The 3000 ms timer is set up but does not run until the header is shown.
    QVERIFY(!header->rotationTimer().isActive());
    QCOMPARE(header->rotationTimer().interval(), 3000);

    // Shown and hidden again and again: still one timer, running only while shown.
    const int timersBefore = int(header->findChildren<QTimer *>().size());
    for (int i = 0; i < 3; ++i) {
        window.show();
        QVERIFY(header->rotationTimer().isActive());
        window.hide();
        QVERIFY(!header->rotationTimer().isActive());
    }
    window.show();
    QCOMPARE(int(header->findChildren<QTimer *>().size()), timersBefore);

    // Invoking the timer's timeout signal by name advances the slogan without waiting 3000 ms. The
    // const_cast is needed because rotationTimer() returns a const reference.
    auto tick = [header] { QMetaObject::invokeMethod(const_cast<QTimer *>(&header->rotationTimer()), "timeout"); };
    QStringList seen;
    for (int i = 0; i < 4; ++i) {
        tick();
        seen << header->slogan();
    }
    // The header starts at slogan 0. Four ticks give slogans 1, 2, 3 and then 0 again, so the list
    // holds four slogans and wraps around.
    QCOMPARE(seen, (QStringList{BrandedHeader::slogans().at(1), BrandedHeader::slogans().at(2),
                                BrandedHeader::slogans().at(3), BrandedHeader::slogans().at(0)}));
    QVERIFY(BrandedHeader::slogans().at(2).contains(QChar(0x2011)));
}

void SignInViewTest::sloganCrossFades()
{
    TestEnvironment world{false};
    QWidget window;
    auto *header = new BrandedHeader(std::chrono::milliseconds(3000), &window);
    window.resize(600, 400);
    window.show();
    CrossfadeLabel *label = header->sloganLabel();
    // Captured before the tick, as the image of the first slogan at rest.
    const QImage first = label->grab().toImage();
    QMetaObject::invokeMethod(const_cast<QTimer *>(&header->rotationTimer()), "timeout");

    // The text is the next slogan at once; the picture passes through both.
    QCOMPARE(label->text(), BrandedHeader::slogans().at(1));
    QVERIFY(label->isFading());
    QCOMPARE(label->fade()->duration(), BrandedHeader::sloganFadeMs);
    QCOMPARE(label->fadingOutText(), BrandedHeader::slogans().at(0));
    // Pausing and moving to half the fade's duration freezes the middle frame. That frame must
    // differ from the first picture.
    label->fade()->pause();
    label->fade()->setCurrentTime(BrandedHeader::sloganFadeMs / 2);
    const QImage middle = label->grab().toImage();
    QVERIFY(middle != first);

    // At the end only the new slogan is left, at full strength: as a label that never faded.
    label->fade()->resume();
    // The fade is resumed and polled for up to 2000 ms until it has finished.
    QTRY_VERIFY_WITH_TIMEOUT(!label->isFading(), 2000);
    QVERIFY(label->fadingOutText().isEmpty());
    // A fresh label with the same text, token, font, alignment and geometry, which never faded,
    // gives the reference image. Pixel equality proves there is no trace of the old slogan and no
    // reduced strength.
    CrossfadeLabel settled(BrandedHeader::slogans().at(1), label->token(), label->font(), BrandedHeader::sloganFadeMs, &window);
    settled.setAlignment(label->alignment());
    settled.setGeometry(label->geometry());
    settled.show();
    const QImage last = label->grab().toImage();
    QCOMPARE(last, settled.grab().toImage());
    QVERIFY(middle != last);
}

// A stored session that stopped working is explained above the form, as plain text the keyboard
// and a screen reader reach; a sign-in takes the explanation away.
void SignInViewTest::saysWhyItIsShown()
{
    TestEnvironment world;
    AppServices &services = world.services();
    // Unlike SignIn's view, this one also gets the keychain and the session, whose signInNeeded
    // signal the test emits.
    EmailPasswordAuthView view{{services.account().auth(), world.env().endpoints.loginPage, std::chrono::milliseconds(3000),
                                services.account().keychain(), services.account().session()}};
    view.resize(760, 900);
    view.show();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    QCOMPARE(view.shownReason(), QString());
    QVERIFY(!view.reasonLabel()->isVisible());

    // The backend's own words may hold markup: they are shown as they are.
    const QString reason = QStringLiteral("<b>Your session ended</b> on another device.");
    // The test emits the signal itself, as the session would, with the reason text.
    Q_EMIT services.account().session()->signInNeeded(reason);
    QCOMPARE(view.shownReason(), reason);
    QLabel *label = view.reasonLabel();
    QVERIFY(label->isVisible());
    // Plain-text format makes the markup appear as written instead of being rendered.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->accessibleName(), reason);
    // The label also carries a non-empty accessible description, besides its name.
    QVERIFY(!label->accessibleDescription().isEmpty());
    // The field the form opens on carries the reason: a screen reader says it with the field.
    QCOMPARE(view.emailField()->edit()->accessibleDescription(), reason);
    // One step back from the first field (the saved sign-in line is hidden), and on again.
    QCOMPARE(QApplication::focusWidget(), view.emailField()->edit());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), label);
    QTest::keyClick(label, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), view.emailField()->edit());

    // Once a sign-in completes, both the reason and the field's description must be gone.
    signInWithoutShortcuts(world);
    QCOMPARE(view.shownReason(), QString());
    QCOMPARE(view.emailField()->edit()->accessibleDescription(), QString());
}

// QTEST_MAIN creates the application and runs the slots. The .moc include is needed because the
// Q_OBJECT classes are declared in this file.
QTEST_MAIN(SignInViewTest)
#include "tst_signin_view.moc"
