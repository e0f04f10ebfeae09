// The registry of component kinds: each kind's name, its fields settable by name (scene data,
// template copies) and its bindable operations by name with their argument kind. Named calls,
// host messages, event bindings and scene data all resolve through it; an unknown name is an
// error where it is used.
//
// A component declares its bindings in a static `bind` beside its class:
//
//     void CarFactory::bind(platform::KindBuilder<CarFactory>& k) {
//         k.name("CarFactory");
//         k.field<&CarFactory::SpawnType>("SpawnType");
//         k.op<&CarFactory::Init>("Init");
//     }
//
// and kindOf<CarFactory>() builds and registers the kind on first use. An operation bound with
// `message` instead of `op` is also a host message: the host bridge delivers a host message only
// to such operations (taking the text, or nothing), never to an ordinary operation, whatever the
// host names.
#pragma once

#include "platform/core/Value.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace platform {

class Context;
class Component;
class Object;
class KindInfo;
class Tracked;

// Maps the objects and components of a copied tree to their copies; anything else maps to itself.
// A flat list, sorted on the first look-up: a copy adds a few dozen pairs and then only looks up,
// which costs no node allocation per pair.
class Remap {
  public:
    void add(const Tracked* from, Tracked* to) {
        pairs_.push_back({from, to, static_cast<uint32_t>(pairs_.size())});
        sorted_ = false;
    }
    template <class T>
    T* operator()(T* p) const {
        if (!p) return nullptr;
        Tracked* to = find(static_cast<const Tracked*>(p));
        return to ? static_cast<T*>(to) : p;
    }
    void reserve(size_t n) { pairs_.reserve(n); }

  private:
    struct Pair {
        const Tracked* from;
        Tracked* to;
        uint32_t order;  // of adding: a later pair for one original replaces an earlier one
    };
    Tracked* find(const Tracked* from) const;  // nullptr: not copied

    mutable std::vector<Pair> pairs_;
    mutable bool sorted_ = true;
};

// What a field needs from the scene-data loader: references resolved by path, errors reported
// with the place in the file.
class LoadContext {
  public:
    virtual ~LoadContext() = default;
    // A reference to a scene object or template, or nullptr after reporting an error. JSON null
    // gives nullptr without an error (check j.is_null() first where absence is allowed).
    virtual Object* resolveObject(const nlohmann::json& j) = 0;
    virtual Component* resolveComponent(const nlohmann::json& j, const KindInfo& kind) = 0;
    // Reports a problem with the value being loaded; the loader adds file and JSON pointer.
    virtual void error(const std::string& problem) = 0;
    // Descends into a member or element for error locations.
    virtual void push(const std::string& token) = 0;
    virtual void pop() = 0;
    // The game whose data is being loaded (its resources name clips and templates), or nullptr
    // for a reader fed outside any game.
    virtual Context* game() { return nullptr; }
    // A value a reader worked out from `j` alone (no reference, no error), kept for the reader
    // that `tag` names by a loader whose data outlives the load (a cache of parsed files), so
    // that a later load of the same data takes the value instead of reading it again. By
    // default nothing is kept: recall gives nullptr and remember does nothing.
    virtual std::shared_ptr<const void> recall(const nlohmann::json& j, const void* tag) {
        (void)j, (void)tag;
        return nullptr;
    }
    virtual void remember(const nlohmann::json& j, const void* tag, std::shared_ptr<const void> value) {
        (void)j, (void)tag, (void)value;
    }
};

struct OperationInfo {
    std::string name;
    ValueKind arg = ValueKind::None;
    bool hostMessage = false;  // bound with `message`: the host may reach it
    const KindInfo* owner = nullptr;
    // The value has already been converted to `arg`.
    void (*invoke)(Component& target, const Value& arg) = nullptr;
};

struct FieldInfo {
    std::string name;
    std::string typeName;
    void (*copy)(const Component& src, Component& dst, const Remap& remap) = nullptr;
    bool (*fromJson)(Component& dst, const nlohmann::json& j, LoadContext& ctx) = nullptr;
};

class KindInfo {
  public:
    const std::string& name() const { return name_; }
    const KindInfo* base() const { return base_; }
    bool isAbstract() const { return create_ == nullptr; }
    bool derivesFrom(const KindInfo& other) const;

    // Own and inherited fields (base first).
    std::vector<const FieldInfo*> allFields() const;
    // Calls fn with each of allFields(), without making the list.
    template <class F>
    void forEachField(F&& fn) const {
        if (base_) base_->forEachField(fn);
        for (const FieldInfo& f : fields_) fn(f);
    }
    const FieldInfo* findField(std::string_view name) const;
    // An operation of that name; with `arg` given, the one of that argument kind (or, for None,
    // without argument). With `arg` empty: the one without argument if there is one, else any.
    const OperationInfo* findOperation(std::string_view name) const;
    const OperationInfo* findOperation(std::string_view name, ValueKind arg) const;
    std::vector<const OperationInfo*> operations(std::string_view name) const;
    // Own and inherited operations (base first), every argument kind.
    std::vector<const OperationInfo*> allOperations() const;
    const std::vector<const KindInfo*>& companions() const { return companions_; }

    std::unique_ptr<Component> create() const;
    bool isInstance(const Component& c) const { return isInstance_(c); }

  private:
    template <class T>
    friend class KindBuilder;

    std::string name_;
    const KindInfo* base_ = nullptr;
    std::vector<FieldInfo> fields_;
    std::vector<OperationInfo> ops_;
    std::vector<const KindInfo*> companions_;
    std::unique_ptr<Component> (*create_)() = nullptr;
    bool (*isInstance_)(const Component&) = nullptr;
};

class Registry {
  public:
    static Registry& global();
    // Logs an error (and keeps the first) when another kind already has the name.
    void add(const KindInfo& kind);
    const KindInfo* find(std::string_view name) const;
    std::vector<const KindInfo*> all() const;

  private:
    // Looked up by a view of the name: a look-up makes no string.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, const KindInfo*, NameHash, std::equal_to<>> byName_;
    std::vector<const KindInfo*> order_;
};

template <class T>
const KindInfo& kindOf();

namespace detail {
template <class M>
struct MemberFn;
template <class C, class R, class... A>
struct MemberFn<R (C::*)(A...)> {
    using Class = C;
    static constexpr size_t arity = sizeof...(A);
    using Args = std::tuple<A...>;
};
template <class C, class R, class... A>
struct MemberFn<R (C::*)(A...) const> : MemberFn<R (C::*)(A...)> {};

template <class M>
struct MemberData;
template <class C, class F>
struct MemberData<F C::*> {
    using Class = C;
    using Field = F;
};

template <class A>
struct ArgTraits;
template <>
struct ArgTraits<bool> {
    static constexpr ValueKind kind = ValueKind::Bool;
    static bool get(const Value& v) { return v.asBool(); }
};
template <>
struct ArgTraits<int32_t> {
    static constexpr ValueKind kind = ValueKind::Int;
    static int32_t get(const Value& v) { return v.asInt(); }
};
template <>
struct ArgTraits<float> {
    static constexpr ValueKind kind = ValueKind::Float;
    static float get(const Value& v) { return v.asFloat(); }
};
template <>
struct ArgTraits<std::string> {
    static constexpr ValueKind kind = ValueKind::String;
    static const std::string& get(const Value& v) { return v.asString(); }
};
template <>
struct ArgTraits<Ref<Object>> {
    static constexpr ValueKind kind = ValueKind::Object;
    static Ref<Object> get(const Value& v) { return v.asObject(); }
};
template <>
struct ArgTraits<Object*> {
    static constexpr ValueKind kind = ValueKind::Object;
    static Object* get(const Value& v) { return v.asObject().get(); }
};
template <class A>
struct ArgTraits<const A&> : ArgTraits<A> {};
}  // namespace detail

template <class T, class = void>
struct FieldTraits;  // see FieldTraits.h

template <class T>
class KindBuilder {
  public:
    explicit KindBuilder(KindInfo& info) : info_(info) {}

    KindBuilder& name(std::string n) {
        info_.name_ = std::move(n);
        return *this;
    }
    // Inherit the fields and operations of a base kind (bind it with its own `bind`).
    template <class B>
    KindBuilder& base() {
        static_assert(std::is_base_of_v<B, T>);
        info_.base_ = &kindOf<B>();
        return *this;
    }
    // A companion kind that adding this kind to an object also adds, when missing.
    template <class C>
    KindBuilder& companion() {
        info_.companions_.push_back(&kindOf<C>());
        return *this;
    }
    template <auto Member>
    KindBuilder& field(std::string n);
    template <auto Method>
    KindBuilder& op(std::string n) {
        using F = detail::MemberFn<decltype(Method)>;
        static_assert(F::arity <= 1, "bindable operations take at most one argument");
        OperationInfo o;
        o.name = std::move(n);
        o.owner = &info_;
        if constexpr (F::arity == 0) {
            o.arg = ValueKind::None;
            o.invoke = [](Component& c, const Value&) { (static_cast<typename F::Class&>(c).*Method)(); };
        } else {
            using A = std::decay_t<std::tuple_element_t<0, typename F::Args>>;
            using AT = detail::ArgTraits<std::conditional_t<std::is_enum_v<A>, int32_t, A>>;
            o.arg = AT::kind;
            o.invoke = [](Component& c, const Value& v) {
                (static_cast<typename F::Class&>(c).*Method)(static_cast<A>(AT::get(v)));
            };
        }
        info_.ops_.push_back(std::move(o));
        return *this;
    }
    // An operation that is also a host message; it takes the message's text or nothing.
    template <auto Method>
    KindBuilder& message(std::string n) {
        using F = detail::MemberFn<decltype(Method)>;
        if constexpr (F::arity == 1)
            static_assert(
                std::is_same_v<std::decay_t<std::tuple_element_t<0, typename F::Args>>, std::string>,
                "a host message takes its text as a string, or nothing");
        op<Method>(std::move(n));
        info_.ops_.back().hostMessage = true;
        return *this;
    }

    // Called by kindOf once `bind` has run.
    void finish() {
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            info_.create_ = []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
        info_.isInstance_ = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
        if (info_.name_.empty()) info_.name_ = demangledName(typeid(T).name());
        Registry::global().add(info_);
    }

  private:
    KindInfo& info_;
};

template <class T>
const KindInfo& kindOf() {
    static const KindInfo& info = []() -> const KindInfo& {
        static KindInfo k;
        KindBuilder<T> b(k);
        T::bind(b);
        b.finish();
        return k;
    }();
    return info;
}

}  // namespace platform
