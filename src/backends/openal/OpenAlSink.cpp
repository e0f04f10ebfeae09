// The OpenAL Soft sink: device and context, one streaming source and its queue of buffers.
#include "backends/openal/OpenAlSink.h"

#include "platform/log/Log.h"
#include "platform/resources/Resources.h"

#include <AL/al.h>
#include <AL/alc.h>
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#else
// Emscripten's OpenAL has no extension header; the extensions used here are asked for at run
// time (al[c]IsExtensionPresent), so their names are all this file needs of it.
#ifndef ALC_APIENTRY
#define ALC_APIENTRY
#endif
using ALCint64SOFT = int64_t;
constexpr ALCenum ALC_CONNECTED = 0x313;
constexpr ALCenum ALC_DEVICE_CLOCK_SOFT = 0x1600;
constexpr ALenum AL_FORMAT_STEREO_FLOAT32 = 0x10011;
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>
#define FARMHOP_HUSH_STDERR 1
#endif

namespace backends {

namespace {

ALCdevice* dev(void* d) {
    return static_cast<ALCdevice*>(d);
}
ALCcontext* ctx(void* c) {
    return static_cast<ALCcontext*>(c);
}

// Opening a device on a machine without a sound card makes the system's sound libraries print a
// dozen lines of their own; the game says it once, in its own words, instead.
class StderrHush {
  public:
    StderrHush() {
#ifdef FARMHOP_HUSH_STDERR
        std::fflush(stderr);
        saved_ = dup(2);
        int null = ::open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && null >= 0) dup2(null, 2);
        if (null >= 0) close(null);
#endif
    }
    ~StderrHush() {
#ifdef FARMHOP_HUSH_STDERR
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, 2);
            close(saved_);
        }
#endif
    }
    StderrHush(const StderrHush&) = delete;
    StderrHush& operator=(const StderrHush&) = delete;

  private:
    [[maybe_unused]] int saved_ = -1;
};

// A context current on this thread alone where the implementation offers it, so that two games
// (two sinks) and their threads never take each other's context away.
using SetThreadContext = ALCboolean(ALC_APIENTRY*)(ALCcontext*);
SetThreadContext threadContext() {
    static SetThreadContext set = [] {
        if (alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context") != ALC_TRUE)
            return SetThreadContext{};
        return reinterpret_cast<SetThreadContext>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
    }();
    return set;
}

// Desktop: 5 ms buffers, five queued (at most 25 ms ahead of the device); each time the queue runs
// dry (a busy machine kept the thread from its refill) one more is kept queued, up to eight.
// Browser: the page pumps once per animation frame, which may come 50 ms apart, so the queue
// covers more (6 of 512 frames).
constexpr int kThreadBlocks = 5;
constexpr int kThreadMostBlocks = 8;
constexpr int kPumpBlocks = 6;

}  // namespace

std::unique_ptr<OpenAlSink> OpenAlSink::open(std::string* why, Pull pull, int rate) {
    auto fail = [&](const char* text) {
        if (why) *why = text;
        return nullptr;
    };
    std::unique_ptr<OpenAlSink> s(new OpenAlSink());
    s->pull_ = pull;
    {
        StderrHush hush;
        s->device_ = alcOpenDevice(nullptr);
    }
    if (!s->device_) return fail("no audio device could be opened");
    const ALCint wanted[] = {ALC_FREQUENCY, rate, 0};
    s->context_ = alcCreateContext(dev(s->device_), rate > 0 ? wanted : nullptr);
    if (!s->context_) return fail("the audio device refused a context");
    s->makeCurrent();
    s->hasDisconnect_ = alcIsExtensionPresent(dev(s->device_), "ALC_EXT_disconnect") == ALC_TRUE;
    ALCint mixing = 0;
    alcGetIntegerv(dev(s->device_), ALC_FREQUENCY, 1, &mixing);
    if (mixing >= 8000 && mixing <= 384000) s->rate_ = mixing;
    s->float32_ = alIsExtensionPresent("AL_EXT_FLOAT32") == AL_TRUE;
    s->blockFrames_ = pull == Pull::Thread ? static_cast<uint32_t>(s->rate_ / 200) : 512u;
    s->block_.resize(2 * static_cast<size_t>(s->blockFrames_));
    if (!s->float32_) s->block16_.resize(s->block_.size());
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) return fail("the audio device gave no source");
    s->source_ = source;
    // Plain stereo at full gain: everything heard was placed by the mixer.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.f);
    const int blocks = pull == Pull::Thread ? kThreadMostBlocks : kPumpBlocks;
    s->queued_.store(pull == Pull::Thread ? kThreadBlocks : kPumpBlocks);
    s->buffers_.resize(static_cast<size_t>(blocks));
    alGenBuffers(blocks, s->buffers_.data());
    if (alGetError() != AL_NO_ERROR) {
        s->buffers_.clear();
        return fail("the audio device gave no buffers");
    }
    s->free_ = s->buffers_;
    // The opening thread (in the window, one that ends soon) keeps no context of the sink's.
    if (SetThreadContext set = threadContext()) set(nullptr);
    return s;
}

OpenAlSink::~OpenAlSink() {
    quit_.store(true, std::memory_order_release);
    if (thread_.joinable()) thread_.join();
    if (context_) {
        makeCurrent();
        if (source_) {
            alSourceStop(source_);
            alSourcei(source_, AL_BUFFER, 0);
            alDeleteSources(1, &source_);
        }
        if (!buffers_.empty()) alDeleteBuffers(static_cast<ALsizei>(buffers_.size()), buffers_.data());
        if (SetThreadContext set = threadContext())
            set(nullptr);
        else
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(ctx(context_));
    }
    if (device_) alcCloseDevice(dev(device_));
}

void OpenAlSink::makeCurrent() const {
    if (SetThreadContext set = threadContext()) {
        set(ctx(context_));
        return;
    }
    if (alcGetCurrentContext() != ctx(context_)) alcMakeContextCurrent(ctx(context_));
}

void OpenAlSink::start(platform::Mixer& mixer) {
    mixer_ = &mixer;
    if (pull_ == Pull::Thread) thread_ = std::thread([this] { run(); });
}

bool OpenAlSink::connected() {
    if (!hasDisconnect_) return true;
    ALCint yes = ALC_TRUE;
    alcGetIntegerv(dev(device_), ALC_CONNECTED, 1, &yes);
    return yes == ALC_TRUE;
}

void OpenAlSink::fill() {
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0; --processed) {
        ALuint b = 0;
        alSourceUnqueueBuffers(source_, 1, &b);
        free_.push_back(b);
    }
    const ALsizei bytes = static_cast<ALsizei>(block_.size() * (float32_ ? sizeof(float) : sizeof(int16_t)));
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    // Ran dry since the last look (not the first start): keep one buffer more from now on.
    int queued = queued_.load(std::memory_order_relaxed);
    if (state != AL_PLAYING && started_ && queued < static_cast<int>(buffers_.size()))
        queued_.store(++queued, std::memory_order_relaxed);
    while (static_cast<int>(buffers_.size() - free_.size()) < queued) {
        const ALuint b = free_.back();
        free_.pop_back();
        mixer_->render(block_.data(), blockFrames_);
        if (float32_) {
            alBufferData(b, AL_FORMAT_STEREO_FLOAT32, block_.data(), bytes, rate_);
        } else {
            for (size_t i = 0; i < block_.size(); ++i)
                block16_[i] = static_cast<int16_t>(std::lrint(std::clamp(block_[i], -1.f, 1.f) * 32767.f));
            alBufferData(b, AL_FORMAT_STEREO16, block16_.data(), bytes, rate_);
        }
        alSourceQueueBuffers(source_, 1, &b);
    }
    // Started at first, and again after running dry (a stall longer than the queue).
    if (state != AL_PLAYING) {
        alSourcePlay(source_);
        started_ = true;
    }
}

void OpenAlSink::pump() {
    if (!mixer_ || lost()) return;
    makeCurrent();
    if (!connected()) {
        lost_.store(true, std::memory_order_release);
        return;
    }
    fill();
}

void OpenAlSink::run() {
#ifdef FARMHOP_HUSH_STDERR
    // The refill must not wait behind a busy machine's other work, or the stream runs dry and
    // clicks: the lowest real-time priority where the system grants it (a process allowed to), the
    // normal one elsewhere. The thread sleeps between short refills, so it never holds a core.
    sched_param param{};
    param.sched_priority = 1;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
#endif
    makeCurrent();
    // A quarter of a buffer between looks: a buffer is refilled at most that long after it was
    // played, and a new sound waits no longer than that to be mixed.
    const auto nap = std::chrono::microseconds(static_cast<int64_t>(250'000.0 * blockFrames_ / rate_));
    int looks = 0;
    while (!quit_.load(std::memory_order_acquire)) {
        if (++looks % 16 == 0 && !connected()) {
            lost_.store(true, std::memory_order_release);
            break;
        }
        fill();
        std::this_thread::sleep_for(nap);
    }
    if (SetThreadContext set = threadContext()) set(nullptr);
}

double OpenAlSink::deviceSeconds() const {
    using GetInteger64 = void(ALC_APIENTRY*)(ALCdevice*, ALCenum, ALCsizei, ALCint64SOFT*);
    if (!alcIsExtensionPresent(dev(device_), "ALC_SOFT_device_clock")) return 0.0;
    auto get = reinterpret_cast<GetInteger64>(alcGetProcAddress(dev(device_), "alcGetInteger64vSOFT"));
    if (!get) return 0.0;
    ALCint64SOFT ns = 0;
    get(dev(device_), ALC_DEVICE_CLOCK_SOFT, 1, &ns);
    return static_cast<double>(ns) * 1e-9;
}

std::unique_ptr<platform::MixerBackend> openOpenAl(std::string* why, OpenAlSink::Pull pull) {
    auto sink = OpenAlSink::open(why, pull);
    if (!sink) return nullptr;
    auto backend = std::make_unique<platform::MixerBackend>(sink->sampleRate());
    sink->start(backend->mixer());
    backend->setSink(std::move(sink));
    return backend;
}

std::unique_ptr<platform::AudioBackend> openAudio(platform::Resources& resources,
                                                  const AudioOptions& options) {
    auto say = [&options](const std::string& line) { platform::logTo(options.say, line); };
    std::string why;
    auto backend = openOpenAl(&why);
    if (!backend) {
        say("sound: " + why + "; the game plays on without sound");
        return std::make_unique<platform::SilentAudioBackend>(false);
    }
    backend->synthesize(resources, options.synthData,
                        [&say](const std::string& line) { say("sound: " + line); });
#ifdef __GLIBC__
    // Front ends open sound on a thread of its own, whose malloc arena would otherwise keep the
    // pages of the freed samples (and of the parsed descriptions) for the life of the process.
    malloc_trim(0);
#endif
    backend->setSay(options.say);
    return backend;
}

}  // namespace backends
