#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace vantrel {

// The published authentication state; posts "VantrelAuthenticationChanged" on every set.
class AuthContext : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY isAuthenticatedChanged)
    Q_PROPERTY(QString tokenStatus READ tokenStatus NOTIFY tokenStatusChanged)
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
    void setUnauthenticated() { setSignedOut(); }

    // Decides whether the session manager's session may still be used and ends in one of the
    // setters; posts "VantrelSignInRequired" when a present session turned out unusable.
    QCoro::Task<void> checkAuthenticationStatus();
    // Starts a check without waiting for it.
    void refreshAuthenticationStatus();
    // Signs out through the session manager, then marks the state signed out.
    void forceReAuthentication();

Q_SIGNALS:
    // Emitted on every write, also when the value does not change.
    void isAuthenticatedChanged(bool value);
    void stateChanged();
    void currentUserEmailChanged();
    void tokenStatusChanged(const QString &value);
    void authProviderChanged();

private:
    bool m_isAuthenticated = false;
    std::optional<QString> m_currentUserEmail;
    QString m_tokenStatus = QStringLiteral("Unknown");
    AuthProvider m_authProvider = AuthProvider::None;
};

} // namespace vantrel
