#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

class QNetworkAccessManager;
class QSettings;

namespace vantrel {

class WriteLanes;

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
}

using std::chrono::milliseconds;
using namespace std::chrono_literals;

// Every interval a service waits for. Production uses the real figures; tests shrink them.
struct Intervals {
    milliseconds versionCheck = 1800s;
    milliseconds requestTimeout = 60s;
    milliseconds internetProbeTimeout = 5s;
    milliseconds backendProbeTimeout = 10s;
    milliseconds firstPathUpdateWait = 1s;
    milliseconds networkClientRetryDelay = 2s;
    // The longest one coroutine waits for another object's signal (a running restoration, a
    // selection capture's turn, an answer relayed from a callback) before it gives up.
    milliseconds signalWait = 120s;

    // Accounts
    milliseconds sessionValidationTimeout = 15s;
    milliseconds sessionCheck = 30s;
    milliseconds sessionRestoreAfterStart = 1s;
    milliseconds sessionRetryFirst = 2s;
    milliseconds sessionRetrySecond = 4s;

    // Shortcuts
    milliseconds shortcutSync = 300s;
    milliseconds shortcutTokenRetry = 1s;

    // Execution
    milliseconds conversationCleanup = 300s;
    milliseconds loadingShowDelay = 150ms;
    milliseconds loadingMinimumDisplay = 200ms;

    // Desktop
    milliseconds hotKeyRegistration = 30s;
    milliseconds hotKeyRegistrationAfterAuthChange = 500ms;
    milliseconds accessibilityPoll = 1s;
    // The copy lands within this after the keystroke (a busy application takes its time),
    // and a copy later than this one is undone for a while after.
    milliseconds selectionCopyDeadline = 750ms;
    milliseconds selectionLateCopyWatch = 3s;
    // Reading the user's clipboard before the copy: an owner slower than this is taken as hung.
    milliseconds selectionSnapshotDeadline = 250ms;
    milliseconds keySequenceWindow = 2500ms;
    milliseconds keyTapRetry = 2s;

    // Shell
    milliseconds startupAuthCheckDelay = 1500ms;
    milliseconds wakeRecoveryDelay = 5s;
    milliseconds manualWindowOpening = 100ms;
    milliseconds processingAnimationFrame = 300ms;
    milliseconds windowBoundsCheckDelay = 100ms;
    milliseconds launchAfterShowingAtLatest = 1s;
    // Windows
    milliseconds historyDetailReveal = 300ms;
    milliseconds copyConfirmation = 2s;
    milliseconds sloganRotation = 3s;
    // "Update Now" opens the download, then the application quits after this.
    milliseconds quitAfterUpdateOpened = 1s;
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
// the desktop layers. One is installed at start-up; each test installs its own, and services
// reached through shared() live and die with the environment that made them.
class Environment : public QObject
{
    Q_OBJECT
public:
    Environment(QObject *parent = nullptr);
    ~Environment() override;

    static Environment &current();
    static bool hasCurrent();
    // Takes ownership; the previous environment and every service it made are destroyed first.
    static void install(std::unique_ptr<Environment> environment);
    static void uninstall();

    Endpoints endpoints;
    Intervals intervals;
    PlatformLayers platform;
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };
    QString applicationVersion = QStringLiteral(VANTREL_VERSION);
    bool debugLogging = false;

    QDateTime now() const { return clock(); }
    QNetworkAccessManager *network();
    // The managers that carry writes, one request each at a time (see HttpTransport).
    WriteLanes *writeLanes();
    QSettings *settings();
    void setSettingsFile(const QString &path);

    // Builds the service of the given type, one that takes its collaborators in its
    // constructor, with whatever it needs. A test environment sets it, so the first such
    // service a test reaches comes with its collaborators, wired as the composition root wires them.
    std::function<void(std::type_index)> composeRoot;

    // The process-wide instance of a service type. A service that takes its collaborators in
    // its constructor exists only once the composition root made it; any other is made on
    // first use.
    template<typename T>
    T *instance()
    {
        if (T *found = existing<T>())
            return found;
        if constexpr (std::is_default_constructible_v<T>) {
            auto created = std::make_shared<T>();
            T *raw = created.get();
            m_instances.emplace(std::type_index(typeid(T)), created);
            m_creationOrder.push_back(created);
            return raw;
        } else {
            if (composeRoot && !m_composing) {
                m_composing = true;
                composeRoot(std::type_index(typeid(T)));
                m_composing = false;
                if (T *found = existing<T>())
                    return found;
            }
            qFatal("%s is made by the composition root, which has not made it", typeid(T).name());
            return nullptr;
        }
    }
    // Makes the process-wide instance from the given collaborators; shared() returns it from
    // then on. The composition root makes each service once, before anything reaches for it.
    template<typename T, typename... Args>
    T *make(Args &&...args)
    {
        if (hasInstance<T>())
            qFatal("%s is made twice", typeid(T).name());
        auto created = std::make_shared<T>(std::forward<Args>(args)...);
        T *raw = created.get();
        m_instances.emplace(std::type_index(typeid(T)), created);
        m_creationOrder.push_back(created);
        return raw;
    }
    template<typename T>
    T *existing() const
    {
        auto it = m_instances.find(std::type_index(typeid(T)));
        return it == m_instances.end() ? nullptr : static_cast<T *>(it->second.get());
    }
    template<typename T>
    bool hasInstance() const
    {
        return m_instances.count(std::type_index(typeid(T))) != 0;
    }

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
    void destroyInstances();

    QNetworkAccessManager *m_network = nullptr;
    WriteLanes *m_writeLanes = nullptr;   // a child of m_network
    QSettings *m_settings = nullptr;
    QString m_settingsFile;
    bool m_composing = false;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_instances;
    std::vector<std::shared_ptr<void>> m_creationOrder;
};

} // namespace vantrel
