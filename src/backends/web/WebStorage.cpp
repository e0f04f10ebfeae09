// localStorage through small JavaScript functions. Every access may throw in a browser (storage
// disabled, quota exceeded, a sandboxed frame): each function catches and hands back the reason.
#include "backends/web/WebStorage.h"

#include <emscripten.h>

#include <cstdlib>
#include <memory>

namespace web {
namespace {

// Strings handed from JavaScript are malloc'ed UTF-8; this frees them.
struct FreeText {
    void operator()(char* p) const { std::free(p); }
};
using JsText = std::unique_ptr<char, FreeText>;

// Returns the entry, null when it is missing; on a failure *failed is 1 and the text the reason.
EM_JS(char*, farmhop_storage_get, (const char* key, int* failed), {
    const toC = (s) = > {
        const n = lengthBytesUTF8(s) + 1;
        const p = _malloc(n);
        stringToUTF8(s, p, n);
        return p;
    };
    try {
        const value = window.localStorage.getItem(UTF8ToString(key));
        return value == = null ? 0 : toC(value);
    } catch (e) {
        HEAP32[failed >> 2] = 1;
        return toC(String(e && e.message || e));
    }
});

// Null on success, else the reason.
EM_JS(char*, farmhop_storage_set, (const char* key, const char* value), {
    try {
        window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
        return 0;
    } catch (e) {
        const s = String(e && e.name ? e.name + ": " + e.message : e);
        const n = lengthBytesUTF8(s) + 1;
        const p = _malloc(n);
        stringToUTF8(s, p, n);
        return p;
    }
});

// Moves the entry to the first free name of key+suffix, key+suffix-2, ...; returns
// "+NAME" on success, "-REASON" on failure.
EM_JS(char*, farmhop_storage_set_aside, (const char* key, const char* suffix), {
    let out;
    try {
        const from = UTF8ToString(key);
        const base = from + UTF8ToString(suffix);
        const storage = window.localStorage;
        let to = base;
        for (let n = 2; storage.getItem(to) != = null; ++n) to = base + "-" + n;
        storage.setItem(to, storage.getItem(from));
        storage.removeItem(from);
        out = "+" + to;
    } catch (e) {
        out = "-" + String(e && e.name ? e.name + ": " + e.message : e);
    }
    const n = lengthBytesUTF8(out) + 1;
    const p = _malloc(n);
    stringToUTF8(out, p, n);
    return p;
});

}  // namespace

std::string LocalStorageMedium::name() const {
    return "browser storage '" + key_ + "'";
}

platform::SettingsMedium::Read LocalStorageMedium::read() {
    int failed = 0;
    JsText text(farmhop_storage_get(key_.c_str(), &failed));
    if (failed) return {Read::Result::kFailed, "cannot read: " + std::string(text ? text.get() : "")};
    if (!text) return {};
    return {Read::Result::kRead, text.get()};
}

std::optional<std::string> LocalStorageMedium::write(std::string_view content) {
    const std::string value(content);
    JsText error(farmhop_storage_set(key_.c_str(), value.c_str()));
    if (error) return std::string(error.get());
    return std::nullopt;
}

platform::SettingsMedium::Aside LocalStorageMedium::setAside(std::string_view suffix) {
    const std::string tail(suffix);
    JsText result(farmhop_storage_set_aside(key_.c_str(), tail.c_str()));
    const std::string text = result ? result.get() : "-no answer";
    if (!text.empty() && text[0] == '+') return {text.substr(1), {}};
    return {{}, text.substr(1)};
}

}  // namespace web
