/*
 * Resolves timed calls for a component and hands them to the scene's schedule, where they are also
 * cancelled and looked up. A named call is turned into its operation before it is scheduled, so an
 * unknown name is refused at once. A routine uses the same schedule with a callable in place of
 * the operation.
 */
#include "platform/core/Component.h"

#include "platform/core/Routine.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"

#include <fmt/format.h>

namespace platform {

Component::~Component() = default;

// Searches with ValueKind::None, so an operation of that name that needs an argument counts as not
// found and is logged the same way.
static const OperationInfo* namedCallOperation(const Component& c, std::string_view operation) {
    const OperationInfo* op = c.kind().findOperation(operation, ValueKind::None);
    if (!op) {
        c.scene().log(
            fmt::format("named call: component kind '{}' has no operation '{}' without argument (on '{}')",
                        c.kind().name(), operation, c.object().path()));
    }
    return op;
}

bool Component::invoke(std::string_view operation, float delay) {
    if (destroyed_) return false;
    const OperationInfo* op = namedCallOperation(*this, operation);
    if (!op) return false;
    // The last argument is the period: 0 here for a single run, where invokeRepeating passes its
    // own.
    scene().schedule(this, op, nullptr, delay, 0.f);
    return true;
}

bool Component::invokeRepeating(std::string_view operation, float delay, float period) {
    if (destroyed_) return false;
    const OperationInfo* op = namedCallOperation(*this, operation);
    if (!op) return false;
    scene().schedule(this, op, nullptr, delay, period);
    return true;
}

void Component::cancelInvoke() {
    scene().cancelCalls(*this);
}

void Component::cancelInvoke(std::string_view operation) {
    scene().cancelCalls(*this, operation);
}

bool Component::isInvoking(std::string_view operation) const {
    return scene().hasCalls(*this, operation);
}

bool Component::isInvoking() const {
    return scene().hasCalls(*this);
}

void startRoutine(Component& owner, float seconds, std::function<void()> then) {
    // A destroyed owner drops the callable without a log line.
    if (owner.destroyed()) return;
    owner.scene().schedule(&owner, nullptr, std::move(then), seconds, 0.f);
}

}  // namespace platform
