#pragma once

#include "account/FirebaseUser.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vantrel {

// The bodies and answers of the account calls (sign-up, sign-in, password reset, seeding).

struct SignUpRequest {
    QString email;
    QString password;
    std::optional<QString> name;
    QJsonObject toJson() const;
    static SignUpRequest fromJson(const QJsonObject &object);
};

struct SignInRequest {
    QString email;
    QString password;
    QJsonObject toJson() const;
    static SignInRequest fromJson(const QJsonObject &object);
};

struct PasswordResetRequest {
    QString email;
    QJsonObject toJson() const;
    static PasswordResetRequest fromJson(const QJsonObject &object);
};

// The user object of the sign-in and sign-up answers: the session record's fields and keys.
using UserResponse = FirebaseUser;

// A refusal ("success": false) may come without a user; an acceptance always has one.
struct SignUpResponse {
    bool success = false;
    std::optional<UserResponse> user;
    std::optional<QString> message;
    QJsonObject toJson() const;
    static SignUpResponse fromJson(const QJsonObject &object);
};

struct SignInResponse {
    bool success = false;
    std::optional<UserResponse> user;
    std::optional<QString> message;
    QJsonObject toJson() const;
    static SignInResponse fromJson(const QJsonObject &object);
};

// "success": false is the backend's refusal to send the e-mail; only an acceptance must carry
// the message.
struct PasswordResetResponse {
    bool success = false;
    std::optional<QString> message;
    QJsonObject toJson() const;
    static PasswordResetResponse fromJson(const QJsonObject &object);
};

struct SeedResult {
    qint64 created = 0;
    qint64 skipped = 0;
    qint64 errors = 0;
    QJsonObject toJson() const;
    static SeedResult fromJson(const QJsonObject &object);
};

// A refusal ("success": false) carries no counts; its message is its reason, empty when it
// gave none in words.
struct SeedDefaultsResponse {
    bool success = false;
    QString message;
    SeedResult result;
    QJsonObject toJson() const;
    static SeedDefaultsResponse fromJson(const QJsonObject &object);
};

} // namespace vantrel
