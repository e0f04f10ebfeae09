/*
 * Converts JSON values from scene data into field values and refuses those of the wrong type. The
 * readers share one contract: true means the destination was filled, false means the value was
 * refused, and the plain value readers also report the reason to the load context. Readers of
 * lists push the index of an element on the context while they deal with it, and each push needs
 * its pop on that return path too. A listener is read in two steps: eventBindingFromJson finds its
 * target, operation and argument, then eventFromJson hands them to the event's add callback.
 */
#include "platform/core/FieldTraits.h"

#include "platform/core/Component.h"
#include "platform/core/Event.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace platform {

// Gives the type with its article, ready to follow "found" in a message. The integer test has to
// come before the number test, because is_number() is true for integers as well.
std::string jsonTypeName(const nlohmann::json& j) {
    if (j.is_number_integer()) return "an integer";
    if (j.is_number()) return "a number";
    if (j.is_string()) return "a string";
    if (j.is_boolean()) return "a bool";
    if (j.is_null()) return "null";
    if (j.is_array()) return "an array";
    return "an object";
}

bool boolFromJson(bool& dst, const nlohmann::json& j, LoadContext& ctx) {
    // The comma expression reports the error and then yields false; dst keeps its earlier value.
    if (!j.is_boolean()) return ctx.error("expected a bool, found " + jsonTypeName(j)), false;
    dst = j.get<bool>();
    return true;
}

bool intFromJson(int32_t& dst, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_number_integer()) return ctx.error("expected an integer, found " + jsonTypeName(j)), false;
    // Read at 64 bits so that the range can be tested before narrowing: 3000000000 is reported
    // here, where a direct cast would change its value.
    auto v = j.get<int64_t>();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return ctx.error("integer out of the 32-bit range"), false;
    dst = static_cast<int32_t>(v);
    return true;
}

bool floatFromJson(float& dst, const nlohmann::json& j, LoadContext& ctx) {
    // Integers pass this test too, so 3 is read as 3.0.
    if (!j.is_number()) return ctx.error("expected a number, found " + jsonTypeName(j)), false;
    dst = j.get<float>();
    return true;
}

bool stringFromJson(std::string& dst, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_string()) return ctx.error("expected a string, found " + jsonTypeName(j)), false;
    dst = j.get<std::string>();
    return true;
}

namespace {
// Reads n floats, at most 3 because of the key table, from [1, 2] or {"x": 1, "y": 2}. Components
// are stored as they are read, so when element 1 is refused, element 0 has already been
// overwritten.
bool vecFromJson(float* out, int n, const nlohmann::json& j, LoadContext& ctx) {
    static const char* keys[] = {"x", "y", "z"};
    // An array of another length matches neither form and reaches the last error, which names the
    // expected count. Extra keys in the object form are ignored.
    if (j.is_array() && static_cast<int>(j.size()) == n) {
        for (int i = 0; i < n; ++i) {
            if (!j[i].is_number())
                return ctx.error("expected a number at element " + std::to_string(i)), false;
            out[i] = j[i].get<float>();
        }
        return true;
    }
    if (j.is_object()) {
        for (int i = 0; i < n; ++i) {
            auto it = j.find(keys[i]);
            if (it == j.end() || !it->is_number())
                return ctx.error(std::string("expected a number '") + keys[i] + "'"), false;
            out[i] = it->get<float>();
        }
        return true;
    }
    return ctx.error("expected an array of " + std::to_string(n) + " numbers, found " + jsonTypeName(j)),
           false;
}
}  // namespace

bool vec2FromJson(Vec2& dst, const nlohmann::json& j, LoadContext& ctx) {
    // Passes the address of x as the start of a float array, which relies on the other components
    // following it directly in the struct.
    return vecFromJson(&dst.x, 2, j, ctx);
}

bool vec3FromJson(Vec3& dst, const nlohmann::json& j, LoadContext& ctx) {
    return vecFromJson(&dst.x, 3, j, ctx);
}

bool objectRefFromJson(Object*& dst, const nlohmann::json& j, LoadContext& ctx) {
    dst = nullptr;
    // JSON null is a valid way to say "no reference", so it succeeds with a null dst. A null dst
    // together with false means that the reference did not resolve.
    if (j.is_null()) return true;
    dst = ctx.resolveObject(j);
    return dst != nullptr;
}

bool componentRefFromJson(Component*& dst, const nlohmann::json& j, LoadContext& ctx, const KindInfo& kind) {
    dst = nullptr;
    if (j.is_null()) return true;
    dst = ctx.resolveComponent(j, kind);
    return dst != nullptr;
}

// Works on an untyped dst, so one body serves every element type: the caller's two functions know
// the real container. Each element is written in place by index, which is why the resize comes
// first.
bool arrayFromJson(const nlohmann::json& j, LoadContext& ctx, void* dst, void (*resize)(void* dst, size_t n),
                   bool (*element)(void* dst, size_t i, const nlohmann::json& e, LoadContext& ctx)) {
    if (!j.is_array()) return ctx.error("expected an array, found " + jsonTypeName(j)), false;
    resize(dst, j.size());
    bool ok = true;
    for (size_t i = 0; i < j.size(); ++i) {
        ctx.push(std::to_string(i));
        // The element call stands before "&& ok" so that it still runs after an earlier failure;
        // swapped, the first bad element would hide the errors of the later ones.
        ok = element(dst, i, j[i], ctx) && ok;
        ctx.pop();
    }
    return ok;
}

bool eventFromJson(const nlohmann::json& j, LoadContext& ctx, ValueKind eventArg, void* ev,
                   std::string (*add)(void* ev, Component& target, const OperationInfo& op,
                                      const std::optional<Value>& arg, bool passEventArg)) {
    if (!j.is_array()) return ctx.error("expected an array of listeners, found " + jsonTypeName(j)), false;
    bool ok = true;
    for (size_t i = 0; i < j.size(); ++i) {
        ctx.push(std::to_string(i));
        Component* target = nullptr;
        const OperationInfo* op = nullptr;
        std::optional<Value> arg;
        bool passEventArg = false;
        // target and op are dereferenced only after success, which guarantees that both are
        // non-null. A refused entry does not stop the loop, so false can go with an event that
        // already holds the good listeners.
        if (eventBindingFromJson(j[i], ctx, eventArg, target, op, arg, passEventArg)) {
            std::string err = add(ev, *target, *op, arg, passEventArg);
            if (!err.empty()) {
                ctx.error(err);
                ok = false;
            }
        } else {
            ok = false;
        }
        ctx.pop();
    }
    return ok;
}

bool FieldTraits<Curve>::fromJson(Curve& dst, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_array()) return ctx.error("expected an array of keys, found " + jsonTypeName(j)), false;
    std::vector<Keyframe> keys;
    for (size_t i = 0; i < j.size(); ++i) {
        const auto& k = j[i];
        Keyframe kf;
        if (k.is_array() && k.size() == 2 && k[0].is_number() && k[1].is_number()) {
            kf.time = k[0].get<float>();
            kf.value = k[1].get<float>();
            // NaN marks a key whose tangents are still to be computed; JSON has no literal for it,
            // so a parsed tangent cannot be mistaken for the mark.
            kf.inTangent = kf.outTangent = std::numeric_limits<float>::quiet_NaN();  // linear, filled below
        } else if (k.is_object() && k.contains("time") && k.contains("value") && k["time"].is_number() &&
                   k["value"].is_number()) {
            kf.time = k["time"].get<float>();
            kf.value = k["value"].get<float>();
            // An object key that leaves out a tangent gets 0, a flat one, and is not touched by
            // the slope pass below.
            kf.inTangent = k.value("in", 0.f);
            kf.outTangent = k.value("out", 0.f);
        } else {
            ctx.push(std::to_string(i));
            ctx.error("expected a key [time, value] or {\"time\", \"value\", \"in\", \"out\"}");
            ctx.pop();
            return false;
        }
        keys.push_back(kf);
    }
    // Keys given as pairs get the slopes of their neighbouring segments (linear pieces).
    for (size_t i = 0; i < keys.size(); ++i) {
        if (!std::isnan(keys[i].inTangent)) continue;
        float in = 0.f, out = 0.f;
        // Neighbours at the same time would divide by zero, so the slope on that side stays 0.
        if (i > 0 && keys[i].time != keys[i - 1].time)
            in = (keys[i].value - keys[i - 1].value) / (keys[i].time - keys[i - 1].time);
        if (i + 1 < keys.size() && keys[i + 1].time != keys[i].time)
            out = (keys[i + 1].value - keys[i].value) / (keys[i + 1].time - keys[i].time);
        // An end key has one segment and uses its slope on both sides. For [0,0], [1,2], [3,3] the
        // slopes are 2 and 0.5, giving in/out pairs 2/2, 2/0.5 and 0.5/0.5. A lone key gets 0/0.
        keys[i].inTangent = i > 0 ? in : out;
        keys[i].outTangent = i + 1 < keys.size() ? out : in;
    }
    // Assigned only once all keys are read, so a refused key leaves the old curve in place.
    dst = Curve(std::move(keys));
    return true;
}

// Finds the kind first, because both the target lookup and the operation lookup need it. The
// outputs may be partly set when this returns false, so they count only on true.
bool eventBindingFromJson(const nlohmann::json& j, LoadContext& ctx, ValueKind eventArg, Component*& target,
                          const OperationInfo*& op, std::optional<Value>& arg, bool& passEventArg) {
    if (!j.is_object()) return ctx.error("expected a listener object, found " + jsonTypeName(j)), false;
    for (const char* key : {"target", "kind", "op"})
        if (!j.contains(key)) return ctx.error(std::string("listener has no '") + key + "'"), false;
    if (!j["kind"].is_string() || !j["op"].is_string())
        return ctx.error("listener 'kind' and 'op' must be strings"), false;
    const std::string kindName = j["kind"].get<std::string>();
    const KindInfo* kind = Registry::global().find(kindName);
    if (!kind) {
        ctx.push("kind");
        ctx.error("unknown component kind '" + kindName + "'");
        ctx.pop();
        return false;
    }
    ctx.push("target");
    target = ctx.resolveComponent(j["target"], *kind);
    ctx.pop();
    if (!target) return false;
    const std::string opName = j["op"].get<std::string>();
    passEventArg = j.value("eventArg", false);
    arg.reset();
    if (passEventArg) {
        // The event's own argument is a float, so an operation taking a float is preferred and one
        // taking an int is the fallback.
        op = kind->findOperation(opName, ValueKind::Float);
        if (!op) op = kind->findOperation(opName, ValueKind::Int);
    } else if (j.contains("arg")) {
        const auto& a = j["arg"];
        if (a.is_boolean()) {
            arg = Value(a.get<bool>());
            op = kind->findOperation(opName, ValueKind::Bool);
        } else if (a.is_number_integer()) {
            // For "arg": 5 an int operation wins; if there is none, a float operation of that name
            // gets 5.0. A value written as 5.0 is not an integer in JSON terms and tries only the
            // float form below.
            op = kind->findOperation(opName, ValueKind::Int);
            if (op)
                arg = Value(a.get<int32_t>());
            else if ((op = kind->findOperation(opName, ValueKind::Float)))
                arg = Value(a.get<float>());
        } else if (a.is_number()) {
            arg = Value(a.get<float>());
            op = kind->findOperation(opName, ValueKind::Float);
        } else if (a.is_string()) {
            arg = Value(a.get<std::string>());
            op = kind->findOperation(opName, ValueKind::String);
        } else if (a.is_object() && a.contains("object")) {
            // An object argument is wrapped as {"object": reference}, which tells it apart from a
            // plain string argument.
            ctx.push("arg");
            Object* o = ctx.resolveObject(a["object"]);
            ctx.pop();
            if (!o) return false;
            arg = Value(Ref<Object>(o));
            op = kind->findOperation(opName, ValueKind::Object);
        } else {
            ctx.push("arg");
            ctx.error("unsupported argument " + jsonTypeName(a));
            ctx.pop();
            return false;
        }
    } else {
        op = kind->findOperation(opName, ValueKind::None);
    }
    if (!op) {
        ctx.push("op");
        // Tells a name the kind lacks altogether from one that exists but only with other argument
        // types.
        if (kind->operations(opName).empty())
            ctx.error("component kind '" + kindName + "' has no operation '" + opName + "'");
        else
            ctx.error("operation '" + opName + "' of '" + kindName + "' does not take the bound argument");
        ctx.pop();
        return false;
    }
    (void)eventArg;
    return true;
}

}  // namespace platform
