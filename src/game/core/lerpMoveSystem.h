// Timed interpolation: moves a value from a start to an end over a set time, one step per
// `update(game)`, linearly or along an easing curve. A plain object its owner keeps and drives from
// its own per-frame work; the frame time is the dispatcher's `deltaTime`. FloatLerp, vector3Lerp
// and QuaternionLerp fix the value type and the blend.
#pragma once

#include "game/core/globalUpdateManager.h"
#include "platform/math/Curve.h"
#include "platform/math/Math.h"

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace game {

template <class T>
class lerpMoveSystem {
  public:
    // An ordered list of parameterless callbacks, run in order when invoked; empty by default.
    class lerpMoveDelegate {
      public:
        lerpMoveDelegate() = default;
        // Any parameterless callable makes a list of one, so callers can pass a lambda directly.
        template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, lerpMoveDelegate> &&
                                                    std::is_invocable_r_v<void, F&>>>
        lerpMoveDelegate(F&& fn) {  // NOLINT(google-explicit-constructor)
            add(std::function<void()>(std::forward<F>(fn)));
        }

        lerpMoveDelegate& add(std::function<void()> fn) {
            if (fn) callbacks_.push_back(std::move(fn));
            return *this;
        }
        lerpMoveDelegate& operator+=(std::function<void()> fn) { return add(std::move(fn)); }
        bool empty() const { return callbacks_.empty(); }
        size_t size() const { return callbacks_.size(); }
        void clear() { callbacks_.clear(); }
        void operator()() const {
            for (const auto& fn : callbacks_) fn();
        }

      private:
        std::vector<std::function<void()>> callbacks_;
    };

    virtual ~lerpMoveSystem() = default;

    // Progress of the run: 0 at the start, + frame time / duration at each update, never clamped.
    float lerpTime = 0.f;
    lerpMoveDelegate onStartDg;
    lerpMoveDelegate onEndDg;
    T startVar{};
    T endVar{};

    bool isLerping() const { return _isLerping; }
    float curvedValue() const { return _curvedValue; }
    const platform::Curve* easingCurve() const { return aniCurve ? &*aniCurve : nullptr; }

    // Every start form does nothing while a run is in progress.
    // With a curve (nullptr: linear) and callbacks, which replace the earlier ones.
    void startLerp(T start, T end, const platform::Curve* curve, float moveTime,
                   lerpMoveDelegate onStartFunction, lerpMoveDelegate onEndFunction) {
        if (_isLerping) return;
        onStartDg.clear();
        onEndDg.clear();
        setCurve(curve);
        begin(std::move(start), std::move(end), moveTime);
        onStartDg = std::move(onStartFunction);
        onEndDg = std::move(onEndFunction);
        if (!onStartDg.empty()) onStartDg();
        startExtraCode();
    }
    // With a curve; the callbacks of an earlier run stay (its end callbacks run again).
    void startLerp(T start, T end, const platform::Curve* curve, float moveTime) {
        if (_isLerping) return;
        setCurve(curve);
        begin(std::move(start), std::move(end), moveTime);
        startExtraCode();
    }
    // With callbacks; the curve of an earlier run stays.
    void startLerp(T start, T end, float moveTime, lerpMoveDelegate onStartFunction,
                   lerpMoveDelegate onEndFunction) {
        if (_isLerping) return;
        onStartDg.clear();
        onEndDg.clear();
        begin(std::move(start), std::move(end), moveTime);
        onStartDg = std::move(onStartFunction);
        onEndDg = std::move(onEndFunction);
        if (!onStartDg.empty()) onStartDg();
        startExtraCode();
    }
    // Curve and callbacks of an earlier run stay.
    void startLerp(T start, T end, float moveTime) {
        if (_isLerping) return;
        begin(std::move(start), std::move(end), moveTime);
        startExtraCode();
    }

    // Advances the run by one frame and returns this frame's value: the blend, or exactly `endVar`
    // on the step that completes the run. Idle: the all-zero value of T, nothing changes.
    T update(const platform::Context& game) {
        if (!_isLerping) return zeroValue();
        // A run without a positive duration ends on its first step: dividing by it would give a
        // progress that never reaches 1 (0 / 0 or a negative time) and a run that never ends.
        if (moveNeedTime > 0.f)
            lerpTime += globalUpdateManager::deltaTime.in(game) / moveNeedTime;
        else if (!(lerpTime >= 1.f))
            lerpTime = 1.f;
        _curvedValue = aniCurve ? aniCurve->evaluate(lerpTime) : lerpTime;
        T result = doPart(startVar, endVar, _curvedValue);
        if (lerpTime >= 1.f) {
            endLerp();
            // Read after the end callbacks: one of them may have started a new run.
            return endVar;
        }
        return result;
    }

  protected:
    virtual void startExtraCode() = 0;
    virtual void endExtraCode() = 0;
    // Blends start and end by the factor; the arguments are only read.
    virtual T doPart(T& from, T& to, float& factor) = 0;

  private:
    static T zeroValue() {
        if constexpr (std::is_same_v<T, platform::Quat>)
            return platform::Quat(0.f, 0.f, 0.f, 0.f);
        else
            return T{};
    }
    void setCurve(const platform::Curve* curve) {
        if (curve)
            aniCurve = *curve;
        else
            aniCurve.reset();
    }
    void begin(T start, T end, float moveTime) {
        startVar = std::move(start);
        endVar = std::move(end);
        moveNeedTime = moveTime;
        _isLerping = true;
        lerpTime = 0.f;
    }
    void endLerp() {
        // Cleared first so an end callback may start the next run on this object at once.
        _isLerping = false;
        if (!onEndDg.empty()) onEndDg();
        endExtraCode();
    }

    bool _isLerping = false;
    float moveNeedTime = 0.f;  // seconds
    float _curvedValue = 0.f;
    std::optional<platform::Curve> aniCurve;
};

class FloatLerp : public lerpMoveSystem<float> {
  public:
    float var = 0.f;  // the latest blended value

  protected:
    void startExtraCode() override {}
    void endExtraCode() override {}
    float doPart(float& from, float& to, float& factor) override;
};

class vector3Lerp : public lerpMoveSystem<platform::Vec3> {
  public:
    platform::Vec3 var{0.f};

  protected:
    void startExtraCode() override {}
    void endExtraCode() override {}
    platform::Vec3 doPart(platform::Vec3& from, platform::Vec3& to, float& factor) override;
};

class QuaternionLerp : public lerpMoveSystem<platform::Quat> {
  public:
    platform::Quat var{0.f, 0.f, 0.f, 0.f};

  protected:
    void startExtraCode() override {}
    void endExtraCode() override {}
    platform::Quat doPart(platform::Quat& from, platform::Quat& to, float& factor) override;
};

}  // namespace game
