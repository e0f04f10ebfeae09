/*
 * Adds up frame time while started. Registration with the dispatcher lasts from first activation
 * to destruction; starting and stopping only replace UpdateHandler.
 */
#include "game/core/TimeCounter.h"

#include "game/core/globalUpdateManager.h"
#include "platform/core/Scene.h"

namespace game {

void TimeCounter::bind(platform::KindBuilder<TimeCounter>& k) {
    k.name("TimeCounter");
    k.field<&TimeCounter::Timer>("Timer");
    k.field<&TimeCounter::ValueChangedHandler>("ValueChangedHandler");
    k.op<&TimeCounter::StartCount>("StartCount");
    k.op<&TimeCounter::StopCount>("StopCount");
}

void TimeCounter::StartCount() {
    UpdateHandler.emplace();
    UpdateHandler->addListener<&TimeCounter::Counting>(this);
}

void TimeCounter::StopCount() {
    UpdateHandler.emplace();
}

void TimeCounter::onFirstActive() {
    globalUpdateManager::registerUpdate<&TimeCounter::ToUpdate>(this);
}

void TimeCounter::onDestroy() {
    globalUpdateManager::unregisterUpdate<&TimeCounter::ToUpdate>(this);
}

void TimeCounter::ToUpdate() {
    // Before the first start there is no event to raise; after a stop there is one without
    // listeners.
    if (UpdateHandler) UpdateHandler->raise();
}

void TimeCounter::Counting() {
    // The dispatcher refreshes deltaTime before running its callbacks, so this is the current
    // frame's time.
    Timer += globalUpdateManager::deltaTime.in(scene());
    ValueChangedHandler.raise(Timer);
}

}  // namespace game
