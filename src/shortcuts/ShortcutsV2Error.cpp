/*
 * Builds the shortcuts client's failures and turns each kind into the text a user sees; network,
 * server and migration failures carry a message, while the other kinds read as a fixed sentence.
 */
#include "shortcuts/ShortcutsV2Error.h"

#include <stdexcept>

namespace vantrel {

ShortcutsV2Error ShortcutsV2Error::networkError(const QString &underlyingDescription)
{
    return ShortcutsV2Error(Kind::NetworkError, 0, underlyingDescription);
}

ShortcutsV2Error ShortcutsV2Error::serverError(qint64 status, const QString &message, bool backendSaid)
{
    return ShortcutsV2Error(Kind::ServerError, status, message, backendSaid);
}

ShortcutsV2Error ShortcutsV2Error::migrationFailed(const QString &message)
{
    return ShortcutsV2Error(Kind::MigrationFailed, 0, message);
}

QString ShortcutsV2Error::errorDescription() const
{
    switch (m_kind) {
    case Kind::NetworkError:
        return QStringLiteral("Network error: ") + m_message;
    case Kind::ServerError:
        // An empty message drops the colon, so a 502 with nothing readable reads "Server error
        // 502".
        if (m_message.isEmpty())
            return QStringLiteral("Server error %1").arg(m_status);
        return QStringLiteral("Server error %1: ").arg(m_status) + m_message;
    case Kind::MigrationFailed:
        return QStringLiteral("Migration failed: ") + m_message;
    case Kind::NotAuthenticated:
        return QStringLiteral("User is not authenticated");
    case Kind::InvalidData:
        return QStringLiteral("Invalid data provided");
    case Kind::InvalidResponse:
        return QStringLiteral("Invalid server response");
    }
    // Reached only when m_kind holds a value outside the enum's named kinds; the text is then
    // empty.
    return {};
}

} // namespace vantrel
