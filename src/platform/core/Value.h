// Value: the argument of a bindable operation, as scene data, named calls, host messages and the
// simulator's `call` hand it over. Conversions between kinds are explicit and reported.
#pragma once

#include "platform/core/Ref.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

class Object;

enum class ValueKind { None, Bool, Int, Float, String, Object };

const char* valueKindName(ValueKind k);

class Value {
  public:
    Value() = default;
    Value(bool b) : v_(b) {}
    Value(int32_t i) : v_(i) {}
    Value(float f) : v_(f) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(Ref<Object> o) : v_(o) {}

    ValueKind kind() const { return static_cast<ValueKind>(v_.index()); }
    bool isNone() const { return kind() == ValueKind::None; }

    bool asBool() const { return std::get<bool>(v_); }
    int32_t asInt() const { return std::get<int32_t>(v_); }
    float asFloat() const { return std::get<float>(v_); }
    const std::string& asString() const { return std::get<std::string>(v_); }
    const Ref<Object>& asObject() const { return std::get<Ref<Object>>(v_); }

    std::string describe() const;

  private:
    std::variant<std::monostate, bool, int32_t, float, std::string, Ref<Object>> v_;
};

// Converts text to a value of the given kind (true/false/1/0 for bool; decimal numbers);
// nullopt when the text does not fit. Object values cannot be made from text here.
std::optional<Value> valueFromText(std::string_view text, ValueKind kind);

// Converts between kinds where it loses nothing meaningful: int -> float, float with an
// integral value -> int, anything -> the same kind. nullopt otherwise.
std::optional<Value> convertValue(const Value& v, ValueKind kind);

}  // namespace platform
