#pragma once

#include "core/Error.h"
#include "core/TransportError.h"

#include <QString>

#include <optional>

namespace vantrel {

// The application-wide error: sixteen kinds, the first nine with a message.
class AppError : public Error
{
public:
    enum class Kind {
        Storage,
        Network,
        Auth,
        InvalidState,
        InsufficientQuota,
        BackendError,
        AuthenticationFailed,
        Validation,
        Configuration,
        MissingIDToken,
        InvalidURL,
        InvalidResponse,
        NoData,
        Unauthorized,
        NotFound,
        RateLimited,
    };

    static AppError storage(const QString &m) { return {Kind::Storage, m}; }
    static AppError network(const QString &m) { return {Kind::Network, m}; }
    static AppError auth(const QString &m) { return {Kind::Auth, m}; }
    static AppError invalidState(const QString &m) { return {Kind::InvalidState, m}; }
    static AppError insufficientQuota(const QString &m) { return {Kind::InsufficientQuota, m}; }
    static AppError backendError(const QString &m) { return {Kind::BackendError, m}; }
    static AppError authenticationFailed(const QString &m) { return {Kind::AuthenticationFailed, m}; }
    static AppError validation(const QString &m) { return {Kind::Validation, m}; }
    static AppError configuration(const QString &m) { return {Kind::Configuration, m}; }
    static AppError missingIDToken() { return {Kind::MissingIDToken}; }
    static AppError invalidURL() { return {Kind::InvalidURL}; }
    static AppError invalidResponse() { return {Kind::InvalidResponse}; }
    static AppError noData() { return {Kind::NoData}; }
    static AppError unauthorized() { return {Kind::Unauthorized}; }
    static AppError notFound() { return {Kind::NotFound}; }
    static AppError rateLimited() { return {Kind::RateLimited}; }

    Kind kind() const { return m_kind; }
    // Empty for the kinds without a message.
    QString message() const { return m_message; }
    bool hasMessage() const { return int(m_kind) <= int(Kind::Configuration); }

    // The HTTP status of the answer that failed, when a status decided the failure. Not part
    // of equality: two errors that read the same are the same error to the user.
    std::optional<int> httpStatus() const { return m_httpStatus; }
    AppError withHttpStatus(int status) const;

    // The request got no HTTP answer (a transport failure). Not part of equality either.
    bool gotNoAnswer() const { return m_transportError.has_value(); }
    // Why it got none, for a caller that words the failure in a sentence of its own.
    std::optional<TransportError> transportError() const { return m_transportError; }
    // The server may have carried the request out, but its answer was lost or could not be
    // read: the caller cannot tell a success from a failure.
    bool isOutcomeUnknown() const { return m_outcomeUnknown; }
    // No answer, for this reason (which also tells whether the request may have reached the
    // server before that).
    AppError withNoAnswer(TransportError error) const;
    // A success status whose body could not be read.
    AppError withUnreadableAnswer() const;

    QString errorDescription() const override;
    QString userFriendlyMessage() const;
    bool shouldRetry() const;

    bool operator==(const AppError &other) const;

private:
    AppError(Kind kind, QString message = {});

    Kind m_kind;
    QString m_message;
    std::optional<int> m_httpStatus;
    std::optional<TransportError> m_transportError;
    bool m_outcomeUnknown = false;
};

} // namespace vantrel
