/*
 * Demangles a std::type_info name with the Itanium C++ ABI routine and keeps only the part after
 * the last "::".
 */
#include "core/TypeName.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>

namespace vantrel {

QString unqualifiedTypeName(const std::type_info &type)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    // If demangling fails, the raw name from type_info is used instead.
    const QString full = QString::fromLatin1(status == 0 && demangled ? demangled.get() : type.name());
    const qsizetype cut = full.lastIndexOf(QLatin1String("::"));
    // For example, "vantrel::AppError" gives "AppError"; a name without "::" is returned whole.
    return cut >= 0 ? full.mid(cut + 2) : full;
}

} // namespace vantrel
