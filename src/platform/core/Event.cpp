/*
 * Builds, fires and retargets listeners that are bound by operation name instead of by a callable.
 * Construction checks the argument against the operation's declared kind and stores it already
 * converted, so firing needs no further check of the fixed argument. Remapping yields a binding
 * for a copied object tree, sharing the same operation record but pointing at the copy's objects.
 */
#include "platform/core/Event.h"

#include "platform/core/Component.h"

#include <fmt/format.h>

namespace platform {

std::string makeEventBinding(Component& target, const OperationInfo& op, std::optional<Value> fixedArg,
                             bool passEventArg, ValueKind eventArg, EventBinding& out) {
    // Target and operation are filled in before the checks, so on an error `out` is only partly
    // set and must be dropped, as addBinding does.
    out = EventBinding{};
    out.target = Ref<Component>(&target);
    out.op = &op;
    if (passEventArg) {
        if (eventArg == ValueKind::None)
            return fmt::format("'{}' cannot take the event's argument: the event passes none", op.name);
        // Int passes as well as Float because invokeEventBinding converts the event's float when
        // it fires.
        if (op.arg != ValueKind::Float && op.arg != ValueKind::Int)
            return fmt::format("'{}' takes {} but the event passes a float", op.name, valueKindName(op.arg));
        out.passEventArg = true;
        return {};
    }
    if (op.arg == ValueKind::None) {
        if (fixedArg && !fixedArg->isNone())
            return fmt::format("'{}' takes no argument, but one is bound", op.name);
        return {};
    }
    if (!fixedArg)
        return fmt::format("'{}' takes {} but no argument is bound", op.name, valueKindName(op.arg));
    // The fixed argument is stored in the operation's own kind, not the kind it was given in.
    auto converted = convertValue(*fixedArg, op.arg);
    if (!converted)
        return fmt::format("'{}' takes {} but {} is bound", op.name, valueKindName(op.arg),
                           fixedArg->describe());
    out.arg = std::move(*converted);
    return {};
}

void invokeEventBinding(const EventBinding& b, const Value* eventArg) {
    Component* target = b.target.get();
    if (!target) return;
    if (b.passEventArg && eventArg) {
        if (b.op->arg == ValueKind::Int) {
            // The event passes a float; an int operation gets it truncated toward zero.
            b.op->invoke(*target, Value(static_cast<int32_t>(eventArg->asFloat())));
        } else {
            b.op->invoke(*target, *eventArg);
        }
        return;
    }
    b.op->invoke(*target, b.arg);
}

// A cleared or dead target becomes an empty reference, which invokeEventBinding then skips. An
// object argument is retargeted too; other argument kinds are plain copies.
EventBinding remapEventBinding(const EventBinding& b, const Remap& remap) {
    EventBinding c = b;
    c.target = b.target ? Ref<Component>(remap(b.target.get())) : Ref<Component>();
    if (b.arg.kind() == ValueKind::Object && b.arg.asObject())
        c.arg = Value(Ref<Object>(remap(b.arg.asObject().get())));
    return c;
}

}  // namespace platform
