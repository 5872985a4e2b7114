#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace vantrel {

class FirebaseAuthManager;

namespace testing {
struct AuthStateWriter;
}

// The published authentication state. It follows the session manager, and nothing else writes
// it: signed in with the e-mail of every session the manager adopts or confirms, signed out
// whenever the manager clears its session. Every change is announced by
// authenticationChanged(), also when the value stays the same.
class AuthContext : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY isAuthenticatedChanged)
    Q_PROPERTY(QString tokenStatus READ tokenStatus NOTIFY tokenStatusChanged)
public:
    enum class AuthProvider { None, Firebase };

    explicit AuthContext(FirebaseAuthManager *manager, QObject *parent = nullptr);

    // Also the session supervisor's console prefix: it checks the session this context reports.
    static const QString consolePrefix;

    bool isAuthenticated() const;
    std::optional<QString> currentUserEmail() const;
    QString tokenStatus() const;
    AuthProvider authProvider() const;

    // Signs out through the session manager, then marks the state signed out (again).
    void forceReAuthentication();

Q_SIGNALS:
    // Emitted on every write, also when the value does not change.
    void isAuthenticatedChanged(bool value);
    void stateChanged();
    void currentUserEmailChanged();
    void tokenStatusChanged(const QString &value);
    void authProviderChanged();
    // After each complete write of the four properties, signed in or out.
    void authenticationChanged();

private:
    // Tests stage states the consumers must cope with; nothing in the application writes here.
    friend struct testing::AuthStateWriter;

    void setAuthenticated(const QString &email, AuthProvider provider);
    void setSignedOut();

    QPointer<FirebaseAuthManager> m_manager;
    bool m_isAuthenticated = false;
    std::optional<QString> m_currentUserEmail;
    QString m_tokenStatus = QStringLiteral("Unknown");
    AuthProvider m_authProvider = AuthProvider::None;
};

} // namespace vantrel
