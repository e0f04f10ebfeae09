// AudioListener: where positional sounds are heard from. The scene data puts one on the object
// that should hear (usually the camera); with several, the first active one counts.
#pragma once

#include "platform/core/Component.h"

namespace platform {

class AudioSystem;

class AudioListener : public Component {
  public:
    static void bind(KindBuilder<AudioListener>& k) { k.name("AudioListener"); }

    void onCreate() override;
    void onDestroy() override;

  private:
    friend class AudioSystem;
    AudioSystem* system_ = nullptr;
};

}  // namespace platform
