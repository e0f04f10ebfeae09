#include "platform/render/Looks.h"

#include <nlohmann/json.hpp>

namespace platform {

bool FieldTraits<LookBox>::fromJson(LookBox& dst, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_object())
        return ctx.error("expected a box {\"center\", \"size\", \"color\"}, found " + jsonTypeName(j)), false;
    LookBox box;
    bool ok = true;
    bool hasCenter = false, hasColor = false;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        ctx.push(key);
        if (key == "center") {
            ok = FieldTraits<Vec3>::fromJson(box.center, *it, ctx) && ok;
            hasCenter = true;
        } else if (key == "size") {
            ok = FieldTraits<Vec3>::fromJson(box.size, *it, ctx) && ok;
        } else if (key == "rotation") {
            ok = FieldTraits<Vec3>::fromJson(box.rotation, *it, ctx) && ok;
        } else if (key == "color") {
            if (!it->is_string() || it->get<std::string>().empty()) {
                ctx.error("expected a colour name or \"#rrggbb\", found " + jsonTypeName(*it));
                ok = false;
            } else {
                box.color = it->get<std::string>();
            }
            hasColor = true;
        } else {
            ctx.error("unknown key '" + key + "' (a box has center, size, rotation and color)");
            ok = false;
        }
        ctx.pop();
    }
    if (!hasCenter) ctx.error("a box needs its \"center\""), ok = false;
    if (!hasColor) ctx.error("a box needs its \"color\""), ok = false;
    if (ok) dst = std::move(box);
    return ok;
}

void Looks::bind(KindBuilder<Looks>& k) {
    k.name("Looks");
    k.field<&Looks::boxes>("boxes");
    k.field<&Looks::shadow>("shadow");
    k.field<&Looks::shimmer>("shimmer");
    k.field<&Looks::bob>("bob");
    k.field<&Looks::stride>("stride");
}

}  // namespace platform
