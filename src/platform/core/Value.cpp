/*
 * Turns tagged values into log text, parses text into a value of a requested kind, and converts
 * values between kinds. Each switch on the kind picks the accessor to use, because reading a value
 * as another kind makes std::get throw. Parsing and conversion report a misfit as nullopt, so
 * callers must check the result before using it.
 */
#include "platform/core/Value.h"

#include "platform/core/Object.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace platform {

const char* valueKindName(ValueKind k) {
    switch (k) {
        case ValueKind::None:
            return "none";
        case ValueKind::Bool:
            return "bool";
        case ValueKind::Int:
            return "int";
        case ValueKind::Float:
            return "float";
        case ValueKind::String:
            return "string";
        case ValueKind::Object:
            return "object";
    }
    return "?";
}

std::string Value::describe() const {
    switch (kind()) {
        case ValueKind::None:
            return "(none)";
        case ValueKind::Bool:
            return asBool() ? "true" : "false";
        case ValueKind::Int:
            return std::to_string(asInt());
        case ValueKind::Float:
            return fmt::format("{}", asFloat());
        case ValueKind::String:
            return fmt::format("\"{}\"", asString());
        case ValueKind::Object: {
            // A destroyed object reads as null through its Ref, so the name is touched only after
            // this check.
            auto* o = asObject().get();
            return o ? fmt::format("object '{}'", o->name()) : "(absent object)";
        }
    }
    return "?";
}

std::optional<Value> valueFromText(std::string_view t, ValueKind kind) {
    switch (kind) {
        case ValueKind::None:
            // Only empty text stands for no argument; "x" is refused rather than dropped.
            return t.empty() ? std::optional<Value>(Value()) : std::nullopt;
        case ValueKind::String:
            return Value(std::string(t));
        case ValueKind::Bool:
            if (t == "true" || t == "1") return Value(true);
            if (t == "false" || t == "0") return Value(false);
            return std::nullopt;
        case ValueKind::Int: {
            int32_t v = 0;
            auto r = std::from_chars(t.data(), t.data() + t.size(), v);
            // from_chars stops at the first character that doesn't fit, so the end check refuses
            // "12x"; a number beyond int32_t sets ec.
            if (r.ec != std::errc() || r.ptr != t.data() + t.size() || t.empty()) return std::nullopt;
            return Value(v);
        }
        case ValueKind::Float: {
            // strtof needs a terminating null, which a string_view doesn't promise, hence the
            // copy.
            std::string s(t);
            char* end = nullptr;
            float v = std::strtof(s.c_str(), &end);
            // "nan", "inf" and numbers beyond float's range are not numbers a field or an
            // operation can use: refused like any other text that is not one.
            if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
            return Value(v);
        }
        case ValueKind::Object:
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<Value> convertValue(const Value& v, ValueKind kind) {
    if (v.kind() == kind) return v;
    if (kind == ValueKind::Float && v.kind() == ValueKind::Int) return Value(static_cast<float>(v.asInt()));
    if (kind == ValueKind::Int && v.kind() == ValueKind::Float) {
        float f = v.asFloat();
        // Casting a float outside int32_t's range is undefined, so the bound is tested before the
        // cast. 3.0 becomes 3, while 3.5 fails the floor test and yields nullopt.
        if (std::isfinite(f) && std::floor(f) == f && std::fabs(f) < 2147483520.f)
            return Value(static_cast<int32_t>(f));
    }
    return std::nullopt;
}

}  // namespace platform
