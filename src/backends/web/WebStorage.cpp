// localStorage through small JavaScript functions. Every access may throw in a browser (storage
// disabled, quota exceeded, a sandboxed frame): each function catches and hands back the reason.
#include "backends/web/WebStorage.h"

#include <emscripten.h>

#include <cstdlib>
#include <memory>
#include <utility>

namespace web {
namespace {

struct FreeText {
    void operator()(char* p) const { std::free(p); }
};
using JsText = std::unique_ptr<char, FreeText>;

// The JavaScript below is kept out of the formatter, which does not know it and would split its
// operators. Each function hands its text back as malloc'ed UTF-8 (freed by JsText).
// clang-format off

// Returns the entry, null when it is missing, with its length in bytes in *length (an entry may
// hold a NUL); on a failure *failed is 1 and the text the reason. The text is encoded code point
// by code point: a lone surrogate, which storage keeps but no UTF-8 text holds, comes out as the
// three bytes of its number, which the settings parser refuses as ill-formed UTF-8 instead of a
// replacement character that would read as valid.
EM_JS(char*, farmhop_storage_get, (const char* key, int* length, int* failed), {
    let text;
    try {
        text = window.localStorage.getItem(UTF8ToString(key));
        if (text === null) return 0;
    } catch (e) {
        HEAP32[failed >> 2] = 1;
        text = String(e && e.name ? e.name + ": " + e.message : e);
    }
    const bytes = [];
    for (const ch of text) {
        const c = ch.codePointAt(0);
        if (c < 0x80) {
            bytes.push(c);
        } else if (c < 0x800) {
            bytes.push(0xc0 | (c >> 6), 0x80 | (c & 63));
        } else if (c < 0x10000) {
            bytes.push(0xe0 | (c >> 12), 0x80 | ((c >> 6) & 63), 0x80 | (c & 63));
        } else {
            bytes.push(0xf0 | (c >> 18), 0x80 | ((c >> 12) & 63), 0x80 | ((c >> 6) & 63), 0x80 | (c & 63));
        }
    }
    const p = _malloc(bytes.length + 1);
    HEAPU8.set(bytes, p);
    HEAPU8[p + bytes.length] = 0;
    HEAP32[length >> 2] = bytes.length;
    return p;
});

// Null on success, else the reason. The value is `length` bytes of UTF-8, NULs included.
EM_JS(char*, farmhop_storage_set, (const char* key, const char* value, int length), {
    try {
        const text = new TextDecoder().decode(HEAPU8.subarray(value, value + length));
        window.localStorage.setItem(UTF8ToString(key), text);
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
    int length = 0, failed = 0;
    JsText text(farmhop_storage_get(key_.c_str(), &length, &failed));
    if (!text) return {};
    std::string content(text.get(), static_cast<size_t>(length));
    if (failed) return {Read::Result::kFailed, "cannot read: " + content};
    return {Read::Result::kRead, std::move(content)};
}

std::optional<std::string> LocalStorageMedium::write(std::string_view content) {
    JsText error(farmhop_storage_set(key_.c_str(), content.data(), static_cast<int>(content.size())));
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
