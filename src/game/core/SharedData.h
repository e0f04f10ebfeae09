// The shared run data and the scene-load markers: VarDataBase (the live player and the far
// record), GlobalVar (survives scene loads; carries IsRestart) and DontDestroy.
#pragma once

#include "game/core/Singletons.h"

namespace game {

class VarDataBase : public SingletonBehavior<VarDataBase> {
  public:
    static void bind(platform::KindBuilder<VarDataBase>& k);

    // The live player of the current run; reads as absent once the player object is destroyed.
    platform::Ref<platform::Object> Player;
    // The farthest whole x the player has stood on in this run.
    int32_t HowFar = 0;

    void ResetVal();
};

class GlobalVar : public SingletonBehavior<GlobalVar> {
  public:
    static void bind(platform::KindBuilder<GlobalVar>& k);

    bool IsRestart = false;  // true from the first recorded restart on, for the life of the process

    void onFirstActive() override;
};

// Keeps its scene object alive across scene loads. No duplicate check.
class DontDestroy : public platform::Component {
  public:
    static void bind(platform::KindBuilder<DontDestroy>& k) { k.name("DontDestroy"); }
    void onCreate() override { scene().keepAcrossLoads(object()); }
};

}  // namespace game
