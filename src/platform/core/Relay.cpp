#include "platform/core/Relay.h"

#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/core/Scene.h"

#include <vector>

namespace platform {

void EventRelay::bind(KindBuilder<EventRelay>& k) {
    k.name("EventRelay");
    k.field<&EventRelay::delay>("delay");
    k.field<&EventRelay::once>("once");
    k.field<&EventRelay::fired>("fired");
    k.op<&EventRelay::Fire>("Fire");
    k.op<&EventRelay::Raise>("Raise");
    k.op<&EventRelay::Cancel>("Cancel");
}

void EventRelay::Fire() {
    if (once && firedOnce_) return;
    firedOnce_ = true;
    if (delay > 0.f)
        invoke("Raise", delay);
    else
        Raise();
}

void EventRelay::Raise() {
    fired.raise();
}

void EventRelay::Cancel() {
    cancelInvoke("Raise");
}

namespace {
// The live channel components of one scene, in creation order. The name is matched at send time,
// so a channel renamed after creation still hears its own.
class ChannelDirectory : public SceneService {
  public:
    explicit ChannelDirectory(Scene&) {}
    unsigned stages() const override { return 0; }
    std::vector<Ref<EventChannel>> all;
    // The receivers buffer of the last send, kept so that sending allocates nothing.
    std::vector<Ref<EventChannel>> spare;
};
}  // namespace

void EventChannel::bind(KindBuilder<EventChannel>& k) {
    k.name("EventChannel");
    k.field<&EventChannel::channel>("channel");
    k.field<&EventChannel::received>("received");
    k.op<&EventChannel::Send>("Send");
    k.op<&EventChannel::SendFloat>("SendFloat");
}

void EventChannel::onCreate() {
    if (object().isTemplate()) return;
    auto& dir = scene().service<ChannelDirectory>();
    dir.all.push_back(Ref<EventChannel>(this));
    // A send's receivers are some of the channels: with room for all of them, sending never
    // allocates.
    dir.spare.reserve(dir.all.capacity());
}

void EventChannel::onDestroy() {
    if (auto* dir = scene().findService<ChannelDirectory>())
        std::erase_if(dir->all, [this](const Ref<EventChannel>& r) { return !r || r.get() == this; });
}

void EventChannel::Send() {
    SendFloat(0.f);
}

void EventChannel::SendFloat(float value) {
    auto* dir = scene().findService<ChannelDirectory>();
    if (!dir) return;
    // A listener may create or destroy channel components: pick the receivers first. The
    // buffer is taken from the directory (a send from a listener finds none and makes its own).
    std::vector<Ref<EventChannel>> receivers;
    receivers.swap(dir->spare);
    for (const Ref<EventChannel>& r : dir->all)
        if (r && r->channel == channel) receivers.push_back(r);
    for (const Ref<EventChannel>& r : receivers)
        if (r) r->received.raise(value);
    receivers.clear();
    if (receivers.capacity() > dir->spare.capacity()) dir->spare.swap(receivers);
}

void ActiveSwitch::bind(KindBuilder<ActiveSwitch>& k) {
    k.name("ActiveSwitch");
    k.op<&ActiveSwitch::SetActive>("SetActive");
    k.op<&ActiveSwitch::Activate>("Activate");
    k.op<&ActiveSwitch::Deactivate>("Deactivate");
}

void ActiveSwitch::SetActive(bool on) {
    object().setActive(on);
}

}  // namespace platform
