#pragma once

#include <QString>

#include <exception>

namespace vantrel {

// The error's type name without its namespace ("AppError"), for the pipeline's
// "Unexpected error" texts.
QString errorTypeName(const std::exception_ptr &error);

} // namespace vantrel
