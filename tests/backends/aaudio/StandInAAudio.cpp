// A stand-in for the phone's libaaudio.so on machines that have none: exactly the functions in
// aaudio-functions.txt, behaving as the platform's reference describes them closely enough for the
// sink to be tested. A started stream calls its data callback from a thread of its own, one burst at
// a time, paced to the wall clock like a device; everything it is given is appended to one wave file
// shared by every stream of the process. Set by the environment, read when a stream opens:
//   FARMHOP_STANDIN_AAUDIO_WAV            the wave file (32-bit float; none: the frames are dropped)
//   FARMHOP_STANDIN_AAUDIO_RATE           the device's rate (48000)
//   FARMHOP_STANDIN_AAUDIO_DISCONNECT_AT  after this many frames in all, the stream's device goes away:
//                                         no more data callbacks, and its error callback is called
//                                         once with AAUDIO_ERROR_DISCONNECTED (from the stream's thread,
//                                         after its last data callback)
#include "backends/aaudio/AAudioApi.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#define STANDIN_EXPORT __attribute__((visibility("default")))

struct AAudioStreamBuilderStruct {
    int32_t direction = AAUDIO_DIRECTION_OUTPUT;
    int32_t format = AAUDIO_FORMAT_UNSPECIFIED;
    int32_t channels = 0;
    int32_t rate = 0;
    int32_t sharing = AAUDIO_SHARING_MODE_SHARED;
    int32_t performance = AAUDIO_PERFORMANCE_MODE_NONE;
    AAudioStream_dataCallback data = nullptr;
    void* dataUser = nullptr;
    AAudioStream_errorCallback error = nullptr;
    void* errorUser = nullptr;
};

struct AAudioStreamStruct {
    AAudioStreamBuilderStruct settings;
    int32_t burst = 0;
    int32_t bufferSize = 0;
    std::atomic<bool> running{false};
    std::thread thread;
};

namespace {

// The process's one output: where every stream's frames go, in the order they were played.
struct Output {
    std::mutex mutex;
    FILE* file = nullptr;
    uint64_t frames = 0;  // written by every stream so far
    bool disconnected = false;
    int channels = 2;

    void open() {
        if (file) return;
        const char* path = std::getenv("FARMHOP_STANDIN_AAUDIO_WAV");
        if (!path || !*path) return;
        file = std::fopen(path, "wb");
        header();
    }
    // A 32-bit float wave header for what has been written so far.
    void header() {
        if (!file) return;
        const uint32_t rate = static_cast<uint32_t>(deviceRate());
        const uint32_t bytes = static_cast<uint32_t>(frames * 4 * static_cast<uint64_t>(channels));
        const uint16_t ch = static_cast<uint16_t>(channels), fmt = 3, bits = 32;
        const uint16_t align = static_cast<uint16_t>(4 * channels);
        const uint32_t byteRate = rate * align, riff = 36 + bytes, fmtSize = 16;
        std::fseek(file, 0, SEEK_SET);
        std::fwrite("RIFF", 1, 4, file);
        std::fwrite(&riff, 4, 1, file);
        std::fwrite("WAVEfmt ", 1, 8, file);
        std::fwrite(&fmtSize, 4, 1, file);
        std::fwrite(&fmt, 2, 1, file);
        std::fwrite(&ch, 2, 1, file);
        std::fwrite(&rate, 4, 1, file);
        std::fwrite(&byteRate, 4, 1, file);
        std::fwrite(&align, 2, 1, file);
        std::fwrite(&bits, 2, 1, file);
        std::fwrite("data", 1, 4, file);
        std::fwrite(&bytes, 4, 1, file);
        std::fseek(file, 0, SEEK_END);
    }
    static int32_t deviceRate() {
        const char* r = std::getenv("FARMHOP_STANDIN_AAUDIO_RATE");
        const int v = r ? std::atoi(r) : 0;
        return v >= 8000 ? v : 48000;
    }
    static uint64_t disconnectAt() {
        const char* d = std::getenv("FARMHOP_STANDIN_AAUDIO_DISCONNECT_AT");
        return d ? std::strtoull(d, nullptr, 10) : 0;
    }
};

Output& output() {
    static Output o;
    return o;
}

void play(AAudioStream* s) {
    const int32_t rate = s->settings.rate;
    const int32_t ch = s->settings.channels;
    std::vector<float> buffer(static_cast<size_t>(s->burst) * static_cast<size_t>(ch));
    const auto begin = std::chrono::steady_clock::now();
    uint64_t played = 0;
    const uint64_t cut = Output::disconnectAt();
    bool lostDevice = false;
    while (s->running.load(std::memory_order_acquire)) {
        {
            std::lock_guard lock(output().mutex);
            if (cut && !output().disconnected && output().frames >= cut) {
                output().disconnected = true;
                lostDevice = true;
            }
        }
        if (lostDevice) break;
        std::fill(buffer.begin(), buffer.end(), 0.f);
        const int32_t result = s->settings.data(s, s->settings.dataUser, buffer.data(), s->burst);
        {
            std::lock_guard lock(output().mutex);
            if (output().file) std::fwrite(buffer.data(), sizeof(float), buffer.size(), output().file);
            output().frames += static_cast<uint64_t>(s->burst);
            output().header();
        }
        played += static_cast<uint64_t>(s->burst);
        if (result != AAUDIO_CALLBACK_RESULT_CONTINUE) break;
        // Paced like a device: the next burst is due when this one has been heard.
        std::this_thread::sleep_until(begin + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  std::chrono::duration<double>(double(played) / rate)));
    }
    if (lostDevice && s->settings.error)
        s->settings.error(s, s->settings.errorUser, AAUDIO_ERROR_DISCONNECTED);
}

}  // namespace

extern "C" {

STANDIN_EXPORT aaudio_result_t AAudio_createStreamBuilder(AAudioStreamBuilder** builder) {
    if (!builder) return AAUDIO_ERROR_ILLEGAL_ARGUMENT;
    *builder = new AAudioStreamBuilderStruct();
    return AAUDIO_OK;
}
STANDIN_EXPORT void AAudioStreamBuilder_setDirection(AAudioStreamBuilder* b, aaudio_direction_t v) {
    b->direction = v;
}
STANDIN_EXPORT void AAudioStreamBuilder_setFormat(AAudioStreamBuilder* b, aaudio_format_t v) {
    b->format = v;
}
STANDIN_EXPORT void AAudioStreamBuilder_setChannelCount(AAudioStreamBuilder* b, int32_t v) {
    b->channels = v;
}
STANDIN_EXPORT void AAudioStreamBuilder_setSampleRate(AAudioStreamBuilder* b, int32_t v) {
    b->rate = v;
}
STANDIN_EXPORT void AAudioStreamBuilder_setSharingMode(AAudioStreamBuilder* b, aaudio_sharing_mode_t v) {
    b->sharing = v;
}
STANDIN_EXPORT void AAudioStreamBuilder_setPerformanceMode(AAudioStreamBuilder* b,
                                                           aaudio_performance_mode_t v) {
    b->performance = v;
}
STANDIN_EXPORT void AAudioStreamBuilder_setDataCallback(AAudioStreamBuilder* b, AAudioStream_dataCallback cb,
                                                        void* user) {
    b->data = cb;
    b->dataUser = user;
}
STANDIN_EXPORT void AAudioStreamBuilder_setErrorCallback(AAudioStreamBuilder* b,
                                                         AAudioStream_errorCallback cb, void* user) {
    b->error = cb;
    b->errorUser = user;
}
STANDIN_EXPORT aaudio_result_t AAudioStreamBuilder_openStream(AAudioStreamBuilder* b, AAudioStream** stream) {
    if (!b || !stream) return AAUDIO_ERROR_ILLEGAL_ARGUMENT;
    if (b->direction != AAUDIO_DIRECTION_OUTPUT || !b->data) return AAUDIO_ERROR_UNIMPLEMENTED;
    auto* s = new AAudioStreamStruct();
    s->settings = *b;
    // What the device gives where nothing was asked for: its own rate, float, stereo.
    if (s->settings.rate == AAUDIO_UNSPECIFIED) s->settings.rate = Output::deviceRate();
    if (s->settings.format == AAUDIO_FORMAT_UNSPECIFIED) s->settings.format = AAUDIO_FORMAT_PCM_FLOAT;
    if (s->settings.channels == AAUDIO_UNSPECIFIED) s->settings.channels = 2;
    // A low-latency stream moves 4 ms bursts, another 20 ms ones.
    s->burst = s->settings.rate / (s->settings.performance == AAUDIO_PERFORMANCE_MODE_LOW_LATENCY ? 250 : 50);
    s->bufferSize = 4 * s->burst;
    {
        std::lock_guard lock(output().mutex);
        output().channels = s->settings.channels;
        output().open();
    }
    *stream = s;
    return AAUDIO_OK;
}
STANDIN_EXPORT aaudio_result_t AAudioStreamBuilder_delete(AAudioStreamBuilder* b) {
    delete b;
    return AAUDIO_OK;
}
STANDIN_EXPORT aaudio_result_t AAudioStream_requestStart(AAudioStream* s) {
    if (!s) return AAUDIO_ERROR_ILLEGAL_ARGUMENT;
    if (s->running.exchange(true)) return AAUDIO_OK;
    if (s->thread.joinable()) s->thread.join();
    s->thread = std::thread(play, s);
    return AAUDIO_OK;
}
STANDIN_EXPORT aaudio_result_t AAudioStream_requestStop(AAudioStream* s) {
    if (!s) return AAUDIO_ERROR_ILLEGAL_ARGUMENT;
    s->running.store(false, std::memory_order_release);
    // Stopping from the stream's own thread (a callback) is refused, as on the platform.
    if (s->thread.joinable() && s->thread.get_id() == std::this_thread::get_id())
        return AAUDIO_ERROR_INVALID_STATE;
    if (s->thread.joinable()) s->thread.join();
    return AAUDIO_OK;
}
STANDIN_EXPORT aaudio_result_t AAudioStream_close(AAudioStream* s) {
    if (!s) return AAUDIO_ERROR_ILLEGAL_ARGUMENT;
    if (AAudioStream_requestStop(s) != AAUDIO_OK) return AAUDIO_ERROR_INVALID_STATE;
    delete s;
    return AAUDIO_OK;
}
STANDIN_EXPORT int32_t AAudioStream_getSampleRate(AAudioStream* s) {
    return s->settings.rate;
}
STANDIN_EXPORT int32_t AAudioStream_getChannelCount(AAudioStream* s) {
    return s->settings.channels;
}
STANDIN_EXPORT aaudio_format_t AAudioStream_getFormat(AAudioStream* s) {
    return s->settings.format;
}
STANDIN_EXPORT int32_t AAudioStream_getFramesPerBurst(AAudioStream* s) {
    return s->burst;
}
STANDIN_EXPORT aaudio_result_t AAudioStream_setBufferSizeInFrames(AAudioStream* s, int32_t frames) {
    if (frames < s->burst) frames = s->burst;
    s->bufferSize = frames;
    return frames;
}
STANDIN_EXPORT const char* AAudio_convertResultToText(aaudio_result_t r) {
    switch (r) {
        case AAUDIO_OK:
            return "AAUDIO_OK";
        case AAUDIO_ERROR_DISCONNECTED:
            return "AAUDIO_ERROR_DISCONNECTED";
        case AAUDIO_ERROR_ILLEGAL_ARGUMENT:
            return "AAUDIO_ERROR_ILLEGAL_ARGUMENT";
        case AAUDIO_ERROR_INVALID_STATE:
            return "AAUDIO_ERROR_INVALID_STATE";
        case AAUDIO_ERROR_UNIMPLEMENTED:
            return "AAUDIO_ERROR_UNIMPLEMENTED";
        default:
            return "AAUDIO_ERROR_INTERNAL";
    }
}
}
