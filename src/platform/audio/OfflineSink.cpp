// Offline rendering and the wave file it writes.
#include "platform/audio/OfflineSink.h"

#include <cmath>
#include <cstring>

namespace platform {

namespace {
void put32(char* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((v >> (8 * i)) & 0xff);
}
void put16(char* at, uint16_t v) {
    at[0] = static_cast<char>(v & 0xff);
    at[1] = static_cast<char>(v >> 8);
}
constexpr size_t kHeader = 58;  // RIFF, an 18-byte fmt (IEEE float), fact, and the data chunk's head
}  // namespace

std::unique_ptr<WaveWriter> WaveWriter::open(const std::string& path, int sampleRate, std::string* error) {
    std::unique_ptr<WaveWriter> w(new WaveWriter());
    w->out_.open(path, std::ios::binary | std::ios::trunc);
    if (!w->out_) {
        if (error) *error = "cannot write the wave file '" + path + "': " + std::strerror(errno);
        return nullptr;
    }
    w->path_ = path;
    w->rate_ = sampleRate;
    w->writeHeader();
    return w;
}

WaveWriter::~WaveWriter() {
    if (!finished_) finish(nullptr);
}

void WaveWriter::writeHeader() {
    // Sizes past 4 GB cannot be said in the format; they are clamped (about 6 hours of sound).
    const uint64_t bytes = std::min<uint64_t>(frames_ * 8, 0xffffffffu - kHeader);
    char h[kHeader];
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, static_cast<uint32_t>(kHeader - 8 + bytes));
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 18);
    put16(h + 20, 3);  // IEEE float
    put16(h + 22, 2);  // channels
    put32(h + 24, static_cast<uint32_t>(rate_));
    put32(h + 28, static_cast<uint32_t>(rate_) * 8);  // bytes a second
    put16(h + 32, 8);                                 // bytes a frame
    put16(h + 34, 32);                                // bits a sample
    put16(h + 36, 0);                                 // no extension
    std::memcpy(h + 38, "fact", 4);
    put32(h + 42, 4);
    put32(h + 46, static_cast<uint32_t>(std::min<uint64_t>(frames_, 0xffffffffu)));
    std::memcpy(h + 50, "data", 4);
    put32(h + 54, static_cast<uint32_t>(bytes));
    out_.write(h, kHeader);
}

void WaveWriter::write(const float* frames, uint32_t count) {
    // Little-endian floats, as every machine this runs on keeps them.
    out_.write(reinterpret_cast<const char*>(frames), static_cast<std::streamsize>(count) * 8);
    frames_ += count;
}

bool WaveWriter::finish(std::string* error) {
    finished_ = true;
    out_.seekp(0);
    writeHeader();
    out_.flush();
    const bool ok = static_cast<bool>(out_);
    out_.close();
    if (!ok && error) *error = "the wave file '" + path_ + "' could not be written in full";
    return ok;
}

OfflineSink::OfflineSink(Mixer& mixer, std::unique_ptr<WaveWriter> file)
    : mixer_(mixer), file_(std::move(file)), block_(2 * kBlock) {}

void OfflineSink::renderUntil(uint64_t frame) {
    while (frames_ < frame) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kBlock, frame - frames_));
        mixer_.render(block_.data(), n);
        if (file_) file_->write(block_.data(), n);
        frames_ += n;
    }
}

void OfflineSink::renderUntilSeconds(double seconds) {
    if (!(seconds > 0)) return;
    renderUntil(static_cast<uint64_t>(std::llround(seconds * mixer_.sampleRate())));
}

}  // namespace platform
