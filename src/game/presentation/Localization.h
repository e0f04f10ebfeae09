// Localization: picks the English or Japanese string and picture tables, puts them on a fixed set
// of labels and images, chooses the matching coin fly-in template of the game system controller
// and hands the bonus text to the banner. The host's "setCountry" runs the setup (through the
// message receiver); until then every label and image keeps its scene content.
//
// Table positions in use: string 0 on texts[0] and texts[1], string 1 the banner's bonus text,
// string 2 the start-button label (read by GameSystemExample::setup), string 3 on texts[2];
// picture 0 on images[0], picture 1 on images[1] and [2], picture 2 on images[3] and [4].
#pragma once

#include "game/presentation/Sprites.h"
#include "game/presentation/Strings.h"
#include "platform/core/Component.h"
#include "platform/core/Context.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <string>
#include <vector>

namespace game {

class Localization : public platform::Component {
  public:
    static void bind(platform::KindBuilder<Localization>& k);

    static inline platform::PerGame<platform::Ref<Localization>> instance;  // per game
    static platform::Ref<Localization> Instance(const platform::Context& game) { return instance.in(game); }

    int32_t language = 0;
    platform::Ref<Strings> stringResource;
    platform::Ref<Sprites> spriteResource;
    std::vector<platform::Ref<platform::Text>> texts;
    std::vector<std::string> strings;  // the selected language's; empty until the first setup
    std::vector<platform::Ref<platform::Image>> images;
    std::vector<platform::Sprite> sprites;  // the selected language's; empty until the first setup

    const std::vector<std::string>& localizedString() const { return strings; }
    const std::vector<platform::Sprite>& localizedSprite() const { return sprites; }

    void setLanguage(int32_t l);
    int32_t getLanguage() const { return language; }
    void localizationSetup();
    void setupLocalizedData();

    void onCreate() override;

  private:
    // Puts table entry `from` on target `to`; a missing entry or target is logged and skipped,
    // so one short table does not keep the rest of the screen in the old language.
    void putString(size_t to, size_t from);
    void putSprite(size_t to, size_t from);
};

}  // namespace game
