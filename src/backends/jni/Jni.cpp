// The JNI helpers: thread attachment, exceptions, local frames, text conversion.
#include "backends/jni/Jni.h"

#include "platform/log/Log.h"

#include <fmt/format.h>

#include <type_traits>
#include <vector>

namespace jni {

namespace {

// The Java runtimes declare AttachCurrentThread with void** (desktop) or JNIEnv** (phone).
template <class Vm>
jint attachThread(Vm* vm, JNIEnv** env, JavaVMAttachArgs* args) {
    // Only a template can discard the branch that does not fit the runtime's declaration; in an
    // ordinary function both calls would have to compile.
    if constexpr (std::is_invocable_v<decltype(&Vm::AttachCurrentThread), Vm*, JNIEnv**, void*>)
        return vm->AttachCurrentThread(env, args);
    else
        return vm->AttachCurrentThread(reinterpret_cast<void**>(env), args);
}

// Detaches the thread from the machine when the thread ends, if this code attached it.
struct Attachment {
    // Stays null until an attach succeeds, so the destructor detaches only a thread that this code
    // attached.
    JavaVM* vm = nullptr;
    ~Attachment() {
        if (vm) vm->DetachCurrentThread();
    }
};

}  // namespace

// GetEnv decides first: a thread the machine already knows returns on JNI_OK without touching the
// attachment object, so a Java thread is never detached from here. An answer other than JNI_OK or
// JNI_EDETACHED, such as an unsupported version, gives nullptr.
JNIEnv* threadEnv(JavaVM* vm) {
    if (!vm) return nullptr;
    JNIEnv* env = nullptr;
    const jint got = vm->GetEnv(reinterpret_cast<void**>(&env), kVersion);
    if (got == JNI_OK) return env;
    if (got != JNI_EDETACHED) return nullptr;
    thread_local Attachment attachment;
    JavaVMAttachArgs args{kVersion, const_cast<char*>("farmhop"), nullptr};
    if (attachThread(vm, &env, &args) != JNI_OK) return nullptr;
    attachment.vm = vm;
    return env;
}

bool cleared(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

bool failed(JNIEnv* env, std::string_view context, const std::function<void(const std::string&)>& say) {
    if (!env->ExceptionCheck()) return false;
    jthrowable thrown = env->ExceptionOccurred();
    env->ExceptionClear();
    // The description is the exception's toString(), which names its class and message. Asking
    // for it may throw in turn; that is cleared and a plain description used instead.
    std::string what = "an exception that could not be described";
    if (thrown) {
        LocalFrame frame(env, 4);
        jclass throwable = env->FindClass("java/lang/Throwable");
        jmethodID toString =
            throwable ? env->GetMethodID(throwable, "toString", "()Ljava/lang/String;") : nullptr;
        jobject text = toString ? env->CallObjectMethod(thrown, toString) : nullptr;
        if (!cleared(env) && text) what = fromJava(env, static_cast<jstring>(text));
        env->DeleteLocalRef(thrown);
    }
    platform::logTo(say, fmt::format("{}: {}", context, what));
    return true;
}

LocalFrame::LocalFrame(JNIEnv* env, jint capacity) : env_(env), ok_(env->PushLocalFrame(capacity) == 0) {
    // A failed push leaves an OutOfMemoryError pending, which would get in the way of the caller's
    // next JNI call.
    if (!ok_) cleared(env_);
}

LocalFrame::~LocalFrame() {
    // Popping without a successful push would release references of the caller's frame.
    if (ok_) env_->PopLocalFrame(nullptr);
}

std::string fromJava(JNIEnv* env, jstring text) {
    std::string out;
    if (!text) return out;
    const jsize length = env->GetStringLength(text);
    if (length <= 0) return out;
    // A kept buffer per thread: messages arrive from many threads, steadily.
    thread_local std::vector<jchar> units;
    units.resize(static_cast<size_t>(length));
    env->GetStringRegion(text, 0, length, units.data());
    if (cleared(env)) return out;
    out.reserve(static_cast<size_t>(length));
    auto put = [&out](uint32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    };
    for (size_t i = 0; i < units.size(); ++i) {
        const uint32_t u = units[i];
        // A high surrogate followed by a low one makes one code point: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, which put writes as F0 9F 98 80. The bounds test comes
        // before units[i + 1] is read, so a high surrogate at the very end falls to the next
        // branch.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            put(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u < 0xE000) {
            put(0xFFFD);
        } else {
            put(u);
        }
    }
    return out;
}

jstring toJava(JNIEnv* env, std::string_view text) {
    thread_local std::vector<jchar> units;
    units.clear();
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        // Defaults for bad input: one replacement character, one byte consumed. C3 41 therefore
        // becomes U+FFFD and then 'A', since the byte after the bad one is examined afresh.
        uint32_t c = 0xFFFD;
        size_t len = 1;
        // The lead byte tells how many continuation bytes must follow; 4 marks a byte that cannot
        // start a character. For C3 A9 need is 1, the mask 0x1F leaves 3, and (3 << 6) | 0x29
        // gives 0xE9.
        size_t need = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : 4;
        if (need == 0) {
            c = b;
        } else if (need <= 3) {
            uint32_t v = b & (0x3Fu >> need);
            bool ok = true;
            for (size_t k = 1; ok && k <= need; ++k) {
                if (i + k >= n || (s[i + k] & 0xC0) != 0x80)
                    ok = false;
                else
                    v = (v << 6) | (s[i + k] & 0x3Fu);
            }
            // Overlong forms, surrogates and values past U+10FFFF are not text.
            static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
            if (ok && v >= kMin[need] && v <= 0x10FFFF && !(v >= 0xD800 && v < 0xE000)) {
                c = v;
                len = need + 1;
            }
        }
        if (c >= 0x10000) {
            // The inverse of the pairing in fromJava: 0x1F600 less 0x10000 is 0xF600, whose upper
            // ten bits give D83D and lower ten DE00.
            units.push_back(static_cast<jchar>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<jchar>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<jchar>(c));
        }
        i += len;
    }
    // An empty vector may have a null data(), so empty text passes a real address with length 0.
    static const jchar kNone = 0;
    jstring out = env->NewString(units.empty() ? &kNone : units.data(), static_cast<jsize>(units.size()));
    if (cleared(env)) return nullptr;
    return out;
}

std::string slashed(std::string_view classPath) {
    std::string out(classPath);
    for (char& c : out)
        if (c == '.') c = '/';
    return out;
}

}  // namespace jni
