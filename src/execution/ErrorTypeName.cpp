/*
 * Names the exception held in an exception_ptr by rethrowing it and catching it by type.
 */
#include "execution/ErrorTypeName.h"

#include "core/TypeName.h"

namespace vantrel {

QString errorTypeName(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return unqualifiedTypeName(typeid(e));
    } catch (...) {
        // Anything not derived from std::exception gets the generic name Error.
        return QStringLiteral("Error");
    }
}

} // namespace vantrel
