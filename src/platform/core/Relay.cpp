#include "platform/core/Relay.h"

#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/core/Scene.h"

#include <unordered_map>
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

void EventRelay::Raise() { fired.raise(); }

void EventRelay::Cancel() { cancelInvoke("Raise"); }

namespace {
// The live channel components of one scene, by channel name, in creation order.
class ChannelDirectory : public SceneService {
public:
    explicit ChannelDirectory(Scene&) {}
    std::unordered_map<std::string, std::vector<Ref<EventChannel>>> byName;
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
    if (!object().isTemplate()) scene().service<ChannelDirectory>().byName[channel].push_back(Ref<EventChannel>(this));
}

void EventChannel::onDestroy() {
    auto* dir = scene().findService<ChannelDirectory>();
    if (!dir) return;
    auto it = dir->byName.find(channel);
    if (it == dir->byName.end()) return;
    std::erase_if(it->second, [this](const Ref<EventChannel>& r) { return !r || r.get() == this; });
}

void EventChannel::Send() { SendFloat(0.f); }

void EventChannel::SendFloat(float value) {
    auto* dir = scene().findService<ChannelDirectory>();
    if (!dir) return;
    auto it = dir->byName.find(channel);
    if (it == dir->byName.end()) return;
    // A listener may create or destroy channel components: walk a copy.
    std::vector<Ref<EventChannel>> receivers = it->second;
    for (const Ref<EventChannel>& r : receivers)
        if (r) r->received.raise(value);
}

void ActiveSwitch::bind(KindBuilder<ActiveSwitch>& k) {
    k.name("ActiveSwitch");
    k.op<&ActiveSwitch::SetActive>("SetActive");
    k.op<&ActiveSwitch::Activate>("Activate");
    k.op<&ActiveSwitch::Deactivate>("Deactivate");
}

void ActiveSwitch::SetActive(bool on) { object().setActive(on); }

}  // namespace platform
