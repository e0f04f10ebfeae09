// DialogManager: shows at most one modal dialog at a time. The dialogs are the direct children of
// this component's scene object, in scene order, all inactive at start; index 0 is the no-lives
// dialog, index 1 the no-lives dialog with a rewarded video on offer. A request while a dialog is
// open is dropped; the dialogs' own buttons close them.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Context.h"

namespace game {

class DialogManager : public platform::Component {
  public:
    static void bind(platform::KindBuilder<DialogManager>& k);

    static inline platform::PerGame<platform::Ref<DialogManager>> instance;  // per game
    static platform::Ref<DialogManager> Instance(const platform::Context& game) { return instance.in(game); }

    int32_t currentDialog = -1;  // index of the open dialog; -1 when none is open

    void openDialog(int32_t didx);
    void closeDialog();

    void onCreate() override;
};

}  // namespace game
