/*
 * Splits a restart into operations that scene data calls one by one: recording the flag, changing
 * the button's look, and the delayed return to the init state. Only ReScene leads on to another of
 * them, reaching Load by its bound name, so the two strings must match.
 */
#include "game/flow/RestartButton.h"

#include "game/core/SharedData.h"
#include "game/economy/GameSystemExample.h"
#include "platform/core/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace game {

void RestartButton::bind(platform::KindBuilder<RestartButton>& k) {
    k.name("RestartButton");
    k.field<&RestartButton::gameStatusManager>("gameStatusManager");
    k.op<&RestartButton::RecordRestart>("RecordRestart");
    k.op<&RestartButton::ReScene>("ReScene");
    k.op<&RestartButton::Load>("Load");
    k.op<&RestartButton::ShowPressed>("ShowPressed");
    k.op<&RestartButton::ShowReady>("ShowReady");
}

void RestartButton::RecordRestart() {
    // Nothing in this class clears the flag; TittleAni::InitAni reads it to skip the entrance.
    GlobalVar::instance(scene())->IsRestart = true;
}

void RestartButton::ReScene() {
    invoke("Load", kReloadDelay);
}

namespace {
// The button's face and its label (its first child's text), where the object has them.
void showAs(platform::Object& button, bool ready) {
    if (auto* b = button.getComponent<platform::Button>()) b->interactable = ready;
    if (auto* image = button.getComponent<platform::Image>())
        image->sprite.name = ready ? "button_green" : "button_grey";
    // Only the first child is searched, so a label placed later among the children keeps its old
    // text.
    if (!button.children().empty())
        if (auto* label = button.children().front()->getComponent<platform::Text>())
            label->text = ready ? "Retry" : "Get ready...";
}
}  // namespace

void RestartButton::ShowPressed() {
    showAs(object(), false);
}

void RestartButton::ShowReady() {
    showAs(object(), true);
}

void RestartButton::Load() {
    // The init state is entered, and its create event raised, before the life check is shown.
    gameStatusManager->ToInitStatus();
    GameSystemExample::Instance(scene())->ShowCheckLifeBtn(true);
}

}  // namespace game
