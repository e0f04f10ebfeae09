// The listener registers itself with the scene's audio service.
#include "platform/audio/AudioListener.h"

#include "platform/audio/AudioSystem.h"

namespace platform {

void AudioListener::onCreate() {
    system_ = &scene().service<AudioSystem>();
    system_->add(*this);
}

void AudioListener::onDestroy() {
    if (system_) system_->remove(*this);
    system_ = nullptr;
}

}  // namespace platform
