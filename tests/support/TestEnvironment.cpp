#include "TestEnvironment.h"

#include "AccountTesting.h"
#include "account/AccountServices.h"
#include "app/AppServices.h"
#include "app/DesktopServices.h"
#include "core/CoreServices.h"
#include "execution/ExecutionServices.h"
#include "shortcuts/ContentServices.h"
#include "platform/DesktopLayers.h"
#include "platform/fake/FakeAccessibility.h"
#include "platform/fake/FakeScreenReaderPresence.h"
#include "platform/fake/FakeAccessibleSelection.h"
#include "platform/fake/FakeFloatingPanels.h"
#include "platform/fake/FakeFocusReturn.h"
#include "platform/fake/FakeHotKeyCenter.h"
#include "platform/fake/FakeKeyPoster.h"
#include "platform/fake/FakeKeyTap.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakePathMonitor.h"
#include "platform/fake/FakeSystemEvents.h"
#include "platform/fake/FakeWindowFocus.h"
#include "platform/fake/MemorySecretStore.h"

#include <QCoreApplication>

using namespace std::chrono_literals;

namespace vantrel::testing {

// Starts from the default Intervals and overrides every value listed here. Timers a test never
// drives are pushed out to an hour so they do not fire mid-test, and the rest shrink to
// milliseconds.
Intervals TestEnvironment::shortIntervals()
{
    Intervals i;
    i.versionCheck = 3600s; // timers that a test does not drive stay out of the way
    // A loaded machine must not turn a slow answer into a failure; the time-out tests set their own.
    i.requestTimeout = 15s;
    i.internetProbeTimeout = 1s;
    i.backendProbeTimeout = 1s;
    i.firstPathUpdateWait = 200ms;
    i.networkClientRetryDelay = 20ms;
    i.signalWait = 10s;
    i.sessionValidationTimeout = 10s;
    i.sessionCheck = 3600s;
    i.sessionRestoreAfterStart = 3600s;
    i.sessionRetryFirst = 20ms;
    i.sessionRetrySecond = 40ms;
    i.shortcutSync = 3600s;
    i.shortcutTokenRetry = 50ms;
    i.conversationCleanup = 3600s;
    i.loadingShowDelay = 150ms;
    i.loadingMinimumDisplay = 200ms;
    i.hotKeyRegistration = 3600s;
    i.hotKeyRegistrationAfterAuthChange = 20ms;
    i.accessibilityPoll = 50ms;
    i.selectionCopyDeadline = 100ms;
    i.selectionLateCopyWatch = 300ms;
    i.selectionSnapshotDeadline = 50ms;
    i.keySequenceWindow = 2500ms;
    i.keyTapRetry = 50ms;
    i.startupAuthCheckDelay = 20ms;
    i.wakeRecoveryDelay = 10ms;
    i.manualWindowOpening = 100ms;
    i.processingAnimationFrame = 10ms;
    i.windowBoundsCheckDelay = 10ms;
    i.launchAfterShowingAtLatest = 1s;
    i.historyDetailReveal = 10ms;
    i.copyConfirmation = 100ms;
    i.quitAfterUpdateOpened = 50ms;
    return i;
}

TestEnvironment::TestEnvironment(bool startBackend, Desktop desktop)
{
    if (startBackend) {
        m_backend = std::make_unique<StandInBackend>();
        // Without a listening backend no test can run, so construction aborts instead of leaving a
        // half-made world.
        if (!m_backend->start())
            qFatal("The stand-in backend could not listen on 127.0.0.1");
    }
    auto env = std::make_unique<Environment>();
    m_env = env.get();
    // The short intervals are set before any service exists, because services copy their timings
    // when they are made.
    m_env->intervals = shortIntervals();
    // Settings go into the temporary directory, so each test starts with an empty file and leaves
    // nothing behind.
    m_env->setSettingsFile(m_dir.filePath(QStringLiteral("settings.ini")));
    if (m_backend) {
        m_backend->setClock(m_env->clockSource());
        m_env->endpoints.backendBaseUrl = m_backend->baseUrl();
        // Only loopback: the public probes point at the stand-in too.
        m_env->endpoints.internetProbes = {m_backend->rootUrl()};
        m_env->endpoints.downloadPage = QUrl(m_backend->rootUrl().toString() + QStringLiteral("/download"));
        m_env->endpoints.loginPage = QUrl(m_backend->rootUrl().toString() + QStringLiteral("/login/"));
        m_env->endpoints.dashboardPage = QUrl(m_backend->rootUrl().toString() + QStringLiteral("/dashboard"));
        m_env->endpoints.webAppDashboard = QUrl(m_backend->rootUrl().toString() + QStringLiteral("/app/dashboard/"));
    } else {
        m_env->endpoints.backendBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:9/vantrel-api"));
        m_env->endpoints.internetProbes = {};
    }
    m_env->endpoints.inputHelpPage = QUrl(QStringLiteral("http://127.0.0.1:9/help"));
    m_env->endpoints.tokenKeySet = QUrl(m_env->endpoints.backendBaseUrl.toString() + QStringLiteral("/v2/auth/keys"));
    m_env->endpoints.generativeVendorBase = QUrl(QStringLiteral("http://127.0.0.1:9/vendor"));
    // The Environment adopts each fake, which ties its lifetime to the Environment, and the member
    // pointer stays valid only as long as the Environment does.
    m_pathMonitor = m_env->adopt(new platform::FakePathMonitor(true));
    m_env->platform.pathMonitor = m_pathMonitor;
    m_secretStore = m_env->adopt(new platform::MemorySecretStore());
    m_env->platform.secretStore = m_secretStore;
    m_systemEvents = m_env->adopt(new platform::FakeSystemEvents());
    m_env->platform.systemEvents = m_systemEvents;
    // In X11 mode the input slots are filled by DesktopLayers, so the fake-input accessors stay
    // null.
    if (desktop == Desktop::X11) {
        platform::DesktopLayers::installInput(*m_env);
        // Real applications hand the clipboard over at their own pace, slower still on a loaded
        // machine: the desktop's deadlines, not the fakes' short ones.
        const Intervals desktopPace;
        // A default-constructed Intervals carries the normal deadlines, and only the three
        // selection timings are restored from it.
        m_env->intervals.selectionCopyDeadline = desktopPace.selectionCopyDeadline;
        m_env->intervals.selectionSnapshotDeadline = desktopPace.selectionSnapshotDeadline;
        m_env->intervals.selectionLateCopyWatch = desktopPace.selectionLateCopyWatch;
    } else {
        m_hotKeys = m_env->adopt(new platform::FakeHotKeyCenter());
        m_env->platform.hotKeys = m_hotKeys;
        m_keyTap = m_env->adopt(new platform::FakeKeyTap());
        m_env->platform.keyTap = m_keyTap;
        m_keyPoster = m_env->adopt(new platform::FakeKeyPoster());
        m_env->platform.keyPoster = m_keyPoster;
        m_pasteboard = m_env->adopt(new platform::FakePasteboard());
        m_env->platform.pasteboard = m_pasteboard;
        // A second, separate FakePasteboard, so the clipboard and the primary selection can hold
        // different text.
        m_primarySelection = m_env->adopt(new platform::FakePasteboard());
        m_env->platform.primarySelection = m_primarySelection;
        m_windowFocus = m_env->adopt(new platform::FakeWindowFocus());
        m_env->platform.windowFocus = m_windowFocus;
        m_accessibility = m_env->adopt(new platform::FakeAccessibility());
        m_env->platform.accessibility = m_accessibility;
        m_focusReturn = m_env->adopt(new platform::FakeFocusReturn());
        m_env->platform.focusReturn = m_focusReturn;
        m_floatingPanels = m_env->adopt(new platform::FakeFloatingPanels());
        m_env->platform.floatingPanels = m_floatingPanels;
        m_screenReader = m_env->adopt(new platform::FakeScreenReaderPresence());
        m_env->platform.screenReader = m_screenReader;
        m_accessibleSelection = m_env->adopt(new platform::FakeAccessibleSelection());
        m_env->platform.accessibleSelection = m_accessibleSelection;
    }
    // Ownership moves only after every slot is filled, and m_env keeps pointing at the same
    // object.
    m_ownedEnv = std::move(env);
}

TestEnvironment::~TestEnvironment()
{
    // The services go first, while the Environment and the backend they use are still alive.
    m_services.reset();
    // The backend outlives the environment by a few events: it goes back to the wall clock.
    if (m_backend)
        m_backend->setClock({});
    // Destroying the Environment destroys the adopted fakes with it.
    m_ownedEnv.reset();
    // Let replies and deferred deletions of the finished test settle before the next one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // The backend is destroyed last, so replies still in flight while events are processed above
    // can still reach it.
    m_backend.reset();
}

AppServices &TestEnvironment::services()
{
    // Made lazily and never started here, so a test decides when start-up runs.
    if (!m_services)
        m_services = std::make_unique<AppServices>(*m_env);
    return *m_services;
}

FirebaseUser TestEnvironment::signInAs(const QString &email)
{
    return signInTestUser(*this, email);
}

} // namespace vantrel::testing
