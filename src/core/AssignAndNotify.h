#pragma once

#include <QObject>

#include <utility>

namespace vantrel {

// Stores a property's new value and tells its observers, whether or not the value changed: a
// repeated value is news to them too (a second "loading" after a failure shows the spinner
// again). A change signal with an argument is given the stored value.
template<typename Owner, typename Member, typename Value, typename... Args>
void assignAndNotify(Owner *owner, Member &member, Value &&value, void (Owner::*changed)(Args...))
{
    member = std::forward<Value>(value);
    if constexpr (sizeof...(Args) == 0)
        Q_EMIT(owner->*changed)();
    else
        Q_EMIT(owner->*changed)(member);
}

} // namespace vantrel
