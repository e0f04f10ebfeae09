// Sets scene-data fields of components the way the scene loader does; references are object paths.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/core/Scene.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <initializer_list>
#include <string>

namespace testing_support {

// Lets tests fill private fields through the same reflection a scene file uses. It keeps only a
// reference to the scene, which must outlive it.
class PathWiring : public platform::LoadContext {
  public:
    explicit PathWiring(platform::Scene& s) : scene(s) {}
    platform::Object* resolveObject(const nlohmann::json& j) override {
        return scene.find(j.get<std::string>());
    }
    platform::Component* resolveComponent(const nlohmann::json& j, const platform::KindInfo& kind) override {
        platform::Object* o = resolveObject(j);
        // A path that finds no object gives null, just as a missing component does.
        return o ? o->getComponent(kind) : nullptr;
    }
    void error(const std::string& problem) override { ADD_FAILURE() << problem; }
    void push(const std::string&) override {}
    void pop() override {}

    void set(platform::Component& c, const char* field, const nlohmann::json& value) {
        // The field must exist on the component's kind. On failure ASSERT_TRUE leaves this
        // function only, so the calling test runs on.
        ASSERT_TRUE(c.kind().findField(field)->fromJson(c, value, *this)) << field;
    }
    // field: [[target, kind, op], ...]
    void wire(platform::Component& c, const char* field,
              std::initializer_list<std::array<const char*, 3>> listeners) {
        nlohmann::json list = nlohmann::json::array();
        // For example, {"Title", "TittleAni", "TittleOut"} becomes an object whose target is
        // Title, kind is TittleAni and op is TittleOut.
        for (auto& l : listeners) list.push_back({{"target", l[0]}, {"kind", l[1]}, {"op", l[2]}});
        set(c, field, list);
    }

    platform::Scene& scene;
};

}  // namespace testing_support
