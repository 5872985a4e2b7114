#pragma once

#include <typeindex>

namespace vantrel {
class Environment;
}

namespace vantrel::testing {

// Makes one service that takes its collaborators in its constructor, over a test's environment:
// its collaborators first (each the one already made, or made the same way), each wired as the
// composition root wires it. Only what the service needs is made, so a test of the shortcuts
// client does not get a shortcut store that reacts to its sign-ins too. The session's services
// come together, as the root makes them.
void composeService(Environment &env, std::type_index wanted);

} // namespace vantrel::testing
