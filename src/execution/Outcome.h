#pragma once

#include "core/Error.h"

#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace vantrel {

// What a completion receives: a value or the error that ended the work.
template<typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;

    bool ok() const { return value.has_value(); }
};

// The user-facing text of a captured error (the description of our own errors).
QString describeError(const std::exception_ptr &error);
// The error's type name without namespace ("AppError"), for diagnostics.
QString errorTypeName(const std::exception_ptr &error);

} // namespace vantrel
