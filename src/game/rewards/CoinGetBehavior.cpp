/*
 * Runs one award's fly-in as a state machine: setup() caches the components and enters the first
 * state, and onFrame() then steps through the states on a shared timer that restarts at each
 * change. Until setup() is called the status matches no moving state, so frames do nothing.
 * Landing only redraws the panel, from whatever total CoinManager holds by then.
 */
#include "game/rewards/CoinGetBehavior.h"

#include "game/core/GameSystem.h"
#include "game/rewards/CoinManager.h"
#include "platform/core/Scene.h"

#include <fmt/format.h>

#include <numbers>

namespace game {

using platform::Ref;
using platform::Vec3;

void CoinGetBehavior::bind(platform::KindBuilder<CoinGetBehavior>& k) {
    k.name("CoinGetBehavior");
    k.field<&CoinGetBehavior::txCoin>("txCoin");
    k.op<&CoinGetBehavior::setup>("setup");
}

void CoinGetBehavior::setup(int32_t _numCoin) {
    numCoin = _numCoin;
    txCoin->text = fmt::format("+{}", numCoin);
    timer = 0.f;
    status = STATUS_POP_UP;
    rt = Ref<platform::RectTransform>(getComponent<platform::RectTransform>());
    cg = Ref<platform::CanvasGroup>(getComponent<platform::CanvasGroup>());
    // Each bob offset is added to this start position, so offsets do not accumulate from frame to
    // frame.
    initLocalPos = rt->localPosition();
    // Credited now, once, before any motion: a fly-in removed before it lands has still paid.
    CoinManager::Instance(scene())->askForCoinFromServer(numCoin);
}

void CoinGetBehavior::onFrame() {
    const float dt = scene().deltaTime();
    switch (status) {
        case STATUS_POP_UP: {
            // The sine covers half a period over popUpDuration: at timer 0.15 of 0.3, which is 0.3
            // s of real time, the offset peaks at 40 units.
            timer += dt * 0.5f;
            float offset = std::sin(std::numbers::pi_v<float> * timer / popUpDuration) * popUpAmp;
            rt->setLocalPosition(initLocalPos + Vec3(0.f, offset, 0.f));
            if (timer >= popUpDuration) {
                timer = 0.f;
                status = STATUS_IDLE;
            }
            break;
        }
        case STATUS_IDLE:
            timer += dt;
            if (timer > idleDuration) {
                timer = 0.f;
                status = STATUS_FLYING;
            }
            break;
        case STATUS_FLYING: {
            timer += dt;
            Vec3 d = GameSystem::Instance(scene())->coinPanelTransform->transform().position() -
                     transform().position();
            float dist = platform::length(d);
            if (dist < kLandDistance) {
                CoinManager::Instance(scene())->updateCoinPanel();
                scene().destroy(object());
            } else if (dist < kFadeDistance) {
                // Linear fade between the two distances: at 175 units alpha is (175 - 75) / 200 =
                // 0.5.
                cg->alpha = (dist - kLandDistance) / (kFadeDistance - kLandDistance);
            }
            // Speed follows the remaining distance, so each frame covers 3 * dt of it: at 400
            // units and dt 0.02 the step is 24 units.
            flySpeed = 3.f * dist;
            transform().setPosition(transform().position() + platform::normalized(d) * flySpeed * dt);
            break;
        }
        default:
            break;
    }
}

}  // namespace game
