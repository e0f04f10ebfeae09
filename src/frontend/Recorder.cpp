// RunRecorder: a run written as a replayable simulator script (see Recorder.h).
#include "frontend/Recorder.h"

#include "frontend/DesktopHost.h"
#include "frontend/SimOptions.h"
#include "frontend/Simulator.h"
#include "platform/settings/SettingsStore.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace frontend {

// Turns a running game into lines of script text that can be played again. RunRecorder takes
// frames and outside events in the order they come, counts idle frames instead of writing them,
// and puts that count out before any other line, so the text keeps the order of the run.
// RecordingFile wraps it for a front end: refusal checks the options, prepare collects the header
// before the game starts, begin opens the file and attaches the recorder to the simulator, and
// finish detaches it and reports a failed write. The recorder writes through a reference to the
// file's stream, so the stream has to outlive it.
std::string exactNumber(double v) {
    // 17 significant digits read back as the same double, and so as the same float.
    char buf[40];
    // The longest result has 24 characters, as in -1.7976931348623157e+308, so it fits the buffer.
    // A float is widened first: 0.1f comes out as 0.10000000149011612.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

std::vector<std::string> RunRecorder::optionsOf(const SimOptions& o, const platform::LocalDateTime& start,
                                                const std::string& country) {
    std::vector<std::string> out = {"--seed", std::to_string(o.seed), "--clock", start.toIso()};
    // Any mode but Script and Desktop falls through to standalone. Jvm would too, which is why
    // refusal has to turn it away beforehand.
    out.insert(out.end(), {"--host", o.host == HostMode::Script    ? "script"
                                     : o.host == HostMode::Desktop ? "desktop"
                                                                   : "standalone"});
    out.insert(out.end(), {"--screen", std::to_string(o.screenWidth) + "x" + std::to_string(o.screenHeight)});
    // One nonzero edge is enough to write all four, so a top inset of 90 alone gives 0,90,0,0.
    if (o.safeArea[0] != 0.f || o.safeArea[1] != 0.f || o.safeArea[2] != 0.f || o.safeArea[3] != 0.f)
        out.insert(out.end(),
                   {"--safe-area", exactNumber(o.safeArea[0]) + "," + exactNumber(o.safeArea[1]) + "," +
                                       exactNumber(o.safeArea[2]) + "," + exactNumber(o.safeArea[3])});
    if (!o.scene.empty()) out.insert(out.end(), {"--scene", o.scene});
    if (o.host == HostMode::Desktop) {
        if (!country.empty()) out.insert(out.end(), {"--country", country});
        if (o.doubleReward) out.insert(out.end(), {"--double-reward", exactNumber(o.doubleRewardSeconds)});
        if (o.rewardedVideo) out.emplace_back("--rewarded-video");
        out.insert(out.end(), {"--max-lives", std::to_string(o.maxLives)});
        out.insert(out.end(), {"--refill-period", std::to_string(o.refillPeriod)});
    }
    return out;
}

std::vector<std::string> RunRecorder::settingsOptions(
    const std::vector<std::pair<std::string, int32_t>>& entries) {
    std::vector<std::string> out;
    for (const auto& [key, value] : entries) out.insert(out.end(), {"--setting", settingWord(key, value)});
    return out;
}

void RunRecorder::begin(const std::vector<std::string>& options) {
    out_ << "#!sim";
    for (const std::string& o : options) out_ << ' ' << o;
    out_ << "\n# A recorded run: replay it with farmhop sim FILE.\n";
}

void RunRecorder::flushFrames() {
    if (pendingFrames_ > 0) out_ << "frames " << pendingFrames_ << '\n';
    pendingFrames_ = 0;
}

// Whatever is written outside the idle count has to go through here; writing to out_ directly
// would put the line ahead of idle frames that ran before it. The caller ends the line itself.
std::ostream& RunRecorder::line() {
    flushFrames();
    return out_;
}

void RunRecorder::frame(float dt, const platform::InputFrame& input) {
    if (finished_) return;
    ++frames_;
    // Now and then what is written reaches the file: a session ended by a signal keeps all but
    // its last moments.
    if (frames_ % kFlushEvery == 0) out_.flush();
    // The idle frames counted so far ran with the old frame time, so line() writes them before the
    // new dt. The first frame always writes one, since haveDt_ is still false.
    if (!haveDt_ || dt != dt_) {
        line() << "dt " << exactNumber(dt) << '\n';
        dt_ = dt;
        haveDt_ = true;
    }
    bool wrote = false;
    for (const platform::Touch& t : input.touches) {
        // Looked up afresh for each touch, because the push_back and erase below can invalidate
        // iterators into down_.
        auto held =
            std::find_if(down_.begin(), down_.end(), [&](const Finger& f) { return f.id == t.fingerId; });
        // A finger that is down and has no line in a frame is stationary where it was.
        if (t.phase == platform::TouchPhase::Stationary && held != down_.end()) continue;
        std::ostream& o = line();
        // A stationary finger not yet in down_ was already held when it was first seen here, so it
        // is written as a touch that begins at that place.
        o << "touch "
          << platform::touchPhaseName(
                 t.phase == platform::TouchPhase::Stationary ? platform::TouchPhase::Began : t.phase)
          << ' ' << exactNumber(t.position.x) << ' ' << exactNumber(t.position.y);
        // Finger 0 is written without its id; finger 2 gets a trailing 2.
        if (t.fingerId != 0) o << ' ' << t.fingerId;
        o << '\n';
        wrote = true;
        switch (t.phase) {
            case platform::TouchPhase::Began:
            case platform::TouchPhase::Stationary:
                // A second begin for an id already held only moves its entry, so down_ keeps one
                // entry per finger.
                if (held == down_.end())
                    down_.push_back({t.fingerId, t.position});
                else
                    held->position = t.position;
                break;
            case platform::TouchPhase::Moved:
                if (held != down_.end()) held->position = t.position;
                break;
            case platform::TouchPhase::Ended:
            case platform::TouchPhase::Cancelled:
                if (held != down_.end()) down_.erase(held);
                break;
        }
    }
    // Touch lines of the same frame are already out at this point, so the key line runs them
    // together with the keys. Adding frames 1 as well would replay one frame too many.
    if (!input.keys.empty()) {
        std::ostream& o = line();
        o << "key";
        for (const std::string& k : input.keys) o << ' ' << k;
        o << '\n';  // `key` runs the frame itself
        return;
    }
    // A touch line does not run a frame, so one is asked for explicitly. Three idle frames, a
    // touch and two more idle frames give frames 3, the touch line, frames 1 and, at the next line
    // written, frames 2.
    if (wrote)
        line() << "frames 1\n";
    else
        ++pendingFrames_;
}

void RunRecorder::clockForward(double seconds) {
    if (!finished_) line() << "clock +" << exactNumber(seconds) << '\n';
}

void RunRecorder::hostMessage(std::string_view method, std::string_view arg) {
    if (finished_) return;
    std::ostream& o = line();
    o << "host " << method;
    if (!arg.empty()) o << ' ' << arg;
    o << '\n';
}

void RunRecorder::press(std::string_view name) {
    if (!finished_) line() << "press " << name << '\n';
}

void RunRecorder::call(std::string_view path, std::string_view kind, std::string_view op,
                       const std::string* arg) {
    if (finished_) return;
    std::ostream& o = line();
    o << "call " << path << ' ' << kind << ' ' << op;
    // A null arg means no argument. An empty string still writes the separating space, unlike in
    // hostMessage, where empty and absent are the same.
    if (arg) o << ' ' << *arg;
    o << '\n';
}

void RunRecorder::screen(int width, int height) {
    if (!finished_) line() << "screen " << width << 'x' << height << '\n';
}

void RunRecorder::finish() {
    // The destructor calls this too, so a second call must not write another dump.
    if (finished_) return;
    line() << "dump\n";
    out_.flush();
    finished_ = true;
}

std::string RecordingFile::refusal(const SimOptions& o) {
    if (o.record.empty()) return {};
    if (o.host == HostMode::Jvm)
        return "--record cannot record a run with --host jvm: the Java host answers on its own real clock, "
               "which a replay cannot repeat";
    auto same = [&](const std::string& other) {
        std::error_code ec;
        return !other.empty() && std::filesystem::equivalent(o.record, other, ec);
    };
    if (o.script != "-" && same(o.script))
        return "--record '" + o.record + "' is the script being run: the recording would overwrite it";
    if (same(o.settingsPath))
        return "--record '" + o.record + "' is the settings file: the recording would overwrite it";
    return {};
}

void RecordingFile::prepare(Simulator& sim, const SimOptions& o) {
    path_ = o.record;
    if (path_.empty()) return;
    std::string country;
    // The country is settled now and written out, so a replay under another locale still announces
    // the same one.
    if (o.host == HostMode::Desktop)
        country = o.country.empty() ? DesktopHost::countryFromLocale() : o.country;
    options_ = RunRecorder::optionsOf(o, sim.clockAtStart(), country);
    // The store as the game will find it: a replay starts from these values, in memory, and
    // leaves the player's file alone.
    auto settings = RunRecorder::settingsOptions(platform::settings(sim.scene()).entries());
    options_.insert(options_.end(), settings.begin(), settings.end());
}

std::string RecordingFile::begin(Simulator& sim) {
    if (path_.empty()) return {};
    file_.open(path_, std::ios::out | std::ios::trunc);
    // Returning here leaves recorder_ null, so a later finish hands back its status unchanged.
    if (!file_) return "cannot write the recording '" + path_ + "'";
    recorder_ = std::make_unique<RunRecorder>(file_);
    recorder_->begin(options_);
    // Attached only after the header is written, so no event can come before the #!sim line.
    sim.setRecorder(recorder_.get());
    return {};
}

int RecordingFile::finish(Simulator& sim, int status) {
    if (!recorder_) return status;
    // The simulator holds a plain pointer, so it has to let go before the recorder is destroyed.
    sim.setRecorder(nullptr);
    recorder_->finish();
    recorder_.reset();
    // Stream errors stick, so this one check after the final flush also catches a write that
    // failed earlier in the run. A status that is already nonzero is kept: 0 becomes 1, 2 stays 2.
    if (!file_) {
        std::fprintf(stderr, "farmhop: the recording '%s' could not be written completely\n", path_.c_str());
        return status == 0 ? 1 : status;
    }
    return status;
}

}  // namespace frontend
