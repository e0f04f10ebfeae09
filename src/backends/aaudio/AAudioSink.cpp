// The AAudio sink: stream set-up, the data callback, and reopening after a disconnect.
#include "backends/aaudio/AAudioSink.h"

#include "backends/aaudio/AAudioApi.h"
#include "platform/log/Log.h"
#include "platform/resources/Resources.h"

#include <chrono>

namespace backends {

namespace {
// Tries at reopening a stream whose device went away, a quarter of a second apart: the platform
// may need a moment to route to the next device.
constexpr int kReopenTries = 8;
constexpr auto kReopenPause = std::chrono::milliseconds(250);

std::string resultText(aaudio_result_t r) {
    const char* text = AAudio_convertResultToText(r);
    return text ? text : std::to_string(r);
}
}  // namespace

std::unique_ptr<AAudioSink> AAudioSink::open(std::string* why) {
    std::unique_ptr<AAudioSink> s(new AAudioSink());
    std::lock_guard lock(s->mutex_);
    if (!s->openStream(AAUDIO_UNSPECIFIED, why)) return nullptr;
    s->reopener_ = std::thread([raw = s.get()] { raw->reopenLoop(); });
    return s;
}

bool AAudioSink::openStream(int rate, std::string* why) {
    AAudioStreamBuilder* builder = nullptr;
    aaudio_result_t r = AAudio_createStreamBuilder(&builder);
    if (r != AAUDIO_OK || !builder) {
        if (why) *why = "no audio stream builder: " + resultText(r);
        return false;
    }
    AAudioStreamBuilder_setDirection(builder, AAUDIO_DIRECTION_OUTPUT);
    AAudioStreamBuilder_setFormat(builder, AAUDIO_FORMAT_PCM_FLOAT);
    AAudioStreamBuilder_setChannelCount(builder, 2);
    // The first stream takes the device's own rate (no resampling on the way); a reopened one asks
    // for the rate the mixer already renders at.
    AAudioStreamBuilder_setSampleRate(builder, rate);
    AAudioStreamBuilder_setSharingMode(builder, AAUDIO_SHARING_MODE_SHARED);
    AAudioStreamBuilder_setPerformanceMode(builder, AAUDIO_PERFORMANCE_MODE_LOW_LATENCY);
    AAudioStreamBuilder_setDataCallback(builder, &AAudioSink::onData, this);
    AAudioStreamBuilder_setErrorCallback(builder, &AAudioSink::onError, this);
    AAudioStream* stream = nullptr;
    r = AAudioStreamBuilder_openStream(builder, &stream);
    AAudioStreamBuilder_delete(builder);
    if (r != AAUDIO_OK || !stream) {
        if (why) *why = "the audio stream did not open: " + resultText(r);
        return false;
    }
    if (AAudioStream_getFormat(stream) != AAUDIO_FORMAT_PCM_FLOAT ||
        AAudioStream_getChannelCount(stream) != 2) {
        AAudioStream_close(stream);
        if (why) *why = "the audio stream is not float stereo";
        return false;
    }
    const int got = AAudioStream_getSampleRate(stream);
    if (rate == AAUDIO_UNSPECIFIED) {
        rate_ = got > 0 ? got : 48000;
    } else if (got != rate) {
        AAudioStream_close(stream);
        if (why) *why = "the audio stream came back at another rate";
        return false;
    }
    // Two bursts: the least a low-latency stream plays without gaps.
    const int burst = AAudioStream_getFramesPerBurst(stream);
    if (burst > 0) AAudioStream_setBufferSizeInFrames(stream, 2 * burst);
    burst_.store(burst, std::memory_order_release);
    stream_ = stream;
    opens_.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

void AAudioSink::closeStream(std::unique_lock<std::mutex>& lock) {
    wake_.wait(lock, [this] { return !stopping_; });
    AAudioStream* stream = stream_;
    if (!stream) return;
    stream_ = nullptr;
    // Without the lock: stopping waits for the stream's threads, whose error callback takes it.
    lock.unlock();
    AAudioStream_requestStop(stream);
    AAudioStream_close(stream);
    lock.lock();
}

bool AAudioSink::start(platform::Mixer& mixer, std::string* why) {
    std::lock_guard lock(mutex_);
    mixer_ = &mixer;
    const aaudio_result_t r = stream_ ? AAudioStream_requestStart(stream_) : AAUDIO_ERROR_INVALID_STATE;
    if (r != AAUDIO_OK && why) *why = "the audio stream did not start: " + resultText(r);
    return r == AAUDIO_OK;
}

void AAudioSink::pause() {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return !stopping_; });
    if (paused_) return;
    paused_ = true;
    AAudioStream* stream = stream_;
    if (!stream) return;  // being reopened: it is not started while paused
    // Without the lock, as in closeStream; stopping_ keeps the stream from being closed meanwhile.
    stopping_ = true;
    lock.unlock();
    AAudioStream_requestStop(stream);
    lock.lock();
    stopping_ = false;
    lock.unlock();
    wake_.notify_all();
}

bool AAudioSink::resume(std::string* why) {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return !stopping_; });
    if (!paused_) return true;
    paused_ = false;
    // No stream now: it is being reopened (and then started), or the device is lost.
    if (!stream_ || !mixer_) return true;
    const aaudio_result_t r = AAudioStream_requestStart(stream_);
    if (r != AAUDIO_OK && why) *why = "the audio stream did not start again: " + resultText(r);
    return r == AAUDIO_OK;
}

AAudioSink::~AAudioSink() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    if (reopener_.joinable()) reopener_.join();
    std::unique_lock lock(mutex_);
    closeStream(lock);
}

int32_t AAudioSink::onData(AAudioStreamStruct*, void* self, void* audio, int32_t frames) {
    auto* sink = static_cast<AAudioSink*>(self);
    // The stream is started only once there is a mixer to pull from.
    if (frames > 0) sink->mixer_->render(static_cast<float*>(audio), static_cast<uint32_t>(frames));
    return AAUDIO_CALLBACK_RESULT_CONTINUE;
}

void AAudioSink::onError(AAudioStreamStruct* stream, void* self, int32_t error) {
    auto* sink = static_cast<AAudioSink*>(self);
    // The stream may not be closed from here: the sink's own thread does it.
    if (error != AAUDIO_ERROR_DISCONNECTED) return;
    {
        std::lock_guard lock(sink->mutex_);
        if (stream != sink->stream_) return;  // a stream already given up
        sink->disconnected_ = true;
    }
    sink->wake_.notify_all();
}

void AAudioSink::reopenLoop() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return quit_ || disconnected_; });
        if (quit_) return;
        disconnected_ = false;
        closeStream(lock);
        bool back = false;
        for (int i = 0; i < kReopenTries && !back && !quit_; ++i) {
            if (i > 0 && wake_.wait_for(lock, kReopenPause, [this] { return quit_; })) return;
            back = openStream(rate_, nullptr);
            if (back && mixer_ && !paused_ && AAudioStream_requestStart(stream_) != AAUDIO_OK) {
                closeStream(lock);
                back = false;
            }
        }
        if (!back) {
            lost_.store(true, std::memory_order_release);
            return;
        }
    }
}

std::unique_ptr<platform::AudioBackend> openPhoneAudio(platform::Resources& resources,
                                                       const PhoneAudioOptions& options) {
    auto say = [&options](const std::string& line) { platform::logTo(options.say, line); };
    std::string why;
    auto sink = AAudioSink::open(&why);
    if (!sink) {
        say("sound: " + why + "; the game plays on without sound");
        return std::make_unique<platform::SilentAudioBackend>(false);
    }
    auto backend = std::make_unique<platform::MixerBackend>(sink->sampleRate());
    backend->synthesize(resources, options.synthData,
                        [&say](const std::string& line) { say("sound: " + line); });
    if (!sink->start(backend->mixer(), &why)) {
        sink.reset();
        say("sound: " + why + "; the game plays on without sound");
        return std::make_unique<platform::SilentAudioBackend>(false);
    }
    backend->setSink(std::move(sink));
    backend->setSay(options.say);
    return backend;
}

}  // namespace backends
