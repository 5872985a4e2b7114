#pragma once

#include <QString>

#include <typeinfo>

namespace vantrel {

// A type's name without its namespaces ("AppError"), as diagnostics and the service
// registry print and key it.
QString unqualifiedTypeName(const std::type_info &type);

} // namespace vantrel
