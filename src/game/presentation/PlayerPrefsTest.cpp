/*
 * Deletes stored settings entries when a key goes down, and does nothing on other frames.
 */
#include "game/presentation/PlayerPrefsTest.h"

#include "game/core/PlayerPrefKeys.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/settings/SettingsStore.h"

#include <string>

namespace game {

void PlayerPrefsTest::bind(platform::KindBuilder<PlayerPrefsTest>& k) {
    k.name("PlayerPrefsTest");
}

void PlayerPrefsTest::onFrame() {
    if (!scene().service<platform::Input>().keyDown("m")) return;
    // The keys are one prefix followed by 0, 1 and 2; a single flush follows all three deletions.
    auto& store = platform::settings(scene());
    // Only the first three; entries of a longer chain stay.
    for (int i = 0; i < 3; ++i) store.deleteKey(PlayerPrefKeys::INT_ARRAY_TEST_X + std::to_string(i));
    store.flush();
}

}  // namespace game
