/*
 * Tests how the root view follows the version check: a blocking update notice when the backend
 * answers that an upgrade is required, the grace-period and offline banners, and which update
 * links get opened. Each test builds a Window fixture whose RootView gets three factories: a plain
 * widget, the email sign-in view, and the update notice, whose quit callback only increments a
 * counter. answer() sets the test backend's version-check status and body, then awaits a fresh
 * check, so the assertions run after the gate has taken the answer in. BrowserSpy catches http and
 * https URLs so that no update link reaches a real browser.
 */
#include "StandInCoreRoutes.h"
#include "TestEnvironment.h"

#include "account/AccountServices.h"
#include "app/AppServices.h"
#include "core/Console.h"
#include "core/CoreServices.h"
#include "core/VersionManager.h"
#include "ui/account/CredentialField.h"
#include "ui/account/EmailPasswordAuthView.h"
#include "ui/account/GracePeriodBanner.h"
#include "ui/account/OfflineBanner.h"
#include "ui/account/UpdateRequiredModal.h"
#include "ui/design/CompactButton.h"
#include "ui/shell/RootView.h"

#include <QDesktopServices>
#include <QVBoxLayout>
#include <QTest>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

// Registers for http and https in its constructor and removes both handlers in its destructor, so
// URLs are captured exactly while it lives. Tests declare it before Window so it outlives every
// click.
class BrowserSpy : public QObject
{
    Q_OBJECT
public:
    BrowserSpy()
    {
        for (const char *scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~BrowserSpy() override
    {
        for (const char *scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

// Upgrade-required body with different minimum and latest versions, so tests can tell which one
// the notice shows; only update_url varies.
QJsonObject upgradeAnswer(const QString &updateUrl)
{
    return {{"status", "upgrade_required"},
            {"minimum_version", "2.4.0"},
            {"latest_version", "2.6.1"},
            {"update_url", updateUrl},
            {"message", "This version is no longer supported. Please update to continue."}};
}

// The root view with the application's sign-in view and notice, against the stand-in.
struct Window {
    TestEnvironment world;
    AppServices &services = world.services();
    // Members are initialised in declaration order, so services is bound before gate is read from
    // it, and root, which needs both, comes after them.
    VersionManager *gate = services.core().versionManager();
    // Counts calls to the notice's quit callback, letting tests see whether and when a quit was
    // scheduled.
    int quits = 0;
    RootView root{services.account().authContext(), gate,
                  {[](QWidget *parent) { return new QWidget(parent); },
                   [this](QWidget *parent) {
                       return new EmailPasswordAuthView({services.account().auth(), world.env().endpoints.loginPage,
                                                         world.env().intervals.sloganRotation},
                                                        parent);
                   },
                   [this](QWidget *parent) {
                       // The callback only counts. The environment's quitAfterUpdateOpened
                       // interval is passed along, and the tests expect the quit to come some time
                       // after the update page opens.
                       return new UpdateRequiredModal({gate, [this] { ++quits; }, world.env().intervals.quitAfterUpdateOpened},
                                                      parent);
                   }}};

    Window()
    {
        root.resize(900, 800);
        root.show();
        // Waits until the window is really exposed, so the focus and mouse hit tests below work on
        // a mapped window.
        QVERIFY(QTest::qWaitForWindowExposed(&root));
    }
    void answer(int status, const QJsonObject &body)
    {
        auto &routes = world.backend().module<StandInCoreRoutes>();
        routes.versionStatus = status;
        routes.versionBody = body;
        // Blocks until the check completes, so the notice and the gate state already reflect this
        // answer.
        await(gate->performVersionCheck());
    }
    // Null whenever no update notice is shown, which tests read as "no notice".
    UpdateRequiredModal *notice() const { return qobject_cast<UpdateRequiredModal *>(root.updateNotice()); }
    // Null if the current view is not the sign-in view.
    EmailPasswordAuthView *signIn() const { return qobject_cast<EmailPasswordAuthView *>(root.currentView()); }
};

} // namespace

class VersionNoticesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void noticeFollowsTheVersionCheckAndBlocksInput();
    void updateNowOpensOnlyHttpsAndQuits_data();
    void updateNowOpensOnlyHttpsAndQuits();
    void remindMeLaterOnlyInAGracePeriod();
    void bannersFollowTheVersionCheck();
};

void VersionNoticesTest::noticeFollowsTheVersionCheckAndBlocksInput()
{
    Window w;
    QVERIFY(!w.notice());
    w.answer(426, upgradeAnswer(QStringLiteral("https://downloads.example.com/vantrel.deb")));
    UpdateRequiredModal *notice = w.notice();
    QVERIFY(notice && notice->isVisible());
    QCOMPARE(notice->message(), QStringLiteral("This version is no longer supported. Please update to continue."));
    // The current version shown is the gate's own.
    QCOMPARE(notice->currentVersion(), w.world.core().versionManager()->currentVersion());
    QCOMPARE(notice->requiredVersion(), QStringLiteral("2.4.0")); // the minimum, not the latest
    QVERIFY(notice->updateButton()->isVisible());
    // Outside a grace period, the notice offers only the update.
    QVERIFY(!notice->remindLaterButton()->isVisible());

    // Keys and clicks never reach the sign-in form under the notice.
    QLineEdit *email = w.signIn()->emailField()->edit();
    // Focus is put on the email field on purpose. The second keyClicks then targets whatever
    // widget actually holds focus, so keys cannot reach the field through the focused widget
    // either.
    w.root.activateWindow();
    email->setFocus();
    QTest::keyClicks(email, QStringLiteral("abc"));
    QTest::keyClicks(w.root.focusWidget() ? w.root.focusWidget() : notice, QStringLiteral("xyz"));
    QCOMPARE(email->text(), QString());
    QVERIFY(!email->hasFocus());
    // Maps the field's centre into root coordinates and finds the topmost widget there. It must be
    // the notice or one of its children, which shows that the notice covers the form.
    const QPoint onField = email->mapTo(&w.root, email->rect().center());
    QWidget *hit = w.root.childAt(onField);
    QVERIFY(hit == notice || notice->isAncestorOf(hit));
    // Clicks at that same point, converted into the hit widget's own coordinates.
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&w.root, onField));
    QVERIFY(!email->hasFocus());

    // A check that passes takes the notice away and gives the form back.
    w.answer(200, QJsonObject{{"status", "ok"}});
    QVERIFY(!w.notice());
    QVERIFY(w.signIn()->isEnabled());
    QTest::keyClicks(email, QStringLiteral("abc"));
    QCOMPARE(email->text(), QStringLiteral("abc"));

    // A failed check never blocks: no notice, the gate reports offline.
    w.answer(426, upgradeAnswer(QStringLiteral("https://downloads.example.com/vantrel.deb")));
    QVERIFY(w.notice());
    w.world.backend().overrideRoute("GET", QStringLiteral("/v1/version/check"), {.drop = true});
    await(w.gate->performVersionCheck());
    QVERIFY(!w.notice());
    QVERIFY(w.gate->isOffline());
}

void VersionNoticesTest::updateNowOpensOnlyHttpsAndQuits_data()
{
    QTest::addColumn<QString>("updateUrl");
    QTest::addColumn<bool>("opens");
    // Only https is expected to open. Plain http to a non-loopback host, file, javascript, a
    // string that is not a URL and an empty string are refused.
    QTest::newRow("https") << "https://downloads.example.com/vantrel-2.4.0.deb" << true;
    QTest::newRow("plain http to another host") << "http://downloads.example.com/vantrel.deb" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("not an address") << "::not a url::" << false;
    QTest::newRow("empty") << "" << false;
}

void VersionNoticesTest::updateNowOpensOnlyHttpsAndQuits()
{
    QFETCH(QString, updateUrl);
    QFETCH(bool, opens);
    BrowserSpy browser;
    // Captures console output so the logged line about opening the update link can be checked.
    ConsoleCapture console;
    Window w;
    w.answer(426, upgradeAnswer(updateUrl));
    QVERIFY(w.notice());
    QTest::mouseClick(w.notice()->updateButton(), Qt::LeftButton);
    if (opens) {
        QCOMPARE(browser.opened, QList<QUrl>{QUrl(updateUrl)});
        QVERIFY(console.contains(QStringLiteral("User clicked update button, opening: ") + updateUrl));
        QCOMPARE(w.quits, 0); // not at once: a moment later
        QVERIFY(waitUntil([&] { return w.quits == 1; }));
    } else {
        QVERIFY(browser.opened.isEmpty());
        // Give a wrongly scheduled quit every chance to show itself.
        QVERIFY(!waitUntil([&] { return w.quits > 0; }, 300));
    }
}

void VersionNoticesTest::remindMeLaterOnlyInAGracePeriod()
{
    Window w;
    w.answer(426, upgradeAnswer(QStringLiteral("https://downloads.example.com/v.deb")));
    // Without a grace period, only the update button is offered.
    QVERIFY(!w.notice()->remindLaterButton()->isVisible());
    // The gate never grants a grace period while it requires an update; the button stands ready.
    w.gate->setIsInGracePeriod(true);
    QVERIFY(w.notice()->remindLaterButton()->isVisible());
    QTest::mouseClick(w.notice()->remindLaterButton(), Qt::LeftButton);
    QVERIFY(!w.gate->isUpdateRequired());
    QVERIFY(!w.notice());
}

void VersionNoticesTest::bannersFollowTheVersionCheck()
{
    BrowserSpy browser;
    Window w;
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    // Both banners sit in a separate host with a layout, so their visibility can be checked
    // independently of the root view.
    auto *grace = new GracePeriodBanner(w.gate, &host);
    auto *offline = new OfflineBanner(w.gate, w.world.env().endpoints.downloadPage, &host);
    layout->addWidget(grace);
    layout->addWidget(offline);
    host.show();
    QVERIFY(!grace->isVisible() && !offline->isVisible()); // nothing to say: no room taken

    // The grace period ends three days after the environment's clock, sent in UTC ISO form as the
    // backend would send it.
    const QString graceEnd = w.world.env().now().addDays(3).toUTC().toString(Qt::ISODate);
    // A 200 ok answer that carries grace_period_end puts the gate in a grace period. The banner's
    // Update button opens this update_url.
    w.answer(200, {{"status", "ok"}, {"minimum_version", "1.0.0"}, {"update_url", "https://vantrel.app/download/2.6.1"},
                   {"message", "Version 2.6.1 is out. This version stops working in three days."}, {"grace_period_end", graceEnd}});
    QVERIFY(grace->isVisible() && !offline->isVisible());
    QCOMPARE(grace->message(), QStringLiteral("Version 2.6.1 is out. This version stops working in three days."));
    QTest::mouseClick(grace->updateButton(), Qt::LeftButton);
    QCOMPARE(browser.opened, QList<QUrl>{QUrl(QStringLiteral("https://vantrel.app/download/2.6.1"))});
    QCOMPARE(w.quits, 0); // the banner's "Update" does not quit

    // The check fails: the offline banner alone; its retry checks again, once per press.
    w.world.backend().overrideRoute("GET", QStringLiteral("/v1/version/check"), {.status = 503});
    await(w.gate->performVersionCheck());
    QVERIFY(!grace->isVisible() && offline->isVisible());
    // Earlier requests are cleared so countOf counts only the retries.
    w.world.backend().clearRequests();
    QTest::mouseClick(offline->retryButton(), Qt::LeftButton);
    QTest::mouseClick(offline->retryButton(), Qt::LeftButton);
    // The retries run asynchronously, so the test waits until exactly two checks have been made.
    QVERIFY(waitUntil([&] { return w.world.backend().countOf("GET", QStringLiteral("/v1/version/check")) == 2; }));
    QTest::mouseClick(offline->downloadButton(), Qt::LeftButton);
    // Download opens the environment's download page, not the update_url from the check.
    QCOMPARE(browser.opened.last(), w.world.env().endpoints.downloadPage);

    // Back to a grace period; "Dismiss" hides the banner for good.
    w.world.backend().clearOverrides();
    // With the override gone, the route again answers with the status and body set by the earlier
    // answer() call, which carry the grace period.
    await(w.gate->performVersionCheck());
    QVERIFY(waitUntil([&] { return !offline->isVisible() && grace->isVisible(); }));
    QTest::mouseClick(grace->dismissButton(), Qt::LeftButton);
    QVERIFY(!grace->isVisible());
    // A later check that still reports a grace period keeps the dismissed banner hidden.
    await(w.gate->performVersionCheck());
    QVERIFY(w.gate->isInGracePeriod());
    QVERIFY(!grace->isVisible());
}

QTEST_MAIN(VersionNoticesTest)
#include "tst_version_notices.moc"
