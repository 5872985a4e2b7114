#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>

class QNetworkAccessManager;
class QSettings;

namespace vantrel {

class WriteLanes;
class HttpTransport;

namespace platform {
class SecretStore;
class PathMonitor;
class SystemEvents;
class HotKeyCenter;
class KeyTap;
class KeyPoster;
class Pasteboard;
class Accessibility;
class WindowFocus;
class FocusReturn;
class FloatingPanels;
class ScreenReaderPresence;
class AccessibleSelection;
}

// The duration every interval and time-out of the layers is given in: a name of our own, so no
// namespace of the standard library is opened for the includers.
using milliseconds = std::chrono::milliseconds;

// Every interval a service waits for. Production uses the real figures; tests shrink them.
struct Intervals {
    milliseconds versionCheck = std::chrono::seconds{1800};
    milliseconds requestTimeout = std::chrono::seconds{60};
    milliseconds internetProbeTimeout = std::chrono::seconds{5};
    milliseconds backendProbeTimeout = std::chrono::seconds{10};
    milliseconds firstPathUpdateWait = std::chrono::seconds{1};
    milliseconds networkClientRetryDelay = std::chrono::seconds{2};
    // The longest one coroutine waits for another object's signal (a running restoration, a
    // selection capture's turn, an answer relayed from a callback) before it gives up.
    milliseconds signalWait = std::chrono::seconds{120};

    // Accounts
    milliseconds sessionValidationTimeout = std::chrono::seconds{15};
    milliseconds sessionCheck = std::chrono::seconds{30};
    milliseconds sessionRestoreAfterStart = std::chrono::seconds{1};
    milliseconds sessionRetryFirst = std::chrono::seconds{2};
    milliseconds sessionRetrySecond = std::chrono::seconds{4};

    // Shortcuts
    milliseconds shortcutSync = std::chrono::seconds{300};
    milliseconds shortcutTokenRetry = std::chrono::seconds{1};

    // Execution
    milliseconds conversationCleanup = std::chrono::seconds{300};
    milliseconds loadingShowDelay = milliseconds{150};
    milliseconds loadingMinimumDisplay = milliseconds{200};

    // Desktop
    milliseconds hotKeyRegistration = std::chrono::seconds{30};
    milliseconds hotKeyRegistrationAfterAuthChange = milliseconds{500};
    milliseconds accessibilityPoll = std::chrono::seconds{1};
    // The copy lands within this after the keystroke (a busy application takes its time),
    // and a copy later than this one is undone for a while after.
    milliseconds selectionCopyDeadline = milliseconds{750};
    milliseconds selectionLateCopyWatch = std::chrono::seconds{3};
    // Reading the user's clipboard before the copy: an owner slower than this is taken as hung.
    milliseconds selectionSnapshotDeadline = milliseconds{250};
    milliseconds keySequenceWindow = milliseconds{2500};
    milliseconds keyTapRetry = std::chrono::seconds{2};

    // Shell
    milliseconds startupAuthCheckDelay = milliseconds{1500};
    milliseconds wakeRecoveryDelay = std::chrono::seconds{5};
    milliseconds manualWindowOpening = milliseconds{100};
    milliseconds processingAnimationFrame = milliseconds{300};
    milliseconds windowBoundsCheckDelay = milliseconds{100};
    milliseconds launchAfterShowingAtLatest = std::chrono::seconds{1};
    // Windows
    milliseconds historyDetailReveal = milliseconds{300};
    milliseconds copyConfirmation = std::chrono::seconds{2};
    // A failure that came while the main window was hidden is said once the window is active, or
    // after this when it does not become active.
    milliseconds untoldPatience = std::chrono::seconds{1};
    milliseconds sloganRotation = std::chrono::seconds{3};
    // "Update Now" opens the download, then the application quits after this.
    milliseconds quitAfterUpdateOpened = std::chrono::seconds{1};
};

// Addresses that are settings rather than code.
struct Endpoints {
    QUrl backendBaseUrl;            // scheme + host + "/vantrel-api"
    QUrl downloadPage;
    QUrl loginPage;                 // the web site's login page ("Forgot your password?")
    QUrl dashboardPage;             // the web site's dashboard (account settings)
    QUrl webAppDashboard;           // the web application's dashboard (credits and plans)
    QList<QUrl> internetProbes;     // the public probes, the backend root is appended by the monitor
    QUrl inputHelpPage;
    QUrl tokenKeySet;               // the issuer's public key set
    QUrl generativeVendorBase;      // direct generation client

    // The backend root ("scheme://host[:port]") without the API path or a trailing slash.
    QUrl backendRoot() const;
};

struct PlatformLayers {
    platform::SecretStore *secretStore = nullptr;
    platform::PathMonitor *pathMonitor = nullptr;
    platform::SystemEvents *systemEvents = nullptr;
    platform::HotKeyCenter *hotKeys = nullptr;
    platform::KeyTap *keyTap = nullptr;
    platform::KeyPoster *keyPoster = nullptr;
    platform::Pasteboard *pasteboard = nullptr;
    platform::Pasteboard *primarySelection = nullptr;
    platform::WindowFocus *windowFocus = nullptr;
    platform::Accessibility *accessibility = nullptr;
    platform::FocusReturn *focusReturn = nullptr;
    platform::FloatingPanels *floatingPanels = nullptr;
    platform::ScreenReaderPresence *screenReader = nullptr;
    platform::AccessibleSelection *accessibleSelection = nullptr;

    // A service reaching for a layer nobody installed is a wiring fault of the composition
    // root (or of a test), never a reason to pick a desktop implementation by itself.
    template<typename T>
    static T *required(T *layer, const char *name)
    {
        if (!layer)
            qFatal("No %s is installed in the environment", name);
        return layer;
    }
};

// What services need from outside: addresses, network access, settings, clock, timings and
// the desktop layers. Values only: the composition root (and each test's fixture) makes one and
// hands what a service needs to its constructor; no service looks here by itself.
class Environment : public QObject
{
    Q_OBJECT
public:
    Environment(QObject *parent = nullptr);
    ~Environment() override;

    Endpoints endpoints;
    Intervals intervals;
    PlatformLayers platform;
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };
    QString applicationVersion = QStringLiteral(VANTREL_VERSION);
    bool debugLogging = false;

    QDateTime now() const { return clock(); }
    // The clock as a value to hand to a service: it reads this environment's clock as it is then.
    std::function<QDateTime()> clockSource() const;
    QNetworkAccessManager *network();
    // The managers that carry writes, one request each at a time (see HttpTransport).
    WriteLanes *writeLanes();
    // The transport the backend clients send on, with this environment's request time-out.
    HttpTransport transport();
    QSettings *settings();
    void setSettingsFile(const QString &path);

    // Platform layers become children so they die with the environment.
    template<typename T>
    T *adopt(T *layer)
    {
        if (layer)
            layer->setParent(this);
        return layer;
    }

    static Endpoints productionEndpoints();

private:
    QNetworkAccessManager *m_network = nullptr;
    WriteLanes *m_writeLanes = nullptr;   // a child of m_network
    QSettings *m_settings = nullptr;
    QString m_settingsFile;
};

} // namespace vantrel
