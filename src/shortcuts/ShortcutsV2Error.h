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
    // backendSaid: the body is the backend's own answer (its error form, or a stated refusal),
    // not a page of something between (a proxy, a captive portal) that gave the status.
    static ShortcutsV2Error serverError(qint64 status, const QString &message, bool backendSaid = false);
    static ShortcutsV2Error migrationFailed(const QString &message);
    static ShortcutsV2Error notAuthenticated() { return ShortcutsV2Error(Kind::NotAuthenticated); }
    static ShortcutsV2Error invalidData() { return ShortcutsV2Error(Kind::InvalidData); }
    static ShortcutsV2Error invalidResponse() { return ShortcutsV2Error(Kind::InvalidResponse); }

    Kind kind() const { return m_kind; }
    qint64 status() const { return m_status; }
    QString message() const { return m_message; }
    // The backend itself says that it has no such record: a 404 in its own error form. A 404 from
    // anything else proves nothing about the record.
    bool isBackendNotFound() const { return m_kind == Kind::ServerError && m_status == 404 && m_backendSaid; }
    QString errorDescription() const override;

private:
    explicit ShortcutsV2Error(Kind kind, qint64 status = 0, QString message = {}, bool backendSaid = false)
        : m_kind(kind), m_status(status), m_message(std::move(message)), m_backendSaid(backendSaid) {}

    Kind m_kind;
    qint64 m_status = 0;
    QString m_message;
    bool m_backendSaid = false;
};

} // namespace vantrel
