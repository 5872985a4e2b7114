#include "core/Error.h"

namespace vantrel {

const char *Error::what() const noexcept
{
    try {
        m_what = errorDescription().toUtf8();
    } catch (...) {
        return "error";
    }
    return m_what.constData();
}

} // namespace vantrel
