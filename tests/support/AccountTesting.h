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

// Signs in a user whose default shortcuts are in the stand-in before the sign-in: the list the
// store loads after it holds them. (The application's own seeding runs beside that load, and
// could land after it.)
FirebaseUser signInWithDefaultShortcuts(TestEnvironment &world, const QString &email = kTestEmail);

// Adopts a session record as a restart would: the record goes to the keychain and the session
// manager restores it. The backend confirms whatever token the record carries (a stale or
// empty one included); a record without a token is kept as the restoration keeps a session it
// could not confirm. Throws when nothing was adopted. The checks it makes are recorded as
// requests in the stand-in.
FirebaseUser adoptStoredSession(TestEnvironment &world, const FirebaseUser &record);

// Writes the published authentication state past the session manager, to stage a state its
// consumers must cope with (the application itself only follows the session manager).
struct AuthStateWriter {
    static void signedIn(TestEnvironment &world, const QString &email);
    static void signedOut(TestEnvironment &world);
};

} // namespace vantrel::testing
