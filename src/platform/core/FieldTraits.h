// How a field of each C++ type is copied into a template's copy (references into the copied tree
// are retargeted) and set from scene data (JSON, with references resolved by path). A kind
// declares its fields with KindBuilder::field; the type picks the traits.
#pragma once

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/Registry.h"
#include "platform/math/Curve.h"
#include "platform/math/MathTypes.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace platform {

class Object;
class Component;

std::string jsonTypeName(const nlohmann::json& j);

// Copies by plain assignment and ignores the Remap, so it suits only values that hold no reference
// into the copied tree. The traits of references and arrays do not inherit it.
template <class T>
struct FieldTraitsBase {
    static void copy(const T& src, T& dst, const Remap&) { dst = src; }
};

// The readers of the common field types; the JSON library itself is included only where data is
// read (FieldTraits.cpp and the loaders), so that component headers stay small.
bool boolFromJson(bool& dst, const nlohmann::json& j, LoadContext& ctx);
bool intFromJson(int32_t& dst, const nlohmann::json& j, LoadContext& ctx);
bool floatFromJson(float& dst, const nlohmann::json& j, LoadContext& ctx);
bool stringFromJson(std::string& dst, const nlohmann::json& j, LoadContext& ctx);
bool vec2FromJson(Vec2& dst, const nlohmann::json& j, LoadContext& ctx);
bool vec3FromJson(Vec3& dst, const nlohmann::json& j, LoadContext& ctx);
// A reference by path; JSON null gives nullptr and true.
bool objectRefFromJson(Object*& dst, const nlohmann::json& j, LoadContext& ctx);
bool componentRefFromJson(Component*& dst, const nlohmann::json& j, LoadContext& ctx, const KindInfo& kind);
// An array: `resize` sizes the destination, `element` reads element i of it from its JSON value.
bool arrayFromJson(const nlohmann::json& j, LoadContext& ctx, void* dst, void (*resize)(void* dst, size_t n),
                   bool (*element)(void* dst, size_t i, const nlohmann::json& e, LoadContext& ctx));

template <>
struct FieldTraits<bool> : FieldTraitsBase<bool> {
    static constexpr const char* name = "bool";
    static bool fromJson(bool& dst, const nlohmann::json& j, LoadContext& ctx) {
        return boolFromJson(dst, j, ctx);
    }
};

template <>
struct FieldTraits<int32_t> : FieldTraitsBase<int32_t> {
    static constexpr const char* name = "int";
    static bool fromJson(int32_t& dst, const nlohmann::json& j, LoadContext& ctx) {
        return intFromJson(dst, j, ctx);
    }
};

template <>
struct FieldTraits<float> : FieldTraitsBase<float> {
    static constexpr const char* name = "float";
    static bool fromJson(float& dst, const nlohmann::json& j, LoadContext& ctx) {
        return floatFromJson(dst, j, ctx);
    }
};

template <>
struct FieldTraits<std::string> : FieldTraitsBase<std::string> {
    static constexpr const char* name = "string";
    static bool fromJson(std::string& dst, const nlohmann::json& j, LoadContext& ctx) {
        return stringFromJson(dst, j, ctx);
    }
};

// Covers enum types with one partial specialization. The data gives the enumerator's number, which
// is cast as it stands, so renumbering an enum changes what existing scene data means.
template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> : FieldTraitsBase<E> {
    static constexpr const char* name = "enum";
    static bool fromJson(E& dst, const nlohmann::json& j, LoadContext& ctx) {
        // Reads through a local integer, as an int32_t& cannot bind to an E; a failed read returns
        // before dst is written.
        int32_t v = 0;
        if (!intFromJson(v, j, ctx)) return false;
        dst = static_cast<E>(v);
        return true;
    }
};

template <>
struct FieldTraits<Vec2> : FieldTraitsBase<Vec2> {
    static constexpr const char* name = "Vec2";
    static bool fromJson(Vec2& dst, const nlohmann::json& j, LoadContext& ctx) {
        return vec2FromJson(dst, j, ctx);
    }
};

template <>
struct FieldTraits<Vec3> : FieldTraitsBase<Vec3> {
    static constexpr const char* name = "Vec3";
    static bool fromJson(Vec3& dst, const nlohmann::json& j, LoadContext& ctx) {
        return vec3FromJson(dst, j, ctx);
    }
};

template <>
struct FieldTraits<Ref<Object>> {
    static constexpr const char* name = "object";
    static void copy(const Ref<Object>& src, Ref<Object>& dst, const Remap& r) {
        // An absent reference becomes an empty one without asking the remap; a present one is
        // replaced by whatever the remap gives for its target.
        dst = src ? Ref<Object>(r(src.get())) : Ref<Object>();
    }
    static bool fromJson(Ref<Object>& dst, const nlohmann::json& j, LoadContext& ctx) {
        // Null is a valid outcome: JSON null gives true with o null, which clears dst, while a
        // failure keeps the old reference.
        Object* o = nullptr;
        if (!objectRefFromJson(o, j, ctx)) return false;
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
        Component* c = nullptr;
        if (!componentRefFromJson(c, j, ctx, kindOf<T>())) return false;
        // The downcast is unchecked and relies on the kind passed above having limited the lookup
        // to T; a null c stays null.
        dst = Ref<T>(static_cast<T*>(c));
        return true;
    }
};

// T needs a default constructor, as both ways of filling an array resize it first. It cannot be
// bool, because std::vector<bool> hands out proxies that do not bind to bool&.
template <class T>
struct FieldTraits<std::vector<T>> {
    static constexpr const char* name = "array";
    // Goes through the element's own traits, so references inside arrays, nested ones included,
    // are retargeted too. Resizing also drops surplus elements: a dst of five copied from a src of
    // two ends with two.
    static void copy(const std::vector<T>& src, std::vector<T>& dst, const Remap& r) {
        dst.resize(src.size());
        for (size_t i = 0; i < src.size(); ++i) FieldTraits<T>::copy(src[i], dst[i], r);
    }
    static bool fromJson(std::vector<T>& dst, const nlohmann::json& j, LoadContext& ctx) {
        // Filled aside and moved into dst only on success, so when arrayFromJson reports failure
        // the old array stays whole.
        std::vector<T> out;
        // The vector travels as void*, and the two lambdas cast it back. They capture nothing and
        // so convert to plain function pointers, which lets the shared array reader work without
        // knowing T.
        bool ok = arrayFromJson(
            j, ctx, &out, [](void* v, size_t n) { static_cast<std::vector<T>*>(v)->resize(n); },
            [](void* v, size_t i, const nlohmann::json& e, LoadContext& c) {
                return FieldTraits<T>::fromJson((*static_cast<std::vector<T>*>(v))[i], e, c);
            });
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

// Records one member's name, type name and two accessors. Member is a template argument, so the
// lambdas need no capture to reach it. Entries are appended in call order, and a name given twice
// yields two entries.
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
        // The casts are unchecked: both components must really be of class C or derived from it.
        FieldTraits<F>::copy(static_cast<const C&>(src).*Member, static_cast<C&>(dst).*Member, r);
    };
    f.fromJson = [](Component& dst, const nlohmann::json& j, LoadContext& ctx) {
        return FieldTraits<F>::fromJson(static_cast<C&>(dst).*Member, j, ctx);
    };
    info_.fields_.push_back(std::move(f));
    return *this;
}

}  // namespace platform
