// The direct JSON reader: recursive descent over the text with no token buffer, runs of plain
// characters copied at once, numbers converted by std::from_chars (correctly rounded, as the
// library's strtod is). It follows the library's rules where they are choices: a number without
// fraction or exponent is an unsigned integer when not negative, a signed one when negative, and
// a float when it does not fit; a repeated key keeps its last value. Anything else it gives up on.
#include "platform/scene/SceneJson.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace platform {

namespace {

using nlohmann::json;

class PlainReader {
  public:
    explicit PlainReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    bool document(json& out) {
        skipSpace();
        if (!value(out, 0)) return false;
        skipSpace();
        return p_ == end_;
    }

  private:
    static constexpr int kMaxDepth = 256;

    void skipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    bool literal(std::string_view word) {
        if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
            return false;
        p_ += word.size();
        return true;
    }

    bool value(json& out, int depth) {
        if (p_ == end_) return false;
        switch (*p_) {
            case '{':
                return object(out, depth + 1);
            case '[':
                return array(out, depth + 1);
            case '"': {
                std::string s;
                if (!string(s)) return false;
                out = std::move(s);
                return true;
            }
            case 't':
                if (!literal("true")) return false;
                out = true;
                return true;
            case 'f':
                if (!literal("false")) return false;
                out = false;
                return true;
            case 'n':
                if (!literal("null")) return false;
                out = nullptr;
                return true;
            default:
                return number(out);
        }
    }

    bool object(json& out, int depth) {
        if (depth > kMaxDepth) return false;
        ++p_;  // '{'
        out = json::object();
        auto& members = out.get_ref<json::object_t&>();
        skipSpace();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        std::string key;
        while (true) {
            if (p_ == end_ || *p_ != '"') return false;
            key.clear();
            if (!string(key)) return false;
            skipSpace();
            if (p_ == end_ || *p_ != ':') return false;
            ++p_;
            skipSpace();
            // A repeated key keeps the last value, as the library's parser does.
            json& slot = members[key];
            if (!value(slot, depth)) return false;
            skipSpace();
            if (p_ == end_) return false;
            if (*p_ == '}') {
                ++p_;
                return true;
            }
            if (*p_ != ',') return false;
            ++p_;
            skipSpace();
        }
    }

    // Elements are read onto one stack shared by all arrays of the document, and each array is
    // made at its final size from its stretch of it: one allocation per array instead of one per
    // doubling (most arrays here are short, [x, y, z] above all).
    bool array(json& out, int depth) {
        if (depth > kMaxDepth) return false;
        ++p_;  // '['
        skipSpace();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            out = json::array();
            return true;
        }
        const size_t mark = elements_.size();
        while (true) {
            json element;
            if (!value(element, depth)) return false;
            elements_.push_back(std::move(element));
            skipSpace();
            if (p_ == end_) return false;
            if (*p_ == ']') {
                ++p_;
                break;
            }
            if (*p_ != ',') return false;
            ++p_;
            skipSpace();
        }
        const auto first = elements_.begin() + static_cast<std::ptrdiff_t>(mark);
        out = json::array_t(std::make_move_iterator(first), std::make_move_iterator(elements_.end()));
        elements_.erase(first, elements_.end());
        return true;
    }

    static bool continuation(unsigned char c, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        return c >= lo && c <= hi;
    }

    // Length of the well-formed UTF-8 sequence at p_ (its first byte at least 0x80), 0 if none.
    size_t utf8Length() const {
        const auto* u = reinterpret_cast<const unsigned char*>(p_);
        const size_t left = static_cast<size_t>(end_ - p_);
        const unsigned char c = u[0];
        auto has = [&](size_t n) { return left >= n; };
        if (c >= 0xC2 && c <= 0xDF) return has(2) && continuation(u[1]) ? 2 : 0;
        if (c == 0xE0) return has(3) && continuation(u[1], 0xA0) && continuation(u[2]) ? 3 : 0;
        if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
            return has(3) && continuation(u[1]) && continuation(u[2]) ? 3 : 0;
        if (c == 0xED) return has(3) && continuation(u[1], 0x80, 0x9F) && continuation(u[2]) ? 3 : 0;
        if (c == 0xF0)
            return has(4) && continuation(u[1], 0x90) && continuation(u[2]) && continuation(u[3]) ? 4 : 0;
        if (c >= 0xF1 && c <= 0xF3)
            return has(4) && continuation(u[1]) && continuation(u[2]) && continuation(u[3]) ? 4 : 0;
        if (c == 0xF4)
            return has(4) && continuation(u[1], 0x80, 0x8F) && continuation(u[2]) && continuation(u[3]) ? 4
                                                                                                        : 0;
        return 0;
    }

    bool string(std::string& out) {
        ++p_;  // '"'
        while (true) {
            const char* run = p_;
            while (p_ != end_) {
                const auto c = static_cast<unsigned char>(*p_);
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
                ++p_;
            }
            out.append(run, p_);
            if (p_ == end_) return false;
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c < 0x20) return false;
            if (c >= 0x80) {
                const size_t n = utf8Length();
                if (n == 0) return false;
                out.append(p_, n);
                p_ += n;
                continue;
            }
            // A backslash: the one-letter escapes; \u is left to the library.
            if (++p_ == end_) return false;
            switch (*p_) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                default:
                    return false;
            }
            ++p_;
        }
    }

    static bool digit(char c) { return c >= '0' && c <= '9'; }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    bool number(json& out) {
        const char* begin = p_;
        const char* q = p_;
        if (q != end_ && *q == '-') ++q;
        if (q == end_ || !digit(*q)) return false;
        if (*q == '0')
            ++q;
        else
            while (q != end_ && digit(*q)) ++q;
        bool integral = true;
        if (q != end_ && *q == '.') {
            integral = false;
            ++q;
            if (q == end_ || !digit(*q)) return false;
            while (q != end_ && digit(*q)) ++q;
        }
        if (q != end_ && (*q == 'e' || *q == 'E')) {
            integral = false;
            ++q;
            if (q != end_ && (*q == '+' || *q == '-')) ++q;
            if (q == end_ || !digit(*q)) return false;
            while (q != end_ && digit(*q)) ++q;
        }
        p_ = q;
        if (integral) {
            if (*begin == '-') {
                int64_t v = 0;
                auto r = std::from_chars(begin, q, v);
                if (r.ec == std::errc() && r.ptr == q) {
                    out = v;
                    return true;
                }
            } else {
                uint64_t v = 0;
                auto r = std::from_chars(begin, q, v);
                if (r.ec == std::errc() && r.ptr == q) {
                    out = v;
                    return true;
                }
            }
            // Too large for an integer: a float, as in the library.
        }
        double d = 0;
        if (!toDouble(begin, q, d)) return false;
        out = d;
        return true;
    }

    // Out of range (or anything odd): false, and the library decides (it reports an overflow).
    static bool toDouble(const char* begin, const char* end, double& d) {
#if defined(__cpp_lib_to_chars)
        auto r = std::from_chars(begin, end, d);
        return r.ec == std::errc() && r.ptr == end && std::isfinite(d);
#else
        // A standard library without floating-point from_chars (the browser build's): strtod, as
        // the library uses, on a terminated copy, when the locale writes decimals with a point.
        if (*std::localeconv()->decimal_point != '.') return false;
        const std::string token(begin, end);
        char* stop = nullptr;
        errno = 0;
        d = std::strtod(token.c_str(), &stop);
        return errno == 0 && stop == token.c_str() + token.size() && std::isfinite(d);
#endif
    }

    const char* p_;
    const char* end_;
    std::vector<json> elements_;
};

}  // namespace

std::optional<json> readPlainJson(std::string_view text) {
    json out;
    PlainReader reader(text);
    if (!reader.document(out)) return std::nullopt;
    return out;
}

json parseSceneJson(std::string_view text) {
    if (auto doc = readPlainJson(text)) return std::move(*doc);
    return json::parse(text);
}

}  // namespace platform
