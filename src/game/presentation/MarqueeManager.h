// MarqueeManager: shows the scrolling bonus banner for as long as the host reports a
// double-reward period. Each frame (its own per-frame step) it reads the flag of Signals: a banner
// is made from marqueeTemplate under this object on the first frame the flag is true, with the
// bonus text of that moment, and destroyed on the first frame it is false again.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Context.h"

#include <string>

namespace game {

class MarqueeManager : public platform::Component {
  public:
    MarqueeManager() { useFrameStep(); }
    static void bind(platform::KindBuilder<MarqueeManager>& k);

    static inline platform::PerGame<platform::Ref<MarqueeManager>> instance;  // per game
    static platform::Ref<MarqueeManager> Instance(const platform::Context& game) { return instance.in(game); }

    platform::Ref<platform::Object> marqueeTemplate;  // carries a Marquee, a Text and a RectTransform
    platform::Ref<platform::Object> marquee;          // the banner on screen, if any
    bool isMarqueePlayed = false;
    std::string strBonusNotification;  // localized string 1; empty until the first language setup

    // Takes the bonus text from the language setup.
    void setup();
    void playDoubleMarquee();
    void cancelMarquee();

    void onCreate() override;
    void onFrame() override;
};

}  // namespace game
