/*
 * Lowers a clamped value by the frame time. The dispatcher calls ToUpdate, which raises
 * UpdateHandler, and that event holds Countdowning only between a start and a stop.
 */
#include "game/core/TimeCountDown.h"

#include "game/core/globalUpdateManager.h"
#include "platform/core/Scene.h"

namespace game {

void TimeCountDown::bind(platform::KindBuilder<TimeCountDown>& k) {
    k.name("TimeCountDown").base<FullGenVal>();
    k.op<&TimeCountDown::StartCountdown>("StartCountdown");
    k.op<&TimeCountDown::StopCountdown>("StopCountdown");
}

void TimeCountDown::Init() {
    FullGenVal::Init();
    StartCountdown();
}

// Leaves Cur alone, so a start after a stop resumes, while Init begins again from Max.
void TimeCountDown::StartCountdown() {
    UpdateHandler.emplace();
    UpdateHandler->addListener<&TimeCountDown::Countdowning>(this);
}

void TimeCountDown::StopCountdown() {
    UpdateHandler.emplace();
}

void TimeCountDown::onFirstActive() {
    globalUpdateManager::registerUpdate<&TimeCountDown::ToUpdate>(this);
}

void TimeCountDown::onDestroy() {
    globalUpdateManager::unregisterUpdate<&TimeCountDown::ToUpdate>(this);
}

void TimeCountDown::ToUpdate() {
    if (UpdateHandler) UpdateHandler->raise();
}

void TimeCountDown::Countdowning() {
    // With Cur at 0.01 and a frame of 0.02, the clamp gives 0 and ZeroHandler fires.
    FullGenVal::Lost(globalUpdateManager::deltaTime.in(scene()));
}

}  // namespace game
