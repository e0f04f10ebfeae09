/*
 * Plays clips through an AudioSource and checks two things: whether the source counts as playing,
 * and which requests reach a silent backend that records them. Playback ends by game time, so a
 * test advances the scene instead of waiting. The backend's own source is created once, shared by
 * the clip and its one-shots, and released when the object is destroyed. Another test swaps in a
 * backend that wants per-frame updates, and the last one loads a source from scene text.
 */
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneLoader.h"
#include "support/TestScene.h"

#include <gtest/gtest.h>

using namespace platform;
using testing_support::runFor;
using testing_support::runFrames;
using Kind = AudioRequest::Kind;

namespace {

// The scene must stay the first member, because members are initialised in order and the two
// references below are taken from it.
struct AudioSourceTest : ::testing::Test {
    Scene scene;
    SilentAudioBackend& silent = *scene.service<AudioSystem>().silentBackend();
    AudioSource& source = scene.createObject("Speaker").addComponent<AudioSource>();
    AudioClip jingle{"jingle", 1.f};
    AudioClip chirp{"chirp", 0.5f};
};

TEST_F(AudioSourceTest, ANonLoopingClipStopsAtItsEndInGameTime) {
    source.clip = jingle;
    source.play();
    EXPECT_TRUE(source.isPlaying());
    // The clip lasts 1 s. Checking at 0.9 s and again at 1.1 s keeps both checks a full step away
    // from the end, where rounding could tip the result.
    runFor(scene, 0.9f, 0.1f);
    EXPECT_TRUE(source.isPlaying());
    runFrames(scene, 2, 0.1f);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(silent.count(Kind::Play, "jingle"), 1u);
    EXPECT_EQ(silent.count(Kind::Stop), 0u);  // the end of a clip needs no request

    source.loop = true;
    source.play();
    // Five times the clip's length, so only the loop flag can keep it playing.
    runFor(scene, 5.f, 0.1f);
    EXPECT_TRUE(source.isPlaying());
    source.stop();
    EXPECT_FALSE(source.isPlaying());
    // The one request comes from the explicit stop, as the earlier natural end sent none.
    EXPECT_EQ(silent.count(Kind::Stop), 1u);
}

TEST_F(AudioSourceTest, OneShotsOverlapEachOtherAndTheClipUntilStop) {
    source.clip = jingle;
    source.play();
    source.playOneShot(chirp);
    source.playOneShot(chirp, 0.5f);
    auto shots = silent.of(Kind::PlayOneShot);
    ASSERT_EQ(shots.size(), 2u);
    // Overlapping shots share one backend source, and neither cuts off the other or the clip.
    EXPECT_EQ(shots[0].source, shots[1].source);
    EXPECT_FLOAT_EQ(shots[1].volumeScale, 0.5f);
    EXPECT_EQ(silent.count(Kind::Stop), 0u);
    EXPECT_EQ(silent.count(Kind::CreateSource), 1u);

    // A one-shot outlasting the clip keeps the source playing.
    source.playOneShot({"long", 3.f});
    // After 2 s the 1 s clip and both 0.5 s shots are over, and only the 3 s shot remains.
    runFor(scene, 2.f, 0.1f);
    EXPECT_TRUE(source.isPlaying());
    source.stop();
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioSourceTest, TheBackendGetsClampedSettingsAndTheWorldPosition) {
    Object& parent = scene.createObject("Parent");
    parent.transform().setPosition({10.f, 0.f, 0.f});
    source.object().setParent(&parent, false);
    source.transform().setLocalPosition({0.f, 2.f, 3.f});
    source.clip = jingle;
    source.volume = 1.5f;
    source.spatialBlend = 4.f;
    source.maxDistance = 20.f;
    source.dopplerLevel = 0.f;
    source.play();
    // Changed between the two requests to show that each one carries the settings of its own
    // moment: the play keeps 1 and the one-shot gets 0.
    source.volume = -2.f;
    source.playOneShot(chirp);

    auto plays = silent.of(Kind::Play);
    ASSERT_EQ(plays.size(), 1u);
    // Volume 1.5 and spatial blend 4 are both cut to 1, while the distance of 20 passes unchanged.
    EXPECT_FLOAT_EQ(plays[0].settings.volume, 1.f);
    EXPECT_FLOAT_EQ(plays[0].settings.spatialBlend, 1.f);
    EXPECT_FLOAT_EQ(plays[0].settings.maxDistance, 20.f);
    EXPECT_FLOAT_EQ(plays[0].settings.dopplerLevel, 0.f);
    // The parent's (10, 0, 0) plus the local (0, 2, 3).
    EXPECT_EQ(plays[0].settings.position, Vec3(10.f, 2.f, 3.f));
    EXPECT_FLOAT_EQ(silent.of(Kind::PlayOneShot)[0].settings.volume, 0.f);
}

TEST_F(AudioSourceTest, AnEmptyClipPlaysNothingAndDestroyingReleasesTheBackendSource) {
    source.play();
    source.playOneShot({});
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(silent.count(Kind::Play) + silent.count(Kind::PlayOneShot), 0u);

    source.clip = jingle;
    source.play();
    // Read before the destruction, since the component goes away with its object.
    const auto id = source.backendSource();
    scene.destroy(source.object());
    auto gone = silent.of(Kind::DestroySource);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].source, id);

    // A source that never played never reaches the backend.
    Object& quiet = scene.createObject("Quiet");
    quiet.addComponent<AudioSource>();
    scene.destroy(quiet);
    // The one creation belongs to the first source, so the quiet one added neither a creation nor
    // a release.
    EXPECT_EQ(silent.count(Kind::CreateSource), 1u);
    EXPECT_EQ(silent.count(Kind::DestroySource), 1u);
}

// A backend that asks for per-frame updates, to see what the audio service sends it.
class TrackingBackend : public SilentAudioBackend {
  public:
    // This answer is what makes the audio service send Update and Listener requests.
    bool wantsUpdates() const override { return true; }
};

TEST_F(AudioSourceTest, BackendsThatWantUpdatesHearTheListenerAndMovingSources) {
    auto owned = std::make_unique<TrackingBackend>();
    // Taken before ownership moves to the service. The move does not relocate the object, so the
    // reference stays valid while the service keeps this backend.
    TrackingBackend& tracking = *owned;
    scene.service<AudioSystem>().setBackend(std::move(owned));
    Object& ears = scene.createObject("Camera");
    ears.addComponent<AudioListener>();
    ears.transform().setPosition({0.f, 5.f, -5.f});

    source.clip = jingle;
    source.play();
    runFrames(scene, 1);
    EXPECT_EQ(tracking.count(Kind::Update), 0u);  // nothing moved since play
    source.transform().setPosition({3.f, 0.f, 0.f});
    runFrames(scene, 2);
    auto updates = tracking.of(Kind::Update);
    // Two frames ran but the source moved only before the first, so the second sent nothing.
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].settings.position, Vec3(3.f, 0.f, 0.f));
    ASSERT_FALSE(tracking.of(Kind::Listener).empty());
    EXPECT_EQ(tracking.of(Kind::Listener).back().position, Vec3(0.f, 5.f, -5.f));

    // Once the clip is over, moving the source sends nothing.
    runFor(scene, 1.f);
    // Drops the earlier requests, so that the count below covers only the move after the clip's
    // end.
    tracking.clear();
    source.transform().setPosition({6.f, 0.f, 0.f});
    runFrames(scene, 2);
    EXPECT_EQ(tracking.count(Kind::Update), 0u);
}

TEST_F(AudioSourceTest, SceneDataNamesClipsAndRefusesUnknownOnes) {
    // Makes the kind known to the loader, which finds it by the name in the scene text.
    kindOf<AudioSource>();
    Resources::of(scene).addClip({"test-audio-drum", 0.75f});
    auto ok = loadSceneText(scene, R"({"objects": [{"name": "Drum", "components": [
        {"kind": "AudioSource", "fields": {"clip": "test-audio-drum", "volume": 0.5, "loop": true}}]}]})",
                            "drum.json");
    ASSERT_TRUE(ok.ok()) << ok.message();
    auto* drum = scene.findByName("Drum")->getComponent<AudioSource>();
    // The text gives only the clip's name, and the length of 0.75 comes from the registered clip.
    EXPECT_EQ(drum->clip, (AudioClip{"test-audio-drum", 0.75f}));
    EXPECT_TRUE(drum->loop);

    auto bad = loadSceneText(scene, R"({"objects": [{"name": "Bell", "components": [
        {"kind": "AudioSource", "fields": {"clip": "test-audio-no-such-clip"}}]}]})",
                             "bell.json");
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.message().find("unknown audio clip \"test-audio-no-such-clip\""), std::string::npos)
        << bad.message();
    // A failed load must not leave a half-built object in the scene.
    EXPECT_EQ(scene.findByName("Bell"), nullptr);
}

}  // namespace
