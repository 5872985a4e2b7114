#pragma once

#include "TestEnvironment.h"

#include "billing/Result.h"

#include <functional>
#include <memory>
#include <optional>

namespace vantrel::testing {

// What a completion-form call delivered, and whether it called back before returning.
template<typename T>
struct Outcome {
    std::optional<Result<T>> result;
    bool beforeReturn = false;
};

// Starts a completion-form call and waits for its one result.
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
    waitUntil([&] { return out->result.has_value(); }, 10000);
    return out;
}

} // namespace vantrel::testing
