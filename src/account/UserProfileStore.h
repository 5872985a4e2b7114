#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantrel {

// The profile an earlier generation of the application kept on disk.
struct UserProfile {
    QString email;
    QString googleSub;
    std::optional<QString> name;
    std::optional<QString> pictureURL;
    QDateTime createdAt;   // stored as seconds since 2001-01-01 00:00:00 UTC
    QDateTime lastLoginAt;
    QStringList entitlements;
    QString appVersion;

    static UserProfile fromJson(const QJsonObject &object); // throws JsonDecodeError
    QJsonObject toJson() const;
    bool operator==(const UserProfile &) const = default;
};

// Reads the legacy profile file ("<data location>/Vantrel/profile.json") and keeps it once
// read. The file is only read: it is a leftover of earlier versions, never a proof of
// sign-in, and this application writes nothing there.
class UserProfileStore : public QObject
{
    Q_OBJECT
public:
    UserProfileStore();

    std::optional<UserProfile> currentProfile();
    static QString filePath();

private:
    std::optional<UserProfile> m_cached;
};

} // namespace vantrel
