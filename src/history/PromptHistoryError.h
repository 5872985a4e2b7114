#pragma once

#include "core/Error.h"

#include <QString>

#include <exception>

namespace vantrel {

// The history service's failures; the description is what the user sees.
class PromptHistoryError : public Error
{
public:
    enum class Kind { CreationFailed, DeletionFailed, FetchFailed, AuthenticationRequired, InvalidData };

    static PromptHistoryError creationFailed(std::exception_ptr underlying, QString underlyingDescription);
    static PromptHistoryError deletionFailed(std::exception_ptr underlying, QString underlyingDescription);
    static PromptHistoryError fetchFailed(std::exception_ptr underlying, QString underlyingDescription);
    static PromptHistoryError authenticationRequired();
    static PromptHistoryError invalidData();

    Kind kind() const { return m_kind; }
    // The error the request raised (absent for the two kinds without one).
    std::exception_ptr underlying() const { return m_underlying; }
    QString underlyingDescription() const { return m_underlyingDescription; }
    QString errorDescription() const override;

private:
    PromptHistoryError(Kind kind, std::exception_ptr underlying, QString description)
        : m_kind(kind), m_underlying(std::move(underlying)), m_underlyingDescription(std::move(description)) {}
    Kind m_kind;
    std::exception_ptr m_underlying;
    QString m_underlyingDescription;
};

} // namespace vantrel
