// Scene-data helpers with no game logic of their own, for wiring that an event alone can't
// express. EventRelay passes a call on to its listeners, at once or after a delay, every time or
// only the first time; EventChannel carries a call from a template's copies to scene objects,
// which a template may not name; ActiveSwitch turns its own object on or off.
//
//     {"kind": "EventRelay", "fields": {"delay": 0.1, "fired": [LISTENER, ...]}}
//     WalkHandler: [{"target": ".", "kind": "EventRelay", "op": "Fire"}]
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Event.h"

#include <string>

namespace platform {

class EventRelay : public Component {
  public:
    static void bind(KindBuilder<EventRelay>& k);

    float delay = 0.f;  // seconds from Fire to the raise; 0 raises at once
    bool once = false;  // only the first Fire of this component's life raises
    Event fired;

    // Raises `fired` now, or schedules the raise `delay` seconds from now. Each Fire schedules
    // its own raise; destroying the relay drops the pending ones.
    void Fire();
    void Raise();
    // Drops every pending raise.
    void Cancel();

    bool hasFired() const { return firedOnce_; }

  private:
    bool firedOnce_ = false;
};

// A named broadcast: Send on one channel component raises `received` on every live channel
// component of the same name in the scene, in creation order (the sender's own included).
// Templates refer only into themselves, so a copy reaches the scene this way:
//
//     template:  OnFar: [{"target": ".", "kind": "EventChannel", "op": "SendFloat", "eventArg": true}]
//                {"kind": "EventChannel", "fields": {"channel": "FarRecord"}}
//     scene:     {"kind": "EventChannel", "fields": {"channel": "FarRecord", "received": [...]}}
class EventChannel : public Component {
  public:
    static void bind(KindBuilder<EventChannel>& k);

    std::string channel;
    FloatEvent received;  // the sent number, 0 for Send()

    void Send();
    void SendFloat(float value);

    void onCreate() override;
    void onDestroy() override;
};

class ActiveSwitch : public Component {
  public:
    static void bind(KindBuilder<ActiveSwitch>& k);

    void SetActive(bool on);
    void Activate() { SetActive(true); }
    void Deactivate() { SetActive(false); }
};

}  // namespace platform
