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

} // namespace vantrel
