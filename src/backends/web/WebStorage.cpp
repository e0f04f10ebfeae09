// localStorage through small JavaScript functions. Every access may throw in a browser (storage
// disabled, quota exceeded, a sandboxed frame): each function catches and hands back the reason.
#include "backends/web/WebStorage.h"

#include <emscripten.h>

#include <cstdlib>
#include <memory>

namespace web {
namespace {

struct FreeText {
    void operator()(char* p) const { std::free(p); }
};
using JsText = std::unique_ptr<char, FreeText>;

// The JavaScript below is kept out of the formatter, which does not know it and would split its
// operators. Each function hands its text back as malloc'ed UTF-8 (freed by JsText).
// clang-format off

// Returns the entry, null when it is missing; on a failure *failed is 1 and the text the reason.
EM_JS(char*, farmhop_storage_get, (const char* key, int* failed), {
    let text;
    try {
        text = window.localStorage.getItem(UTF8ToString(key));
        if (text === null) return 0;
    } catch (e) {
        HEAP32[failed >> 2] = 1;
        text = String(e && e.name ? e.name + ": " + e.message : e);
    }
    const size = lengthBytesUTF8(text) + 1;
    const p = _malloc(size);
    stringToUTF8(text, p, size);
    return p;
});

// Null on success, else the reason.
EM_JS(char*, farmhop_storage_set, (const char* key, const char* value), {
    try {
        window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
        return 0;
    } catch (e) {
        const text = String(e && e.name ? e.name + ": " + e.message : e);
        const size = lengthBytesUTF8(text) + 1;
        const p = _malloc(size);
        stringToUTF8(text, p, size);
        return p;
    }
});

// Moves the entry to the first free name of key+suffix, key+suffix-2, ...; returns "+NAME" on
// success, "-REASON" on failure.
EM_JS(char*, farmhop_storage_set_aside, (const char* key, const char* suffix), {
    let text;
    try {
        const from = UTF8ToString(key);
        const base = from + UTF8ToString(suffix);
        const storage = window.localStorage;
        let to = base;
        for (let n = 2; storage.getItem(to) !== null; ++n) to = base + "-" + n;
        storage.setItem(to, storage.getItem(from));
        storage.removeItem(from);
        text = "+" + to;
    } catch (e) {
        text = "-" + String(e && e.name ? e.name + ": " + e.message : e);
    }
    const size = lengthBytesUTF8(text) + 1;
    const p = _malloc(size);
    stringToUTF8(text, p, size);
    return p;
});

// clang-format on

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
