// Scene data names an audio clip by its name in Resources ("clip": "Jump"); null means no clip.
// Include this beside a kind that declares an AudioClip field.
#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/core/FieldTraits.h"
#include "platform/resources/Resources.h"

namespace platform {

template <>
struct FieldTraits<AudioClip> : FieldTraitsBase<AudioClip> {
    static constexpr const char* name = "clip";
    static bool fromJson(AudioClip& dst, const nlohmann::json& j, LoadContext& ctx) {
        if (j.is_null()) {
            dst = {};
            return true;
        }
        if (!j.is_string()) return ctx.error("expected a clip name, found " + jsonTypeName(j)), false;
        const AudioClip* clip = Resources::current().findClip(j.get<std::string>());
        if (!clip) return ctx.error("unknown audio clip \"" + j.get<std::string>() + "\""), false;
        dst = *clip;
        return true;
    }
};

}  // namespace platform
