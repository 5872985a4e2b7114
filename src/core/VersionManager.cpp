/*
 * Checks the running version against the backend and publishes the result as update-required,
 * grace-period and offline state. Every check, whether from launch, from the timer that start()
 * sets running, or a direct call, goes through performVersionCheck(). That method numbers the
 * check, awaits checkVersion() for the request and decoding, and passes the outcome to
 * handleVersionCheckResult() or handleVersionCheckError() only if no newer check has begun in the
 * meantime. CheckOutcome carries either a decoded result or a failure kind with its text between
 * those steps.
 */
#include "core/VersionManager.h"

#include "core/Console.h"
#include "core/Environment.h"
#include "core/Launch.h"
#include "core/HttpTransport.h"
#include "core/IsoDate.h"
#include "core/Json.h"
#include "core/UserFacingText.h"

#include <QPointer>

namespace vantrel {

namespace {
// The backend's own words for the update notice, as a user may read them.
std::optional<QString> updateNoticeText(const std::optional<QString> &message)
{
    // A missing message, or one that backendText() rejects (markup or nothing readable), yields
    // nothing, so the callers fall back to their own default notice.
    return message ? UserFacingText::backendText(*message) : std::nullopt;
}
} // namespace

struct VersionManager::CheckOutcome {
    // NetworkIssue means no connection or a lost one; NetworkError is any other transport failure;
    // Other is a body that could not be decoded. None goes with a set result.
    enum class Failure { None, NetworkIssue, NetworkError, Other };
    std::optional<VersionCheckResult> result;
    Failure failure = Failure::None;
    QString errorText;
};

VersionCheckResult VersionCheckResult::fromJson(const QJsonObject &object)
{
    // Only status is read with string(); every other field uses optString() and may come back as
    // nothing.
    const JsonReader r(object);
    VersionCheckResult v;
    v.status = r.string(QStringLiteral("status"));
    v.minimumVersion = r.optString(QStringLiteral("minimum_version"));
    v.latestVersion = r.optString(QStringLiteral("latest_version"));
    v.updateUrl = r.optString(QStringLiteral("update_url"));
    v.message = r.optString(QStringLiteral("message"));
    v.gracePeriodEnd = r.optString(QStringLiteral("grace_period_end"));
    v.requestId = r.optString(QStringLiteral("requestId"));
    return v;
}

QJsonObject VersionCheckResult::toJson() const
{
    // Uses the same keys as fromJson(), and absent optional fields are left out rather than
    // written as null.
    QJsonObject o{{"status", status}};
    auto put = [&o](const char *key, const std::optional<QString> &value) {
        if (value)
            o.insert(QLatin1String(key), *value);
    };
    put("minimum_version", minimumVersion);
    put("latest_version", latestVersion);
    put("update_url", updateUrl);
    put("message", message);
    put("grace_period_end", gracePeriodEnd);
    put("requestId", requestId);
    return o;
}

QString VersionCheckResult::describe() const
{
    // A present value is shown quoted, for example "2.1.0" becomes "\"2.1.0\"", and an absent one
    // as nil.
    auto show = [](const std::optional<QString> &v) { return v ? QStringLiteral("\"%1\"").arg(*v) : QStringLiteral("nil"); };
    return QStringLiteral("VersionCheckResult(status: \"%1\", minimum_version: %2, latest_version: %3, update_url: %4, "
                          "message: %5, grace_period_end: %6, requestId: %7)")
        .arg(status, show(minimumVersion), show(latestVersion), show(updateUrl), show(message), show(gracePeriodEnd),
             show(requestId));
}

VersionManager::VersionManager(HttpTransport transport, Settings settings, std::function<QDateTime()> clock)
    : m_transport(std::move(transport)), m_settings(std::move(settings)), m_clock(std::move(clock))
{
    m_checkTimer.setInterval(m_settings.checkInterval);
    // Each tick starts a full check with this manager as its context.
    connect(&m_checkTimer, &QTimer::timeout, this, [this] { launch(performVersionCheck(), this); });
}

void VersionManager::start()
{
    // The constructor only sets the interval, so there are no periodic checks until this is
    // called.
    m_checkTimer.start();
}

VersionManager::~VersionManager() = default;

QString VersionManager::currentVersion(const QString &applicationVersion)
{
    // An empty application version is reported as "1.0.0".
    return applicationVersion.isEmpty() ? QStringLiteral("1.0.0") : applicationVersion;
}

QMap<QByteArray, QByteArray> VersionManager::getVersionHeaders(const QString &applicationVersion)
{
    return {{"x-vantrel-version", currentVersion(applicationVersion).toUtf8()}, {"x-vantrel-platform", currentPlatform().toUtf8()}};
}

QCoro::Task<void> VersionManager::checkVersionOnLaunch()
{
    // Goes through the same numbered path as timer checks, so a later timer check supersedes this
    // one.
    co_await performVersionCheck();
}

QCoro::Task<void> VersionManager::performVersionCheck()
{
    // Checks may overlap (launch, timer, retry); only the newest one decides.
    const quint64 generation = ++m_checkGeneration;
    // Detects the manager being destroyed while the request is awaited; in that case the
    // generation check below is never evaluated.
    QPointer<VersionManager> self(this);
    const CheckOutcome outcome = co_await checkVersion();
    // For example, the launch check takes generation 1 and a timer check takes 2. If the launch
    // answer arrives after check 2 has started, 1 differs from 2 and the answer is dropped.
    if (!self || generation != m_checkGeneration)
        co_return;
    if (outcome.result) {
        handleVersionCheckResult(*outcome.result);
    } else {
        Console::line(QStringLiteral("Version check failed: %1").arg(outcome.errorText));
        handleVersionCheckError(outcome);
    }
}

QCoro::Task<VersionManager::CheckOutcome> VersionManager::checkVersion()
{
    HttpRequest request;
    request.url = QUrl(m_settings.backendBaseUrl.toString() + QStringLiteral("/v1/version/check"));
    // The transport's own timeout is used for this request.
    request.timeout = m_transport.requestTimeout();
    request.setHeader("Accept", "application/json");
    const auto headers = getVersionHeaders(m_settings.applicationVersion);
    for (auto it = headers.begin(); it != headers.end(); ++it)
        request.setHeader(it.key(), it.value());

    const HttpResponse response = co_await m_transport.send(request);
    CheckOutcome outcome;
    // Without an HTTP status, the request never got an answer and there is no body to decode.
    if (!response.isHttp()) {
        // Only these two errors count as a network issue; a time-out or TLS failure is reported as
        // a network error.
        const bool networkIssue = response.error == TransportError::NotConnected || response.error == TransportError::ConnectionLost;
        outcome.failure = networkIssue ? CheckOutcome::Failure::NetworkIssue : CheckOutcome::Failure::NetworkError;
        outcome.errorText = response.errorDescription();
        co_return outcome;
    }
    try {
        // A body with any HTTP status is decoded as a version answer; only a JsonDecodeError is
        // caught and turned into the Other failure.
        VersionCheckResult result = VersionCheckResult::fromJson(Json::parseObject(response.body));
        // The body is read before the status: a 426 must carry a decodable answer too.
        if (*response.status == 426)
            result.status = QStringLiteral("upgrade_required");
        outcome.result = result;
    } catch (const JsonDecodeError &e) {
        outcome.failure = CheckOutcome::Failure::Other;
        outcome.errorText = e.message();
    }
    co_return outcome;
}

void VersionManager::handleVersionCheckResult(const VersionCheckResult &result)
{
    // Any decoded answer clears the offline flag, even one whose status is then not recognised.
    setIsOffline(false);
    Console::line(QStringLiteral("🔍 Version check result: %1").arg(result.describe()));
    Console::line(QStringLiteral("🔍 Current version: %1").arg(currentVersion()));
    Console::line(QStringLiteral("🔍 Grace period end: %1").arg(result.gracePeriodEnd.value_or(QStringLiteral("nil"))));

    // If the backend omits them, both versions default to "1.0.0" and the link defaults to the
    // configured download page.
    const QString minimum = result.minimumVersion.value_or(QStringLiteral("1.0.0"));
    const QString latest = result.latestVersion.value_or(QStringLiteral("1.0.0"));
    const QString updateUrl = result.updateUrl.value_or(m_settings.downloadPage.toString());

    // A required update ends any grace period and carries the backend's notice or a default one.
    if (result.status == QLatin1String("upgrade_required")) {
        setIsUpdateRequired(true);
        setIsInGracePeriod(false);
        setUpdateInfo(UpdateInfo{minimum, latest, updateUrl,
                                 updateNoticeText(result.message).value_or(QStringLiteral("Please update to the latest version to continue using Vantrel.")),
                                 result.gracePeriodEnd});
        logVersionEvent(QStringLiteral("version_blocked"),
                        {{"current_version", currentVersion()}, {"minimum_version", minimum}, {"latest_version", latest}});
        return;
    }
    // An unknown status is only logged; the update and grace flags keep the values from earlier
    // checks.
    if (result.status != QLatin1String("ok")) {
        Console::line(QStringLiteral("Unknown version check status: %1").arg(result.status));
        return;
    }
    setIsUpdateRequired(false);
    // An "ok" without a grace end clears the grace flag and the update notice.
    if (!result.gracePeriodEnd) {
        setIsInGracePeriod(false);
        setUpdateInfo(std::nullopt);
        logVersionEvent(QStringLiteral("version_check_ok"), {{"current_version", currentVersion()}, {"minimum_version", minimum}});
        return;
    }
    const auto end = IsoDate::parse(*result.gracePeriodEnd);
    // If the grace end cannot be parsed, the method returns here and leaves the grace flag and
    // notice as earlier checks set them.
    if (!end)
        return;
    const QDateTime now = m_clock();
    // The comparison is inclusive, so a clock reading exactly equal to the end still counts as
    // inside the grace period.
    setIsInGracePeriod(now <= *end);
    Console::line(QStringLiteral("🔍 Grace period check: %1 <= %2 = %3")
                      .arg(IsoDate::format(now), IsoDate::format(*end), m_isInGracePeriod ? QStringLiteral("true") : QStringLiteral("false")));
    // Once the end has passed, only the grace flag changes here.
    if (m_isInGracePeriod) {
        setUpdateInfo(UpdateInfo{minimum, latest, updateUrl,
                                 updateNoticeText(result.message).value_or(QStringLiteral("Please update to the latest version soon.")),
                                 result.gracePeriodEnd});
        logVersionEvent(QStringLiteral("version_grace"), {{"current_version", currentVersion()},
                                                          {"minimum_version", minimum},
                                                          {"grace_period_end", *result.gracePeriodEnd}});
    }
}

void VersionManager::handleVersionCheckError(const CheckOutcome &failure)
{
    // Any failure marks the manager offline and clears both the required and grace flags.
    setIsOffline(true);
    setIsUpdateRequired(false);
    setIsInGracePeriod(false);
    switch (failure.failure) {
    case CheckOutcome::Failure::NetworkIssue:
        Console::line(QStringLiteral("Version check failed due to network issues: %1").arg(failure.errorText));
        break;
    case CheckOutcome::Failure::NetworkError:
        Console::line(QStringLiteral("Version check failed due to network error: %1").arg(failure.errorText));
        break;
    // This covers the Other kind, a body that could not be decoded.
    default:
        Console::line(QStringLiteral("Version check failed with error: %1").arg(failure.errorText));
        break;
    }
}

void VersionManager::logVersionEvent(const QString &event, const QMap<QString, QString> &properties)
{
    QStringList parts;
    // QMap iterates in key order, so the properties print alphabetically, for example
    // "current_version" before "minimum_version".
    for (auto it = properties.begin(); it != properties.end(); ++it)
        parts.append(QStringLiteral("\"%1\": \"%2\"").arg(it.key(), it.value()));
    Console::line(QStringLiteral("Version event: %1, properties: [%2]").arg(event, parts.join(QStringLiteral(", "))));
}

} // namespace vantrel
