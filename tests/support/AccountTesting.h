#pragma once

#include "TestEnvironment.h"

#include "account/FirebaseUser.h"

#include <QString>

namespace vantrel::testing {

inline const QString kTestEmail = QStringLiteral("tester@example.com");
inline const QString kTestPassword = QStringLiteral("Correct1Horse");

// Creates the account in the stand-in backend (when it is not there yet) and signs it in
// through the session manager, as the sign-in view would. Returns the adopted session.
FirebaseUser signInTestUser(TestEnvironment &world, const QString &email = kTestEmail,
                            const QString &password = kTestPassword);

// Signs in as above and waits until the sign-in has seeded the default shortcuts, then empties
// the account's list in the stand-in: the test adds exactly the shortcuts it needs.
FirebaseUser signInWithoutShortcuts(TestEnvironment &world, const QString &email = kTestEmail);

} // namespace vantrel::testing
