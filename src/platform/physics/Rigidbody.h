// Rigidbody: marks an object (and the colliders on it and its descendants) as a body that takes
// part in trigger contacts: a contact between two colliders is reported only when at least one
// of them has a rigid body. The world does not integrate forces or gravity; every body in the
// game is moved through its transform, so `isKinematic` is kept for scene data and callers
// but changes nothing here.
#pragma once

#include "platform/core/Component.h"

namespace platform {

class Rigidbody final : public Component {
  public:
    static void bind(KindBuilder<Rigidbody>& k);

    bool isKinematic = false;

    void onCreate() override;
    void onDestroy() override;
};

}  // namespace platform
