#pragma once

#include <QCoroTask>

namespace vantrel {

// What a backend client needs of the session when a request that carried its token was
// answered 401.
class SessionRecovery
{
public:
    virtual ~SessionRecovery() = default;
    // True when the session may be used for one more try of the request; false when nobody is
    // signed in any more (the user is then asked to sign in again).
    virtual QCoro::Task<bool> recoverAfterUnauthorized() = 0;
};

} // namespace vantrel
