#pragma once

#include "TestEnvironment.h"

#include "core/AppError.h"
#include "core/Result.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace vantrel::testing {

// What a completion-form call delivered, and whether it called back before returning.
template<typename T>
struct Outcome {
    std::optional<Result<T>> result;
    bool beforeReturn = false;
};

// Starts a completion-form call and waits for its one result. A call that never completes throws:
// its callers read the result without asking whether there is one.
template<typename T>
std::shared_ptr<Outcome<T>> run(const std::function<void(Completion<T>)> &start)
{
    auto out = std::make_shared<Outcome<T>>();
    auto returned = std::make_shared<bool>(false);
    start([out, returned](Result<T> r) {
        out->result.emplace(std::move(r));
        out->beforeReturn = !*returned;
    });
    *returned = true;
    if (!waitUntil([&] { return out->result.has_value(); }, 10000))
        throw std::runtime_error("testing::run: the call did not complete within 10 s");
    return out;
}

// The application error a failed result carries, as kind and description; nothing for a
// success or any other error.
template<typename T>
std::pair<std::optional<AppError::Kind>, QString> failureOf(const Result<T> &result)
{
    try {
        result.value();
    } catch (const AppError &e) {
        return {e.kind(), e.errorDescription()};
    } catch (...) {
    }
    return {std::nullopt, QString()};
}

} // namespace vantrel::testing
