#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vantrel {

// The signed-in user's session record, as kept in the keychain.
struct FirebaseUser {
    QString userId;
    QString email;
    std::optional<QString> name;
    bool emailVerified = false;
    std::optional<QString> idToken;
    std::optional<QString> refreshToken;

    static FirebaseUser fromJson(const QJsonObject &object); // throws JsonDecodeError
    QJsonObject toJson() const;
    bool operator==(const FirebaseUser &) const = default;
};

} // namespace vantrel
