/*
 * Turns the exception of a failed shortcut load into the text shown to the user and whether it
 * calls for signing in again. The stored exception is rethrown so that the catch clauses can
 * choose by its type. Anything not matched with a return, unknown types included, ends on the
 * connection text.
 */
#include "shortcuts/ShortcutLoadFailure.h"

#include "account/FirebaseAuthError.h"
#include "core/AppError.h"
#include "core/UserFacingText.h"
#include "shortcuts/ShortcutsClientV2.h"
#include "shortcuts/ShortcutsV2Error.h"

namespace vantrel {

namespace {

// genericText answers recognised errors of other kinds; transportText is the fall-through for
// everything else.
const QString genericText = QStringLiteral("Failed to load shortcuts. Please check your internet connection and try again.");
const QString transportText = QStringLiteral("Failed to load shortcuts from cloud. Please check your internet connection and try again.");

} // namespace

ShortcutLoadFailure ShortcutLoadFailure::from(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ShortcutsV2Error &e) {
        if (e.kind() == ShortcutsV2Error::Kind::ServerError) {
            // For status 503 with message "upstream down", the text is "Server error (503): ",
            // then the sentence form of the message, then " Please try again later.". With an
            // empty message, the status line itself goes through sentence.
            const QString status = QStringLiteral("Server error (%1)").arg(e.status());
            return {(e.message().isEmpty() ? UserFacingText::sentence(status)
                                           : status + QStringLiteral(": ") + UserFacingText::sentence(e.message()))
                        + QStringLiteral(" Please try again later."),
                    false};
        }
        // Only not-authenticated errors set signInRequired, in each of the three error families
        // that can carry one.
        if (e.kind() == ShortcutsV2Error::Kind::NotAuthenticated)
            return {sessionExpiredText(), true};
        return {genericText, false};
    } catch (const AppError &e) {
        if (e.kind() == AppError::Kind::AuthenticationFailed)
            return {sessionExpiredText(), true};
        if (e.kind() == AppError::Kind::Network)
            return {e.message(), false};
        return {genericText, false};
    } catch (const ShortcutsClientV2::TransportFailure &e) {
        // A refused address or a redirect is not cured by checking the connection: say what it was.
        if (Transport::saysWhatFailed(e.error()))
            return {QStringLiteral("Failed to load shortcuts from cloud: ") + Transport::description(e.error()), false};
    } catch (const FirebaseAuthError &e) {
        // No session, or none that could be restored: the same as an expired one.
        if (e.kind() == FirebaseAuthError::Kind::NotAuthenticated)
            return {sessionExpiredText(), true};
    } catch (...) {
    }
    return {transportText, false};
}

} // namespace vantrel
