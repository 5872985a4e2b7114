/*
 * Holds the outside values the services are built from and creates the Qt objects behind them
 * lazily. network(), writeLanes() and settings() each make their object on the first call and
 * return the same one afterwards. The network manager and the settings are children of the
 * environment, and the lanes belong to the network manager. transport() makes a new value on each
 * call, over those shared objects.
 */
#include "core/Environment.h"

#include "core/HttpTransport.h"
#include "core/PrivateFiles.h"
#include "core/WriteLanes.h"

#include <QNetworkAccessManager>
#include <QSettings>

namespace vantrel {

QUrl Endpoints::backendRoot() const
{
    // Only scheme, host and port are copied, so the path, query and user info are dropped; a port
    // of -1 from the base leaves the root without one.
    QUrl root;
    root.setScheme(backendBaseUrl.scheme());
    root.setHost(backendBaseUrl.host());
    root.setPort(backendBaseUrl.port());
    return root;
}

Environment::Environment(QObject *parent)
    : QObject(parent)
    , endpoints(productionEndpoints())
{
}

Environment::~Environment() = default;

std::function<QDateTime()> Environment::clockSource() const
{
    // A test may set another clock after the services were made: they read the one in force.
    return [this] { return clock(); };
}

QNetworkAccessManager *Environment::network()
{
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        // Our own code decides about redirects: a bearer token must not follow one elsewhere.
        m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    return m_network;
}

WriteLanes *Environment::writeLanes()
{
    if (!m_writeLanes)
        m_writeLanes = new WriteLanes(network());
    return m_writeLanes;
}

HttpTransport Environment::transport()
{
    // Each call makes a new value over the same manager and lanes, with the request time-out as it
    // stands at that moment.
    return HttpTransport(network(), writeLanes(), intervals.requestTimeout);
}

QSettings *Environment::settings()
{
    if (!m_settings) {
        // With no file set, the platform's default store for that organisation and application is
        // used; with one set, that INI file is used.
        m_settings = m_settingsFile.isEmpty()
            ? new QSettings(QStringLiteral("Vantrel"), QStringLiteral("Vantrel"), this)
            : new QSettings(m_settingsFile, QSettings::IniFormat, this);
        // Made private before the first write: QSettings rewrites it keeping its mode.
        PrivateFiles::prepare(m_settings->fileName());
    }
    return m_settings;
}

void Environment::setSettingsFile(const QString &path)
{
    // The next settings() call opens the new file; callers must not keep a pointer from settings()
    // across this call.
    delete m_settings;
    m_settings = nullptr;
    m_settingsFile = path;
}

Endpoints Environment::productionEndpoints()
{
    Endpoints e;
    e.backendBaseUrl = QUrl(QStringLiteral(VANTREL_BACKEND_URL));
    e.downloadPage = QUrl(QStringLiteral(VANTREL_DOWNLOAD_URL));
    e.loginPage = QUrl(QStringLiteral(VANTREL_LOGIN_URL));
    e.dashboardPage = QUrl(QStringLiteral(VANTREL_DASHBOARD_URL));
    e.webAppDashboard = QUrl(QStringLiteral(VANTREL_WEB_APP_DASHBOARD_URL));
    e.internetProbes = {QUrl(QStringLiteral(VANTREL_PROBE_URL_1)), QUrl(QStringLiteral(VANTREL_PROBE_URL_2))};
    e.inputHelpPage = QUrl(QStringLiteral(VANTREL_HELP_URL));
    e.tokenKeySet = QUrl(QStringLiteral(VANTREL_TOKEN_KEYS_URL));
    e.generativeVendorBase = QUrl(QStringLiteral(VANTREL_VENDOR_URL));
    return e;
}

} // namespace vantrel
