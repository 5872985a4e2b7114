#pragma once

#include "core/AssignAndNotify.h"
#include "core/HttpTransport.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace vantrel {

struct UpdateInfo {
    QString minimumVersion;
    QString latestVersion;
    QString updateURL;
    QString message;
    std::optional<QString> gracePeriodEnd;

    bool operator==(const UpdateInfo &) const = default;
};

// The backend's answer to the version check.
struct VersionCheckResult {
    QString status;
    std::optional<QString> minimumVersion;
    std::optional<QString> latestVersion;
    std::optional<QString> updateUrl;
    std::optional<QString> message;
    std::optional<QString> gracePeriodEnd;
    std::optional<QString> requestId;

    static VersionCheckResult fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    QString describe() const;
};

// Asks the backend whether this version may still be used and publishes the verdict. It
// fails open: a check that fails never blocks the application.
class VersionManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isUpdateRequired READ isUpdateRequired WRITE setIsUpdateRequired NOTIFY isUpdateRequiredChanged)
    Q_PROPERTY(bool isInGracePeriod READ isInGracePeriod WRITE setIsInGracePeriod NOTIFY isInGracePeriodChanged)
    Q_PROPERTY(bool isOffline READ isOffline WRITE setIsOffline NOTIFY isOfflineChanged)
public:
    struct Settings {
        QUrl backendBaseUrl;
        QUrl downloadPage;       // where "Update" leads when the backend names no page
        QString applicationVersion;
        milliseconds checkInterval = std::chrono::seconds{1800};
    };
    VersionManager(HttpTransport transport, Settings settings, std::function<QDateTime()> clock);
    ~VersionManager() override;


    // The version this build reports: the given one, or "1.0.0" when it has none.
    static QString currentVersion(const QString &applicationVersion);
    QString currentVersion() const { return currentVersion(m_settings.applicationVersion); }
    static QString currentPlatform() { return QStringLiteral("mac"); }
    static QMap<QByteArray, QByteArray> getVersionHeaders(const QString &applicationVersion);

    QCoro::Task<void> performVersionCheck();
    QCoro::Task<void> checkVersionOnLaunch();
    // Checks again every interval from now on.
    void start();

    bool isUpdateRequired() const { return m_isUpdateRequired; }
    bool isInGracePeriod() const { return m_isInGracePeriod; }
    bool isOffline() const { return m_isOffline; }
    std::optional<UpdateInfo> updateInfo() const { return m_updateInfo; }
    void setIsUpdateRequired(bool value)
    {
        assignAndNotify(this, m_isUpdateRequired, value, &VersionManager::isUpdateRequiredChanged);
    }
    void setIsInGracePeriod(bool value)
    {
        assignAndNotify(this, m_isInGracePeriod, value, &VersionManager::isInGracePeriodChanged);
    }
    void setIsOffline(bool value)
    {
        assignAndNotify(this, m_isOffline, value, &VersionManager::isOfflineChanged);
    }
    void setUpdateInfo(const std::optional<UpdateInfo> &value)
    {
        assignAndNotify(this, m_updateInfo, value, &VersionManager::updateInfoChanged);
    }

Q_SIGNALS:
    void isUpdateRequiredChanged(bool value);
    void isInGracePeriodChanged(bool value);
    void isOfflineChanged(bool value);
    void updateInfoChanged();

private:
    struct CheckOutcome;
    QCoro::Task<CheckOutcome> checkVersion();
    void handleVersionCheckResult(const VersionCheckResult &result);
    void handleVersionCheckError(const CheckOutcome &failure);
    void logVersionEvent(const QString &event, const QMap<QString, QString> &properties);

    const HttpTransport m_transport;
    const Settings m_settings;
    const std::function<QDateTime()> m_clock;
    bool m_isUpdateRequired = false;
    bool m_isInGracePeriod = false;
    bool m_isOffline = false;
    std::optional<UpdateInfo> m_updateInfo;
    QTimer m_checkTimer;
    quint64 m_checkGeneration = 0;
};

} // namespace vantrel
