// Routines: a call that waits. Apart from Component.h so that a component header does not bring in
// <functional>.
#pragma once

#include <functional>

namespace platform {

class Component;

// Runs `then` once `seconds` of game time have passed, in the frame's named-call phase; ends with
// the component (nothing runs once it is destroyed, and nothing is scheduled for a destroyed one).
void startRoutine(Component& owner, float seconds, std::function<void()> then);

}  // namespace platform
