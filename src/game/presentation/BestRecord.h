// BestRecord: the player's best run, in rows, kept in the settings store under a key of its own
// and shown on the title ("Best: 20") and on the lose screen (this run's rows, and the best, or a
// pulsing "New best!" when the run beat it). Scene data calls ShowBest when a run is being set
// up and RecordRun when the player dies; the texts follow the language of Localization.
#pragma once

#include "platform/core/Component.h"
#include "platform/ui/Text.h"

#include <string>

namespace game {

class BestRecord : public platform::Component {
  public:
    static constexpr const char* kBestRowsKey = "FARMHOP_BEST_ROWS";

    BestRecord() { useFrameStep(); }
    static void bind(platform::KindBuilder<BestRecord>& k);

    platform::Ref<platform::Text> titleLabel;   // "Best: N" on the title; empty before any run
    platform::Ref<platform::Text> resultLabel;  // this run's rows, on the lose screen
    platform::Ref<platform::Text> bestLabel;    // the best, or the celebration, on the lose screen
    platform::Ref<platform::Text> causeLabel;   // what ended the run, on the lose screen

    // The stored best (0 when none).
    static int32_t best(platform::Context& game);
    void ShowBest();
    // Compares the far record of the run that just ended with the best; a better run is stored
    // (and flushed) and celebrated.
    void RecordRun();
    // The player hopped into the water: the run that ends next ends there (else a runner ended it).
    void NoteWater() { drowned_ = true; }

    bool celebrating() const { return celebrating_; }
    void onFrame() override;

  private:
    bool drowned_ = false;
    bool japanese() const;

    bool celebrating_ = false;
    float pulse_ = 0.f;
    int32_t bestFontSize_ = 0;
};

}  // namespace game
