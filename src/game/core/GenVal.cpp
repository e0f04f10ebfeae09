#include "game/core/GenVal.h"

namespace game {

void GenVal::bind(platform::KindBuilder<GenVal>& k) {
    k.name("GenVal");
    k.field<&GenVal::Cur>("Cur");
    k.field<&GenVal::RecoverHandler>("RecoverHandler");
    k.field<&GenVal::LostHandler>("LostHandler");
    k.field<&GenVal::ZeroHandler>("ZeroHandler");
    k.field<&GenVal::ValueChangedHandler>("ValueChangedHandler");
    k.op<&GenVal::Init>("Init");
    k.op<&GenVal::Recover>("Recover");
    k.op<&GenVal::Lost>("Lost");
}

void GenVal::Init() {
    ValueChangedHandler.raise(Cur);
}

void GenVal::Recover(float Point) {
    Cur += Point;
    RecoverHandler.raise();
    ValueChangedHandler.raise(Cur);
}

void GenVal::Lost(float Point) {
    Cur -= Point;
    if (Cur <= 0.f) ZeroHandler.raise();
    LostHandler.raise();
    ValueChangedHandler.raise(Cur);
}

void FullGenVal::bind(platform::KindBuilder<FullGenVal>& k) {
    k.name("FullGenVal").base<GenVal>();
    k.field<&FullGenVal::Max>("Max");
    k.field<&FullGenVal::FullHandler>("FullHandler");
    // Shadows the unclamped Lost of the base kind for scene data and named calls.
    k.op<&FullGenVal::Lost>("Lost");
    k.op<&FullGenVal::ResetVal>("ResetVal");
}

float FullGenVal::clamp(float v) const {
    if (v < 0.f) return 0.f;
    return v > Max ? Max : v;
}

void FullGenVal::Init() {
    Cur = Max;
    ValueChangedHandler.raise(Cur);
}

// The full and zero tests look at the clamped value, so they fire on every call that ends at the
// bound, also while the value already sits there.
void FullGenVal::Recover(float Point) {
    Cur = clamp(Cur + Point);
    if (Cur >= Max) FullHandler.raise();
    RecoverHandler.raise();
    ValueChangedHandler.raise(Cur);
}

void FullGenVal::Lost(float Point) {
    Cur = clamp(Cur - Point);
    if (Cur <= 0.f) ZeroHandler.raise();
    LostHandler.raise();
    ValueChangedHandler.raise(Cur);
}

void FullGenVal::ResetVal() {
    Cur = Max;
}

void Coin::bind(platform::KindBuilder<Coin>& k) {
    k.name("Coin").base<GenVal>();
}
void Score::bind(platform::KindBuilder<Score>& k) {
    k.name("Score").base<GenVal>();
}
void PlayerHP::bind(platform::KindBuilder<PlayerHP>& k) {
    k.name("PlayerHP").base<FullGenVal>();
}

}  // namespace game
