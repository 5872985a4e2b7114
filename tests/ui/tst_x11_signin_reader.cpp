// What a screen reader hears when the sign-in view's sign-in, sign-up or password reset fails, or
// its submit is refused: the events on the desktop's accessibility bus that Orca speaks by itself
// (a notification that shows, a control that takes the focus), heard by a listener of our own.
// The reason must be heard once, at the moment of the failure, and one key must try again.

#include "AccessibilityBusListener.h"
#include "AccountTesting.h"
#include "StandInAccounts.h"
#include "TestEnvironment.h"

#include "account/FirebaseAuthManager.h"
#include "app/AppServices.h"
#include "platform/QtAccessibilitySwitch.h"
#include "ui/account/CapsuleButton.h"
#include "ui/account/CredentialField.h"
#include "ui/account/EmailPasswordAuthView.h"
#include "ui/design/PrimaryButton.h"

#include <QAccessible>
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTest>

#include <chrono>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

// A password reset started elsewhere than the view (nothing in the view starts one): its failure
// is the manager's, which the view shows.
QCoro::Task<void> resetIgnoringFailure(FirebaseAuthManager *auth, QString email)
{
    try {
        co_await auth->sendPasswordReset(email);
    } catch (...) {
    }
}

// The sign-in view of a fresh world, shown on the test's X server, with a window of its own whose
// name changes mark how far the bus has delivered.
struct Reader {
    TestEnvironment world;
    FirebaseAuthManager *auth = world.services().account().auth();
    EmailPasswordAuthView view{{auth, world.env().endpoints.loginPage, std::chrono::milliseconds(3000)}};
    QLineEdit marker;

    Reader()
    {
        world.backend().module<StandInAccounts>().createAccount(kTestEmail, kTestPassword);
        view.resize(760, 900);
        marker.setWindowTitle(QStringLiteral("Marker"));
        marker.setAttribute(Qt::WA_ShowWithoutActivating);
        marker.show();
        view.show();
        view.activateWindow();
    }
    QString focusedName() const
    {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
        return iface ? iface->text(QAccessible::Name) : QString();
    }
};

// Every event sent up to now has reached the listener and its source has answered: the bus keeps
// one sender's signals in order, so once the marker's change is heard, every event before it is.
bool heardUpToHere(AccessibilityBusListener &listener, QLineEdit &marker)
{
    const QString mark = QStringLiteral("end of step %1").arg(QRandomGenerator::global()->generate());
    marker.setAccessibleName(mark);
    const bool heard = listener.waitFor([&](const AccessibilityBusEvent &event) { return event.name == mark; }).has_value();
    listener.settle();
    return heard;
}

// The events Orca speaks by itself that say `reason`, in the name or the description of their
// source.
QList<AccessibilityBusEvent> heardSaying(const AccessibilityBusListener &listener, const QString &reason)
{
    QList<AccessibilityBusEvent> heard;
    for (const AccessibilityBusEvent &event : listener.spoken())
        if (event.name.contains(reason) || event.description.contains(reason))
            heard.append(event);
    return heard;
}

// A change of the focused control's description that holds `reason`: a screen reader that reads
// such changes (Orca does when its content comes as text) would say the reason a second time.
// Counted from the event at `from` on; the events before it tell which control has the focus.
QList<AccessibilityBusEvent> focusedDescriptionSaying(const AccessibilityBusListener &listener, const QString &reason,
                                                     qsizetype from)
{
    QList<AccessibilityBusEvent> changes;
    QString focused;
    for (qsizetype i = 0; i < listener.events().size(); ++i) {
        const AccessibilityBusEvent &event = listener.events().at(i);
        if (event.kind == QLatin1String("object:state-changed:focused"))
            focused = event.detail1 == 1 ? event.path : (event.path == focused ? QString() : focused);
        else if (i >= from && event.kind == QLatin1String("object:property-change:accessible-description")
                 && event.path == focused && event.description.contains(reason))
            changes.append(event);
    }
    return changes;
}

} // namespace

class SignInReaderTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init() { m_listener.clear(); }
    void failureIsHeardOnceAndOneKeyRetries_data();
    void failureIsHeardOnceAndOneKeyRetries();
    void windowShownAgainSaysNoOldFailure();

private:
    AccessibilityBusListener m_listener;
};

void SignInReaderTest::initTestCase()
{
    const QString failure = m_listener.join();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void SignInReaderTest::failureIsHeardOnceAndOneKeyRetries_data()
{
    QTest::addColumn<bool>("signUp");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password"); // also the confirmation on sign-up
    QTest::addColumn<QString>("name");     // sign-up only
    QTest::addColumn<QString>("refusedRoute"); // answered with `status` and `body`; none: as the backend does
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("action"); // "submit": Space on the submit; "reset": a password reset; "submit twice": again while the first runs
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("focusAfter"); // the control holding the focus once the reason is heard
    QTest::addColumn<bool>("retries");       // Space on it tries again

    const QString wrong = QStringLiteral("not-the-password");
    const QString good = QStringLiteral("Brand1New");
    const QByteArray none;
    const QString name = QStringLiteral("Nora");
    QTest::newRow("sign-in: wrong password") << false << kTestEmail << wrong << "" << "" << 0 << none << "submit"
                                             << "Invalid email or password. Please try again." << "Sign In" << true;
    QTest::newRow("sign-up: e-mail taken") << true << kTestEmail << good << name << "" << 0 << none << "submit"
                                           << "An account with this email already exists" << "Create Account" << true;
    QTest::newRow("sign-in: server error") << false << kTestEmail << kTestPassword << "" << "signin" << 503 << none
                                           << "submit" << "Server error. Please try again later." << "Sign In" << true;
    const QByteArray refusedReset = QJsonDocument(QJsonObject{{"success", false}, {"message", "Too many requests"}}).toJson();
    QTest::newRow("password reset refused") << false << kTestEmail << "" << "" << "password-reset" << 200 << refusedReset
                                            << "reset" << "Too many requests" << "Email" << false;
    QTest::newRow("sign-in refused: no password") << false << kTestEmail << "" << "" << "" << 0 << none << "submit"
                                                  << "Enter your password." << "Password" << false;
    QTest::newRow("sign-up refused: no name") << true << kTestEmail << good << "" << "" << 0 << none << "submit"
                                              << "Enter your name." << "Name" << false;
    QTest::newRow("sign-in refused: pressed again while it runs") << false << kTestEmail << wrong << "" << "" << 0 << none
                                                                  << "submit twice" << "Signing in, please wait."
                                                                  << "Sign In" << false;
}

void SignInReaderTest::failureIsHeardOnceAndOneKeyRetries()
{
    QFETCH(bool, signUp);
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, name);
    QFETCH(QString, refusedRoute);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, action);
    QFETCH(QString, reason);
    QFETCH(QString, focusAfter);
    QFETCH(bool, retries);

    Reader r;
    QVERIFY(QTest::qWaitForWindowActive(&r.view));
    if (signUp)
        r.view.modeSwitchButton()->click();
    r.view.emailField()->edit()->setText(email);
    r.view.passwordField()->edit()->setText(password);
    if (signUp) {
        r.view.confirmField()->edit()->setText(password);
        r.view.nameField()->edit()->setText(name);
    }
    if (!refusedRoute.isEmpty())
        r.world.backend().overrideRoute("POST", QStringLiteral("/v2/auth/") + refusedRoute, RouteOverride{status, body});
    if (action == QLatin1String("submit twice"))
        r.world.backend().overrideRoute("POST", QStringLiteral("/v2/auth/signin"), {.delayMs = 1500, .times = 1});
    QWidget *start = action == QLatin1String("reset") ? static_cast<QWidget *>(r.view.emailField()->edit())
                                                      : r.view.submitButton();
    // The focus comes to where the step starts while the listener listens, so that it knows which
    // control holds it; what is said there before the step is not counted.
    r.view.passwordField()->edit()->setFocus(Qt::TabFocusReason);
    QVERIFY(heardUpToHere(m_listener, r.marker));
    m_listener.clear();
    start->setFocus(Qt::TabFocusReason);
    if (action == QLatin1String("submit twice")) {
        QTest::keyClick(start, Qt::Key_Space);
        // Keys reach the button on a later turn of the event loop, as typed keys do.
        QVERIFY(waitUntil([&] { return r.auth->isLoading(); }));
    }
    QVERIFY(heardUpToHere(m_listener, r.marker));
    // What is heard from here on is the step's.
    const qsizetype stepStart = m_listener.events().size();
    const qsizetype heardBefore = heardSaying(m_listener, reason).size();

    QCoro::Task<void> reset;
    if (action == QLatin1String("reset"))
        reset = resetIgnoringFailure(r.auth, email);
    else
        QTest::keyClick(r.view.submitButton(), Qt::Key_Space);
    // Heard within a few seconds of the press.
    const bool heardSoon = waitUntil([&] { return heardSaying(m_listener, reason).size() > heardBefore; }, 4000);
    if (!heardSoon)
        qInfo().noquote() << "Heard:\n" + m_listener.describe();
    QVERIFY2(heardSoon, qPrintable(QStringLiteral("\"%1\" was not heard").arg(reason)));
    if (action != QLatin1String("submit twice"))
        QVERIFY(waitUntil([&] { return !r.auth->isLoading(); }));
    QVERIFY(heardUpToHere(m_listener, r.marker));
    // Once: not a second time by a notification, a focus or a description change of the control
    // that has the focus.
    const qsizetype heard = heardSaying(m_listener, reason).size() - heardBefore;
    const qsizetype describedAgain = focusedDescriptionSaying(m_listener, reason, stepStart).size();
    if (heard != 1 || describedAgain != 0)
        qInfo().noquote() << "Heard:\n" + m_listener.describe();
    QVERIFY2(heard == 1, qPrintable(QStringLiteral("\"%1\" heard %2 times").arg(reason).arg(heard)));
    QVERIFY2(describedAgain == 0, "the focused control's description changed to the reason as it was said");
    QCOMPARE(r.focusedName(), focusAfter);
    if (!r.view.shownError().isEmpty())
        QCOMPARE(r.view.shownError(), reason);
    if (action == QLatin1String("submit twice"))
        QVERIFY(waitUntil([&] { return !r.auth->isLoading(); }));
    if (!retries)
        return;

    // Back on the submit later, its reading holds the reason, once.
    QWidget *submit = QApplication::focusWidget();
    QTest::keyClick(submit, Qt::Key_Tab);
    QVERIFY(waitUntil([&] { return QApplication::focusWidget() != submit; }));
    QVERIFY(heardUpToHere(m_listener, r.marker));
    m_listener.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QVERIFY(waitUntil([&] { return QApplication::focusWidget() == submit; }));
    QVERIFY(heardUpToHere(m_listener, r.marker));
    const QList<AccessibilityBusEvent> again = heardSaying(m_listener, reason);
    if (again.size() != 1)
        qInfo().noquote() << "Heard:\n" + m_listener.describe();
    QCOMPARE(again.size(), 1);
    QCOMPARE(again.first().kind, QStringLiteral("object:state-changed:focused"));

    // One key tries again.
    const QString route = signUp ? QStringLiteral("/v2/auth/signup") : QStringLiteral("/v2/auth/signin");
    const int sent = r.world.backend().countOf("POST", route);
    QTest::keyClick(submit, Qt::Key_Space);
    QVERIFY(waitUntil([&] { return r.world.backend().countOf("POST", route) == sent + 1 && !r.auth->isLoading(); }));
    QCOMPARE(r.view.isSignUp(), signUp);
}

// The window closed after a failure and opened again (from the tray) is a new visit: the failure
// is written under the form and read with the submit, but not said again as if it just happened.
void SignInReaderTest::windowShownAgainSaysNoOldFailure()
{
    Reader r;
    QVERIFY(QTest::qWaitForWindowActive(&r.view));
    r.view.emailField()->edit()->setText(kTestEmail);
    r.view.passwordField()->edit()->setText(QStringLiteral("not-the-password"));
    r.view.submitButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(r.view.submitButton(), Qt::Key_Space);
    QVERIFY(waitUntil([&] { return !r.view.shownError().isEmpty() && !r.auth->isLoading(); }));
    const QString reason = r.view.shownError();
    QVERIFY(waitUntil([&] { return !heardSaying(m_listener, reason).isEmpty(); }));

    r.view.hide();
    QVERIFY(heardUpToHere(m_listener, r.marker));
    m_listener.clear();
    r.view.show();
    r.view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&r.view));
    QVERIFY(heardUpToHere(m_listener, r.marker));
    for (const AccessibilityBusEvent &event : heardSaying(m_listener, reason))
        QVERIFY2(event.role != QLatin1String("notification"), qPrintable(m_listener.describe()));
    QCOMPARE(r.view.shownError(), reason);
}

int main(int argc, char **argv)
{
    // As the application does: Qt's bridge serves the accessibility bus from its start, with no
    // reader to turn the desktop's switches on.
    platform::QtAccessibilitySwitch::setBeforeApplication();
    QApplication app(argc, argv);
    SignInReaderTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11_signin_reader.moc"
