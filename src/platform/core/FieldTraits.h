// How a field of each C++ type is copied into a template's copy (references into the copied tree
// are retargeted) and set from scene data (JSON, with references resolved by path). A kind
// declares its fields with KindBuilder::field; the type picks the traits.
#pragma once

#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "platform/core/Registry.h"
#include "platform/math/Curve.h"
#include "platform/math/Math.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace platform {

class Object;
class Component;

std::string jsonTypeName(const nlohmann::json& j);

template <class T>
struct FieldTraitsBase {
    static void copy(const T& src, T& dst, const Remap&) { dst = src; }
};

template <>
struct FieldTraits<bool> : FieldTraitsBase<bool> {
    static constexpr const char* name = "bool";
    static bool fromJson(bool& dst, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_boolean()) return ctx.error("expected a bool, found " + jsonTypeName(j)), false;
        dst = j.get<bool>();
        return true;
    }
};

template <>
struct FieldTraits<int32_t> : FieldTraitsBase<int32_t> {
    static constexpr const char* name = "int";
    static bool fromJson(int32_t& dst, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_number_integer()) return ctx.error("expected an integer, found " + jsonTypeName(j)), false;
        auto v = j.get<int64_t>();
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
            return ctx.error("integer out of the 32-bit range"), false;
        dst = static_cast<int32_t>(v);
        return true;
    }
};

template <>
struct FieldTraits<float> : FieldTraitsBase<float> {
    static constexpr const char* name = "float";
    static bool fromJson(float& dst, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_number()) return ctx.error("expected a number, found " + jsonTypeName(j)), false;
        dst = j.get<float>();
        return true;
    }
};

template <>
struct FieldTraits<std::string> : FieldTraitsBase<std::string> {
    static constexpr const char* name = "string";
    static bool fromJson(std::string& dst, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_string()) return ctx.error("expected a string, found " + jsonTypeName(j)), false;
        dst = j.get<std::string>();
        return true;
    }
};

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> : FieldTraitsBase<E> {
    static constexpr const char* name = "enum";
    static bool fromJson(E& dst, const nlohmann::json& j, LoadContext& ctx) {
        int32_t v = 0;
        if (!FieldTraits<int32_t>::fromJson(v, j, ctx)) return false;
        dst = static_cast<E>(v);
        return true;
    }
};

namespace detail {
inline bool vecFromJson(float* out, int n, const nlohmann::json& j, LoadContext& ctx) {
    static const char* keys[] = {"x", "y", "z"};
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
}  // namespace detail

template <>
struct FieldTraits<Vec2> : FieldTraitsBase<Vec2> {
    static constexpr const char* name = "Vec2";
    static bool fromJson(Vec2& dst, const nlohmann::json& j, LoadContext& ctx) {
        return detail::vecFromJson(&dst.x, 2, j, ctx);
    }
};

template <>
struct FieldTraits<Vec3> : FieldTraitsBase<Vec3> {
    static constexpr const char* name = "Vec3";
    static bool fromJson(Vec3& dst, const nlohmann::json& j, LoadContext& ctx) {
        return detail::vecFromJson(&dst.x, 3, j, ctx);
    }
};

template <>
struct FieldTraits<Ref<Object>> {
    static constexpr const char* name = "object";
    static void copy(const Ref<Object>& src, Ref<Object>& dst, const Remap& r) {
        dst = src ? Ref<Object>(r(src.get())) : Ref<Object>();
    }
    static bool fromJson(Ref<Object>& dst, const nlohmann::json& j, LoadContext& ctx) {
        if (j.is_null()) {
            dst = nullptr;
            return true;
        }
        Object* o = ctx.resolveObject(j);
        if (!o) return false;
        dst = Ref<Object>(o);
        return true;
    }
};

template <class T>
struct FieldTraits<Ref<T>, std::enable_if_t<!std::is_same_v<T, Object>>> {
    static constexpr const char* name = "component";
    static void copy(const Ref<T>& src, Ref<T>& dst, const Remap& r) {
        dst = src ? Ref<T>(r(src.get())) : Ref<T>();
    }
    static bool fromJson(Ref<T>& dst, const nlohmann::json& j, LoadContext& ctx) {
        if (j.is_null()) {
            dst = nullptr;
            return true;
        }
        Component* c = ctx.resolveComponent(j, kindOf<T>());
        if (!c) return false;
        dst = Ref<T>(static_cast<T*>(c));
        return true;
    }
};

template <class T>
struct FieldTraits<std::vector<T>> {
    static constexpr const char* name = "array";
    static void copy(const std::vector<T>& src, std::vector<T>& dst, const Remap& r) {
        dst.resize(src.size());
        for (size_t i = 0; i < src.size(); ++i) FieldTraits<T>::copy(src[i], dst[i], r);
    }
    static bool fromJson(std::vector<T>& dst, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_array()) return ctx.error("expected an array, found " + jsonTypeName(j)), false;
        std::vector<T> out(j.size());
        bool ok = true;
        for (size_t i = 0; i < j.size(); ++i) {
            ctx.push(std::to_string(i));
            ok = FieldTraits<T>::fromJson(out[i], j[i], ctx) && ok;
            ctx.pop();
        }
        if (ok) dst = std::move(out);
        return ok;
    }
};

template <>
struct FieldTraits<Curve> : FieldTraitsBase<Curve> {
    static constexpr const char* name = "curve";
    // [[time, value], ...] (linear between keys) or [{"time", "value", "in", "out"}, ...].
    static bool fromJson(Curve& dst, const nlohmann::json& j, LoadContext& ctx);
};

// Scene data lists an event's listeners as
//   [{"target": PATH, "kind": KIND, "op": NAME, "arg": VALUE}]   fixed argument (optional)
//   [{"target": PATH, "kind": KIND, "op": NAME, "eventArg": true}] the event's own argument
bool eventBindingFromJson(const nlohmann::json& j, LoadContext& ctx, ValueKind eventArg, Component*& target,
                          const OperationInfo*& op, std::optional<Value>& arg, bool& passEventArg);

template <class... A>
struct FieldTraits<BasicEvent<A...>> {
    static constexpr const char* name = "event";
    static void copy(const BasicEvent<A...>& src, BasicEvent<A...>& dst, const Remap& r) {
        dst.copyBindingsFrom(src, r);
    }
    static bool fromJson(BasicEvent<A...>& dst, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_array())
            return ctx.error("expected an array of listeners, found " + jsonTypeName(j)), false;
        bool ok = true;
        for (size_t i = 0; i < j.size(); ++i) {
            ctx.push(std::to_string(i));
            Component* target = nullptr;
            const OperationInfo* op = nullptr;
            std::optional<Value> arg;
            bool passEventArg = false;
            if (eventBindingFromJson(j[i], ctx, BasicEvent<A...>::kArgKind, target, op, arg, passEventArg)) {
                std::string err = dst.addBinding(*target, *op, arg, passEventArg);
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
};

template <class T>
template <auto Member>
KindBuilder<T>& KindBuilder<T>::field(std::string n) {
    using D = detail::MemberData<decltype(Member)>;
    using F = typename D::Field;
    using C = typename D::Class;
    FieldInfo f;
    f.name = std::move(n);
    f.typeName = FieldTraits<F>::name;
    f.copy = [](const Component& src, Component& dst, const Remap& r) {
        FieldTraits<F>::copy(static_cast<const C&>(src).*Member, static_cast<C&>(dst).*Member, r);
    };
    f.fromJson = [](Component& dst, const nlohmann::json& j, LoadContext& ctx) {
        return FieldTraits<F>::fromJson(static_cast<C&>(dst).*Member, j, ctx);
    };
    info_.fields_.push_back(std::move(f));
    return *this;
}

}  // namespace platform
