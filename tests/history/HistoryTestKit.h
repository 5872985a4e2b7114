#pragma once

#include "AccountTesting.h"
#include "StandInHistory.h"
#include "TestEnvironment.h"

#include "account/AuthContext.h"
#include "account/FirebaseAuthManager.h"
#include "history/PromptHistoryManager.h"

#include <QSet>

namespace vantrel::testing {

// Signs the test user in through the session manager and returns the user id the stand-in
// keys its data on.
inline QString signIn(TestEnvironment &world)
{
    return signInTestUser(world).userId;
}

inline QStringList recordIds(const QList<PromptHistoryRecord> &records)
{
    QStringList out;
    for (const auto &r : records)
        out.append(r.id);
    return out;
}

inline bool hasDuplicates(const QStringList &ids)
{
    return QSet<QString>(ids.begin(), ids.end()).size() != ids.size();
}

} // namespace vantrel::testing
