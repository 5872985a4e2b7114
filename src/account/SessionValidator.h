#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace vantrel {

// What the session manager asks outside about a session: whether the internet answers, and
// what the backend says of an ID token. An interface, so a restoration can be tested against
// scripted answers.
class SessionValidator : public QObject
{
    Q_OBJECT
public:
    enum class Verdict {
        Valid,    // confirmed, or the backend could not be asked (kept for offline use)
        Invalid,  // no token, or a failing answer that is not a refusal
        Rejected, // the backend refused the token (401, 403): the session cannot be used
    };

    using QObject::QObject;

    virtual QCoro::Task<bool> hasInternet() = 0;
    virtual QCoro::Task<Verdict> validate(std::optional<QString> token) = 0;
    // The backend's own words with its last refusal of a token, fit to show the user; empty
    // when it gave none.
    virtual QString refusalReason() const { return {}; }
};

} // namespace vantrel
