/*
 * Compares a finished run's far record with the stored best and writes the outcome to labels.
 * NoteWater must come before RecordRun for the water text to show, because RecordRun reads that
 * flag and then clears it for the next run. RecordRun also sets the celebrating flag, which
 * onFrame checks each frame before it pulses the best label.
 */
#include "game/presentation/BestRecord.h"

#include "game/core/SharedData.h"
#include "game/presentation/Localization.h"
#include "platform/core/Scene.h"
#include "platform/render/ViewOptions.h"
#include "platform/settings/SettingsStore.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace game {

void BestRecord::bind(platform::KindBuilder<BestRecord>& k) {
    k.name("BestRecord");
    k.field<&BestRecord::titleLabel>("titleLabel");
    k.field<&BestRecord::resultLabel>("resultLabel");
    k.field<&BestRecord::bestLabel>("bestLabel");
    k.op<&BestRecord::ShowBest>("ShowBest");
    k.op<&BestRecord::RecordRun>("RecordRun");
    k.op<&BestRecord::NoteWater>("NoteWater");
    k.field<&BestRecord::causeLabel>("causeLabel");
}

int32_t BestRecord::best(platform::Context& game) {
    // A negative stored value reads as 0, the same as no entry.
    return std::max(0, platform::settings(game).getInt(kBestRowsKey, 0));
}

bool BestRecord::japanese() const {
    auto l = Localization::Instance(scene());
    return l && l->getLanguage() == 1;
}

void BestRecord::ShowBest() {
    const int32_t b = best(scene());
    if (titleLabel)
        titleLabel->text =
            b <= 0 ? std::string() : fmt::format(fmt::runtime(japanese() ? "ベスト: {}" : "Best: {}"), b);
}

void BestRecord::RecordRun() {
    auto data = VarDataBase::instance(scene());
    const int32_t rows = data ? std::max(0, data->HowFar) : 0;
    const int32_t before = best(scene());
    // A tie is no new best: with 20 stored, a run of 20 rows shows the old best, and 21 rows
    // stores 21.
    celebrating_ = rows > before;
    if (celebrating_) {
        platform::settings(scene()).setInt(kBestRowsKey, rows);
        platform::settings(scene()).flush();
    }
    const bool jp = japanese();
    if (causeLabel)
        causeLabel->text = drowned_ ? (jp ? "みずにおちた！" : "Into the water!")
                                    : (jp ? "ぶつかった！" : "Hit by a runner!");
    drowned_ = false;
    if (resultLabel)
        resultLabel->text = jp ? fmt::format("{} マス", rows)
                               : fmt::format(fmt::runtime(rows == 1 ? "{} row" : "{} rows"), rows);
    if (bestLabel) {
        // The base size is captured once, before any pulse changes it; taken again later, a pulsed
        // size could become the base.
        if (bestFontSize_ == 0) bestFontSize_ = bestLabel->fontSize;
        bestLabel->fontSize = bestFontSize_;
        bestLabel->text = celebrating_ ? (jp ? "新記録！" : "New best!")
                                       : fmt::format(fmt::runtime(jp ? "ベスト: {}" : "Best: {}"), before);
    }
    pulse_ = 0.f;
    // Comes after the store, so the title picks up a new best.
    ShowBest();
}

void BestRecord::onFrame() {
    if (!celebrating_ || !bestLabel) return;
    // Reduced motion: the new best stands still.
    if (auto* view = scene().findService<platform::ViewOptions>(); view && view->reducedMotion) return;
    // A gentle beat, two a second, so the new best catches the eye.
    pulse_ += scene().deltaTime();
    // beat stays within 0 and 1, so a base size of 100 swings between 100 and 112.
    const float beat = 0.5f + 0.5f * std::sin(pulse_ * 4.f * 3.14159265f);
    bestLabel->fontSize =
        static_cast<int32_t>(std::lround(static_cast<float>(bestFontSize_) * (1.f + 0.12f * beat)));
}

}  // namespace game
