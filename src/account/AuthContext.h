#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace vantrel {

// The published authentication state; posts "VantrelAuthenticationChanged" on every set.
class AuthContext : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY isAuthenticatedChanged)
public:
    enum class AuthProvider { None, Firebase };

    AuthContext();
    static AuthContext *shared();

    bool isAuthenticated() const;
    std::optional<QString> currentUserEmail() const;
    QString tokenStatus() const;
    AuthProvider authProvider() const;

    void setAuthenticated(const QString &email, AuthProvider provider);
    void setSignedOut();

Q_SIGNALS:
    // Emitted on every write, also when the value does not change.
    void isAuthenticatedChanged(bool value);
    void stateChanged();

    // (Implementation section: completed by the accounts work.)
};

} // namespace vantrel
