// Scene data names an audio clip by its name in Resources ("clip": "Jump"); null means no clip.
// Include this beside a kind that declares an AudioClip field.
#pragma once

#include "platform/core/FieldTraits.h"
#include "platform/resources/AudioClip.h"

namespace platform {

template <>
struct FieldTraits<AudioClip> : FieldTraitsBase<AudioClip> {
    static constexpr const char* name = "clip";
    static bool fromJson(AudioClip& dst, const nlohmann::json& j, LoadContext& ctx);
};

}  // namespace platform
