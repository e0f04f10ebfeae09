#include "game/presentation/DialogManager.h"

#include "game/core/Singletons.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"

#include <fmt/format.h>

namespace game {

void DialogManager::bind(platform::KindBuilder<DialogManager>& k) {
    k.name("DialogManager");
    k.op<&DialogManager::openDialog>("openDialog");
    k.op<&DialogManager::closeDialog>("closeDialog");
}

void DialogManager::onCreate() {
    adoptStaticInstance(instance, *this);
}

void DialogManager::openDialog(int32_t didx) {
    if (currentDialog != -1) return;
    // An index without a dialog would leave currentDialog naming nothing, and every later request
    // would be dropped as if a dialog were open: refuse it instead.
    platform::Object* dialog = didx >= 0 ? object().child(static_cast<size_t>(didx)) : nullptr;
    if (!dialog) {
        scene().log(fmt::format("DialogManager on {}: no dialog {} (it has {} dialogs); nothing opened",
                                object().path(), didx, object().childCount()));
        return;
    }
    currentDialog = didx;
    dialog->setActive(true);
}

void DialogManager::closeDialog() {
    if (currentDialog == -1) return;
    if (platform::Object* dialog = object().child(static_cast<size_t>(currentDialog)))
        dialog->setActive(false);
    currentDialog = -1;
}

}  // namespace game
