// Reads an AudioClip field from scene data: the clip's name, looked up in the resources.
#include "platform/audio/AudioClipField.h"

#include "platform/resources/Resources.h"

#include <nlohmann/json.hpp>

namespace platform {

bool FieldTraits<AudioClip>::fromJson(AudioClip& dst, const nlohmann::json& j, LoadContext& ctx) {
    if (j.is_null()) {
        dst = {};
        return true;
    }
    if (!j.is_string()) return ctx.error("expected a clip name, found " + jsonTypeName(j)), false;
    Context* game = ctx.game();
    if (!game) return ctx.error("no game to look the audio clip up in"), false;
    const AudioClip* clip = Resources::of(*game).findClip(j.get<std::string>());
    if (!clip) return ctx.error("unknown audio clip \"" + j.get<std::string>() + "\""), false;
    dst = *clip;
    return true;
}

}  // namespace platform
