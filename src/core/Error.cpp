/*
 * Turns thrown errors into text. what() caches the description's UTF-8 in a mutable member.
 * errorText() and errorDetail() rethrow an exception_ptr and pick the text by the exception's
 * type.
 */
#include "core/Error.h"

#include "core/Json.h"

namespace vantrel {

const char *Error::what() const noexcept
{
    try {
        // Kept in a member so the returned pointer stays valid until the next what() call or the
        // end of the error.
        m_what = errorDescription().toUtf8();
    } catch (...) {
        return "error";
    }
    return m_what.constData();
}

QString errorText(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const Error &e) {
        return e.errorDescription();
    } catch (const JsonDecodeError &) {
        return JsonDecodeError::userText();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("The operation couldn't be completed.");
}

QString errorDetail(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const JsonDecodeError &e) {
        return e.message();
    } catch (...) {
    }
    return errorText(error);
}

} // namespace vantrel
