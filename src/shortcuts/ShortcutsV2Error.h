#pragma once

#include "core/Error.h"

#include <QString>

#include <exception>

namespace vantrel {

// The shortcuts client's own failures; descriptions are the texts users see.
class ShortcutsV2Error : public Error
{
public:
    enum class Kind { NetworkError, ServerError, MigrationFailed, NotAuthenticated, InvalidData, InvalidResponse };

    // Wraps another failure by its description.
    static ShortcutsV2Error networkError(const QString &underlyingDescription);
    // The message is what the backend's error body says, empty when it said nothing readable.
    static ShortcutsV2Error serverError(qint64 status, const QString &message);
    static ShortcutsV2Error migrationFailed(const QString &message);
    static ShortcutsV2Error notAuthenticated() { return ShortcutsV2Error(Kind::NotAuthenticated); }
    static ShortcutsV2Error invalidData() { return ShortcutsV2Error(Kind::InvalidData); }
    static ShortcutsV2Error invalidResponse() { return ShortcutsV2Error(Kind::InvalidResponse); }

    Kind kind() const { return m_kind; }
    qint64 status() const { return m_status; }
    QString message() const { return m_message; }
    QString errorDescription() const override;

private:
    explicit ShortcutsV2Error(Kind kind, qint64 status = 0, QString message = {})
        : m_kind(kind), m_status(status), m_message(std::move(message)) {}

    Kind m_kind;
    qint64 m_status = 0;
    QString m_message;
};

} // namespace vantrel
