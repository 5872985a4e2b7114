#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace vantrel {

// Base of every error the system throws across co_await. Its description is the text the
// user sees; catch `const Error &` where a failure reaches the user.
class Error : public std::exception
{
public:
    virtual QString errorDescription() const = 0;
    const char *what() const noexcept override;

private:
    mutable QByteArray m_what;
};

// The text an error shows: its description for our own errors, a plain sentence for an answer
// that could not be read, else what() of the exception; empty for no error.
QString errorText(const std::exception_ptr &error);
// The same for the console, where an answer that could not be read names the field that failed.
QString errorDetail(const std::exception_ptr &error);

} // namespace vantrel
