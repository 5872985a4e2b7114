/*
 * Turns a captured exception into text a person can read.
 */
#include "billing/Result.h"

namespace vantrel {

QString errorText(const std::exception_ptr &error)
{
    // A null pointer means no error, so the text is empty.
    if (!error)
        return {};
    try {
        // The catches are tried in order, so an Error gives its own description.
        std::rethrow_exception(error);
    } catch (const Error &e) {
        return e.errorDescription();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("An unknown error occurred.");
}

} // namespace vantrel
