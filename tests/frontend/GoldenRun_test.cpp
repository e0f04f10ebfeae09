// The golden run: the autopilot plays two runs of the shipped game on seed 3, and the whole state
// of the game is folded into one hash as it goes. Any change of behaviour, however small (a float
// rounded differently, a draw of the random source more or less, an object made in another order),
// changes the hash. A change made on purpose updates the constants below; the failure prints the
// new values, and the checkpoints say from which frame on the runs part.
#include "frontend/Autopilot.h"
#include "platform/core/Component.h"
#include "platform/core/Context.h"
#include "platform/core/Registry.h"
#include "platform/math/Random.h"
#include "platform/ui/Text.h"
#include "support/ShippedGame.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstring>
#include <iomanip>

namespace {

// FNV-1a, 64 bits: every byte counts, in order.
struct Hash {
    uint64_t h = 0xcbf29ce484222325ull;
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001b3ull;
    }
    template <class T>
    void value(const T& v) {
        bytes(&v, sizeof v);
    }
    void text(std::string_view s) {
        value(s.size());
        bytes(s.data(), s.size());
    }
    // Floats by their bits: -0 and 0, or two roundings of one sum, are told apart.
    void vec(platform::Vec3 v) {
        for (float f : {v.x, v.y, v.z}) value(f);
    }
};

// Everything of one object the game shows or acts on: its name, tag, layer, whether it is active,
// its place, turn and size, its components in order, and the words it shows. Not its id or its
// address, which a change of the engine's bookkeeping may move without a change of behaviour.
void foldObject(Hash& h, const platform::Object& o) {
    h.text(o.name());
    h.text(o.tag());
    h.value(o.layer());
    h.value(o.activeSelf());
    const platform::Transform& t = o.transform();
    h.vec(t.localPosition());
    const platform::Quat q = t.localRotation();
    for (float f : {q.w, q.x, q.y, q.z}) h.value(f);
    h.vec(t.localScale());
    h.value(o.children().size());
    for (const auto& c : o.components()) {
        h.text(c->kind().name());
        h.value(c->started());
        if (auto* text = dynamic_cast<const platform::Text*>(c.get())) h.text(text->text);
    }
}

// The frame's state: the frame count, the game time, the simulator's dump (screen, player's cell,
// coins, lives, dialogs...), every object in the scene, and the random source's next draws (taken
// from a copy, so the game's own source is not moved).
void foldFrame(Hash& h, frontend::Simulator& sim) {
    platform::Scene& scene = sim.scene();
    h.value(scene.frameCount());
    h.value(scene.time());
    h.text(sim.dumpState().dump());
    scene.forEachObject([&](platform::Object& o) { foldObject(h, o); });
    platform::Random probe = scene.random();
    for (int i = 0; i < 2; ++i) h.value(probe.nextU32());
}

// Frames at which the hash so far is kept, and the hashes recorded there (the last one is the
// hash of the whole play, printed output included).
constexpr std::array<uint64_t, 5> kCheckpointFrames{60, 600, 2400, 4800, 7200};
constexpr std::array<uint64_t, 6> kGolden{0x40bc7946998b0074ull, 0x223240db7baa0537ull,
                                          0xee7b15036a48c5e5ull, 0x66439f8ad8c18a66ull,
                                          0xb4ba212a7aadf7b5ull, 0xf3e3a182c92c8926ull};
// The state is folded in every kEvery frames: a change that lasts shows within that many.
constexpr uint64_t kEvery = 5;

TEST(GoldenRun, TwoRunsOfTheAutopilotOnSeedThreeEndInTheRecordedState) {
    frontend::SimOptions options = testing_support::shippedOptions(3);
    options.quiet = false;  // every line the game prints counts: sounds, host calls, logs
    testing_support::ShippedGame game(options);
    ASSERT_TRUE(game.started) << game.error;
    Hash h;
    std::array<uint64_t, kGolden.size()> got{};
    size_t next = 0;
    game.sim.setFrameHooks({}, [&](double) {
        const uint64_t frame = game.scene().frameCount();
        if (frame % kEvery == 0) foldFrame(h, game.sim);
        if (next < kCheckpointFrames.size() && frame == kCheckpointFrames[next]) got[next++] = h.h;
    });
    frontend::Autopilot bot(game.sim);
    ASSERT_EQ(bot.play(2), 2) << bot.stopReason();
    game.sim.setFrameHooks({}, {});
    ASSERT_EQ(next, kCheckpointFrames.size()) << "the play ended at frame " << game.scene().frameCount();
    foldFrame(h, game.sim);
    h.text(game.out.str());
    got.back() = h.h;

    std::ostringstream gotText;
    for (size_t i = 0; i < got.size(); ++i)
        gotText << (i ? ", " : "") << "0x" << std::hex << std::setw(16) << std::setfill('0') << got[i]
                << "ull";
    for (size_t i = 0; i < kGolden.size(); ++i) {
        if (got[i] == kGolden[i]) continue;
        ADD_FAILURE() << "the state differs from the recorded one "
                      << (i < kCheckpointFrames.size() ? "by frame " + std::to_string(kCheckpointFrames[i])
                                                       : std::string("at the end"))
                      << " (frame " << game.scene().frameCount() << " is the last)."
                      << " When the change is meant, record: kGolden{" << gotText.str() << "}";
        break;
    }
}

}  // namespace
