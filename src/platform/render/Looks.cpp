/*
 * Turns the JSON of an object's boxes into LookBox values and binds the fields of Looks. The list
 * reader first asks the load context for a list kept from the same JSON; failing that, it reads
 * each element through the single-box reader and gives the finished list to the context to keep.
 * Both readers write to their destination only on success.
 */
#include "platform/render/Looks.h"

#include "platform/core/FieldTraits.h"

#include <nlohmann/json.hpp>

#include <memory>

namespace platform {

namespace {

// [x, y, z] of numbers, read without the general reader: scenes hold thousands of boxes, and
// the general reader (with its error places) is needed only for a value it would refuse.
bool plainVec3(Vec3& out, const nlohmann::json& j) {
    if (!j.is_array() || j.size() != 3) return false;
    for (int i = 0; i < 3; ++i)
        if (!j[static_cast<size_t>(i)].is_number()) return false;
    // Written only after all three elements proved to be numbers, so a refused value such as [1,
    // "a", 3] leaves `out` untouched for the general reader.
    out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
    return true;
}

}  // namespace

bool FieldTraits<LookBox>::fromJson(LookBox& dst, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_object())
        return ctx.error("expected a box {\"center\", \"size\", \"color\"}, found " + jsonTypeName(j)), false;
    LookBox box;
    bool ok = true;
    bool hasCenter = false, hasColor = false;
    // The key is pushed only for the general reader, so its errors point at this member. That call
    // stands before `&& ok` because the other order would skip reading, and reporting, a second
    // bad vector.
    auto vec = [&](Vec3& out, const std::string& key, const nlohmann::json& v) {
        if (plainVec3(out, v)) return;
        ctx.push(key);
        ok = FieldTraits<Vec3>::fromJson(out, v, ctx) && ok;
        ctx.pop();
    };
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        if (key == "center") {
            vec(box.center, key, *it);
            hasCenter = true;
        } else if (key == "size") {
            vec(box.size, key, *it);
        } else if (key == "rotation") {
            vec(box.rotation, key, *it);
        } else if (key == "color") {
            if (!it->is_string() || it->get_ref<const std::string&>().empty()) {
                ctx.push(key);
                ctx.error("expected a colour name or \"#rrggbb\", found " + jsonTypeName(*it));
                ctx.pop();
                ok = false;
            } else {
                box.color = it->get_ref<const std::string&>();
            }
            // Set even for a bad colour, so one mistake is not reported a second time as a missing
            // key.
            hasColor = true;
        } else {
            ctx.push(key);
            ctx.error("unknown key '" + key + "' (a box has center, size, rotation and color)");
            ctx.pop();
            ok = false;
        }
    }
    if (!hasCenter) ctx.error("a box needs its \"center\""), ok = false;
    if (!hasColor) ctx.error("a box needs its \"color\""), ok = false;
    if (ok) dst = std::move(box);
    return ok;
}

namespace {
// Names the boxes reader's kept values.
constexpr char kBoxesReader = 0;
}  // namespace

bool FieldTraits<std::vector<LookBox>>::fromJson(std::vector<LookBox>& dst, const nlohmann::json& j,
                                                 LoadContext& ctx) {
    // The address of kBoxesReader is the key, not its value. The cast below is sound because this
    // reader stores only this vector type under that key.
    if (auto kept = ctx.recall(j, &kBoxesReader)) {
        dst = *static_cast<const std::vector<LookBox>*>(kept.get());
        return true;
    }
    std::vector<LookBox> out;
    bool ok = arrayFromJson(
        j, ctx, &out, [](void* v, size_t n) { static_cast<std::vector<LookBox>*>(v)->resize(n); },
        [](void* v, size_t i, const nlohmann::json& e, LoadContext& c) {
            return FieldTraits<LookBox>::fromJson((*static_cast<std::vector<LookBox>*>(v))[i], e, c);
        });
    if (!ok) return false;
    // Copied before `out` is moved into the kept list; the other order would leave dst with a
    // moved-from vector. A failed list returns earlier and is not kept.
    dst = out;
    ctx.remember(j, &kBoxesReader, std::make_shared<const std::vector<LookBox>>(std::move(out)));
    return true;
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
