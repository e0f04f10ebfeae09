#include "frontend/Autopilot.h"

#include "frontend/Simulator.h"
#include "game/core/SharedData.h"
#include "game/economy/LifeManager.h"
#include "game/flow/GameStatusManager.h"
#include "game/presentation/DialogManager.h"
#include "platform/host/HostBridge.h"
#include "platform/physics/PhysicsWorld.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace frontend {

using platform::Object;
using platform::Vec3;

namespace {

// The lateral band a player can hop in, as the screen shows it: four cells either side.
constexpr float kBand = 4.f;

Vec3 offsetCell(Vec3 at, int dx, int dz) {
    return {at.x + static_cast<float>(dx), at.y, at.z + static_cast<float>(dz)};
}

}  // namespace

Autopilot::Autopilot(Simulator& sim) : sim_(sim) {
    // Coins of a run: what the game asked the host to credit, or, with the stand-alone emulator
    // (which is no host to call), how far the entries total it reports has moved.
    sim_.scene().service<platform::HostBridge>().observeCalls([this](const platform::HostCallRecord& r) {
        if (r.kind != platform::HostCallRecord::Kind::Instance || r.method != "earnEntryFromReward" ||
            r.args.empty())
            return;
        int v = 0;
        std::from_chars(r.args[0].data(), r.args[0].data() + r.args[0].size(), v);
        awarded_ += v;
        ++awards_;
    });
    sim_.scene().service<platform::HostBridge>().observeMessages(
        [this](const platform::HostMessageRecord& r) {
            if (r.method != "setEntries") return;
            int v = 0;
            std::string_view a = r.arg;
            while (!a.empty() && a.front() == ' ') a.remove_prefix(1);
            std::from_chars(a.data(), a.data() + a.size(), v);
            lastEntries_ = v;
        });
}

std::string Autopilot::currentState() const {
    // The machine and the player are looked up again only once they are gone.
    if (!machine_)
        machine_ =
            platform::Ref<game::GameStatusManager>(firstInScene<game::GameStatusManager>(sim_.scene()));
    game::GameStatusManager* m = machine_.get();
    game::EventableStatus* s = m ? m->CurrentState() : nullptr;
    return s ? s->kind().name() : std::string();
}

void Autopilot::waitFor(double seconds) {
    sim_.wait(seconds);
}

Object* Autopilot::player() const {
    if (Object* p = player_.get(); p && p->compareTag("Player")) return p;
    auto tagged = sim_.scene().findWithTag("Player");
    player_ = platform::Ref<Object>(tagged.empty() ? nullptr : tagged.front());
    return player_.get();
}

bool Autopilot::idle(const Object& p) const {
    Vec3 at = p.transform().position();
    return std::abs(at.x - std::round(at.x)) < 0.02f && std::abs(at.z - std::round(at.z)) < 0.02f;
}

bool Autopilot::cellHasWater(float x, float z) const {
    auto& physics = sim_.scene().service<platform::PhysicsWorld>();
    platform::RaycastHit hit;
    // Straight down through the cell: the first thing there is what the player would land on.
    if (!physics.raycast({x, 5.f, z}, {0.f, -1.f, 0.f}, 10.f, hit)) return false;
    return hit.compareTag("Water");
}

Autopilot::Cell Autopilot::look(Vec3 from, Move m) const {
    int dx = m == Move::Forward ? 1 : m == Move::Back ? -1 : 0;
    int dz = m == Move::Left ? 1 : m == Move::Right ? -1 : 0;
    Vec3 to = offsetCell(from, dx, dz);
    if (std::abs(to.z) > kBand + 0.01f) return Cell::Obstacle;
    // What the player would run into, along the hop as the animal sees it.
    auto& physics = sim_.scene().service<platform::PhysicsWorld>();
    platform::RaycastHit hit;
    if (physics.raycast(from, {static_cast<float>(dx), 0.f, static_cast<float>(dz)}, 1.f, hit)) {
        if (hit.compareTag("Water")) return Cell::Water;
        if (hit.compareTag("Car")) return Cell::Runner;
        if (!hit.compareTag("Treasure")) return Cell::Obstacle;
    }
    return cellHasWater(to.x, to.z) ? Cell::Water : Cell::Free;
}

void Autopilot::observeRunners() {
    // Through the scene's tag index: only the chests and runners, in no particular order.
    const platform::Scene& scene = sim_.scene();
    chestRows_.clear();
    for (Object* chest : scene.tagged(scene.findTag("Treasure")))
        chestRows_.push_back(chest->transform().position().x);
    auto byAddress = [](const SeenRunner& a, const SeenRunner& b) { return std::less<>{}(a.car, b.car); };
    seenNow_.clear();
    double t = scene.time();
    double elapsed = t - lastLook_;
    lastLook_ = t;
    for (Object* car : scene.tagged(scene.findTag("Car"))) {
        float z = car->transform().position().z;
        auto it = std::lower_bound(runners_.begin(), runners_.end(), SeenRunner{car, {}}, byAddress);
        Seen s{z, 0.f, false};
        if (it != runners_.end() && it->car == car && elapsed > 0) {
            s.vz = static_cast<float>((z - it->seen.z) / elapsed);
            s.known = true;
        }
        seenNow_.push_back({car, s});
    }
    std::sort(seenNow_.begin(), seenNow_.end(), byAddress);
    runners_.swap(seenNow_);
}

double Autopilot::timeToContact(float x, float z, double horizon) const {
    double soonest = kNever;
    for (const auto& [car, seen] : runners_) {
        if (car->destroyed()) continue;
        Vec3 at = car->transform().position();
        if (std::abs(at.x - x) > 0.6f) continue;
        float half = 0.6f;
        if (auto* c = car->getComponent<platform::Collider>()) {
            auto b = c->worldBounds();
            half = std::max(half, (b.max.z - b.min.z) * 0.5f + 0.1f);
        }
        double reach = half + 0.5;  // and the player's half cell
        double gap = static_cast<double>(at.z - z);
        if (std::abs(gap) < reach) return 0;
        if (!seen.known) {
            // Seen for the first time: keep clear until its way is known.
            if (std::abs(gap) < reach + 3.0) soonest = std::min(soonest, 0.0);
            continue;
        }
        double v = seen.vz;
        if (v == 0 || (gap > 0) == (v > 0)) continue;  // standing, or moving away
        double t = (std::abs(gap) - reach) / std::abs(v);
        if (t <= horizon) soonest = std::min(soonest, t);
    }
    return soonest;
}

// A chest opens as the player reaches its row or the one after it.
bool Autopilot::chestOpensAt(float x) const {
    for (float cx : chestRows_)
        if (cx > x - 1.5f && cx < x + 0.5f) return true;
    return false;
}

bool Autopilot::detour(Vec3 at, Move& first) const {
    // Breadth first over the cells from kDetourBack rows behind to one row ahead of the furthest,
    // across the band: the same looks as for a hop, from each cell reached.
    constexpr int kWidth = 2 * static_cast<int>(kBand) + 1;
    const int x0 = static_cast<int>(at.x) - kDetourBack;
    const int rows = row_ + 1 - x0 + 1;
    if (rows <= 0 || rows > 64) return false;
    struct Node {
        int x, z;
        Move first;
    };
    std::array<bool, 64 * kWidth> seen{};
    auto index = [&](int x, int z) { return (x - x0) * kWidth + (z + static_cast<int>(kBand)); };
    std::vector<Node> queue;
    queue.reserve(static_cast<size_t>(rows * kWidth));
    const int sx = static_cast<int>(at.x), sz = static_cast<int>(at.z);
    seen[static_cast<size_t>(index(sx, sz))] = true;
    queue.push_back({sx, sz, Move::Forward});
    for (size_t head = 0; head < queue.size(); ++head) {
        const Node n = queue[head];
        for (Move m : {Move::Forward, Move::Left, Move::Right, Move::Back}) {
            int x = n.x + (m == Move::Forward ? 1 : m == Move::Back ? -1 : 0);
            int z = n.z + (m == Move::Left ? 1 : m == Move::Right ? -1 : 0);
            if (x < x0 || x > row_ + 1 || std::abs(z) > static_cast<int>(kBand)) continue;
            if (seen[static_cast<size_t>(index(x, z))]) continue;
            Cell c = look({static_cast<float>(n.x), at.y, static_cast<float>(n.z)}, m);
            if (c == Cell::Obstacle || c == Cell::Water) continue;
            seen[static_cast<size_t>(index(x, z))] = true;
            Move firstHop = head == 0 ? m : n.first;
            if (x > row_) {
                first = firstHop;
                return true;
            }
            queue.push_back({x, z, firstHop});
        }
    }
    return false;
}

void Autopilot::swipe(Move m) {
    const char* dir = m == Move::Forward ? "up"
                      : m == Move::Back  ? "down"
                      : m == Move::Left  ? "left"
                                         : "right";
    sim_.swipe(dir);
}

bool Autopilot::runOver() const {
    std::string s = currentState();
    return s == "LoseStatus" || s == "WinStatus" || player() == nullptr;
}

// One decision: forward when the row ahead is free and no runner is coming, around an obstacle
// sideways, out of the way of a runner, or wait a moment.
void Autopilot::step() {
    Object* p = player();
    if (!p) return;
    // A big chest covers the screen with its reward: claim it (the host shows an advert first).
    if (sim_.scene().time() - lastClaimLook_ >= kClaimLookInterval) {
        lastClaimLook_ = sim_.scene().time();
        if (sim_.press("ClaimButton").empty()) {
            sim_.runFrames(2);
            return;
        }
    }
    observeRunners();
    if (!idle(*p)) {
        sim_.runFrames(1);
        return;
    }
    Vec3 at = p->transform().position();
    at = {std::round(at.x), at.y, std::round(at.z)};
    if (static_cast<int>(at.x) > row_) {
        row_ = static_cast<int>(at.x);
        rowTime_ = sim_.scene().time();
    }
    auto target = [&](Move m) {
        int dx = m == Move::Forward ? 1 : m == Move::Back ? -1 : 0;
        int dz = m == Move::Left ? 1 : m == Move::Right ? -1 : 0;
        return Vec3{at.x + static_cast<float>(dx), at.y, at.z + static_cast<float>(dz)};
    };
    auto blocked = [&](Move m) {
        Cell c = look(at, m);
        return c == Cell::Obstacle || c == Cell::Water;
    };
    // Safe to enter: nothing in the way, and no runner there while the hop is on its way and
    // for a while after it lands. A row with a chest holds the player longer: a big chest's
    // reward stops the hops until it is claimed, and the runners go on.
    auto safe = [&](Move m) {
        if (look(at, m) != Cell::Free) return false;
        Vec3 t = target(m);
        if (reckless_) return true;
        double dwell = chestOpensAt(t.x) ? kChestDwell : kDwell;
        return timeToContact(t.x, t.z, kHopLatency + dwell) == kNever;
    };
    double here = timeToContact(at.x, at.z, kEscapeHorizon);
    bool leaveNow = here != kNever && !reckless_;
    Move sideFirst = at.z > 0.f ? Move::Right : Move::Left;
    Move sideSecond = sideFirst == Move::Right ? Move::Left : Move::Right;
    if (leaveNow) {
        // A runner is coming: a cell that stays clear if there is one, else the one it reaches
        // last, as long as that is later than here and after the hop has landed.
        Move best = Move::Forward;
        double bestTime = -1;
        for (Move m : {Move::Forward, sideFirst, sideSecond, Move::Back}) {
            if (safe(m)) {
                swipe(m);
                return;
            }
            if (look(at, m) != Cell::Free) continue;
            Vec3 t = target(m);
            double when = timeToContact(t.x, t.z, kEscapeHorizon * 2);
            if (when > bestTime) {
                best = m;
                bestTime = when;
            }
        }
        if (bestTime > here && bestTime > kHopLatency)
            swipe(best);
        else
            sim_.runFrames(1);
    } else if (Move way; sim_.scene().time() - rowTime_ >= kStuckSeconds && detour(at, way)) {
        // No new row for a while: the shortest way to one, round trees and water and back out of
        // a dead end if need be, one hop at a time, each when it is safe. (Where the row ahead is
        // open that way is straight ahead, as below.)
        if (safe(way))
            swipe(way);
        else
            sim_.runFrames(2);
    } else if (safe(Move::Forward)) {
        swipe(Move::Forward);
    } else if (blocked(Move::Forward) && safe(sideFirst)) {
        swipe(sideFirst);
    } else if (blocked(Move::Forward) && safe(sideSecond)) {
        swipe(sideSecond);
    } else {
        sim_.runFrames(2);
    }
}

int Autopilot::livesShown() const {
    auto* lives = firstInScene<game::LifeManager>(sim_.scene());
    return lives ? lives->numHp : 0;
}

bool Autopilot::passLifeGate() {
    // A person looks at the screen a moment before pressing anything.
    if (sim_.scene().time() < kLaunchSettle) waitFor(kLaunchSettle - sim_.scene().time());
    for (int attempt = 0; attempt < 600; ++attempt) {
        if (!sim_.press("CheckLifeButton").empty()) {
            sim_.runFrames(6);
            continue;
        }
        sim_.runFrames(12);
        auto* dialogs = firstInScene<game::DialogManager>(sim_.scene());
        if (!dialogs || dialogs->currentDialog < 0) return true;
        // No lives. With a video on offer, watch it for a refill; else close the dialog and wait
        // for the lives panel to show a life again, as a player would.
        if (dialogs->currentDialog == 1 && sim_.press("VideoButton").empty()) {
            waitFor(2.0);
            continue;
        }
        sim_.press(dialogs->currentDialog == 1 ? "DialogClose1" : "DialogClose0");
        if (sim_.options().host == HostMode::Script) return false;
        double waited = 0;
        while (livesShown() <= 0 && waited < kLongestRefillWait) {
            waitFor(1.0);
            waited += 1.0;
        }
        if (livesShown() <= 0) return false;
    }
    return false;
}

bool Autopilot::startRun() {
    for (int attempt = 0; attempt < 300; ++attempt) {
        if (sim_.press("TitleButton").empty()) {
            sim_.runFrames(2);
            return true;
        }
        sim_.runFrames(2);
    }
    return false;
}

bool Autopilot::playRun(int k, RunResult& out) {
    out = RunResult{};
    out.run = k;
    int entriesBefore = lastEntries_;
    long long awardedBefore = awarded_;
    long long awardsBefore = awards_;
    if (!passLifeGate()) {
        stopReason_ = "the lives ran out and none came back in time";
        return false;
    }
    // The title needs a moment to take touches after the gate.
    if (!startRun()) {
        stopReason_ = "the title took no tap to start run " + std::to_string(k);
        return false;
    }
    uint64_t startFrame = sim_.scene().frameCount();
    double startTime = sim_.scene().time();
    runners_.clear();
    row_ = 0;
    rowTime_ = startTime;
    bool died = false;
    // After kCarefulSeconds the autopilot stops watching the runners, so that a run ends and
    // the next can begin; a run still going after kMaxRunSeconds is cut off.
    reckless_ = false;
    while (sim_.scene().time() - startTime < kMaxRunSeconds) {
        if (runOver()) {
            died = true;
            break;
        }
        reckless_ = sim_.scene().time() - startTime >= kCarefulSeconds;
        step();
    }
    out.frames = sim_.scene().frameCount() - startFrame;
    out.seconds = sim_.scene().time() - startTime;
    if (died) {
        Object* p = player();
        if (p) {
            Vec3 at = p->transform().position();
            out.death = cellHasWater(std::round(at.x), std::round(at.z)) ? "water" : "runner";
        } else {
            out.death = "runner";
        }
    }
    auto* vars = firstInScene<game::VarDataBase>(sim_.scene());
    out.rows = vars ? vars->HowFar : 0;
    // Coins are credited by the host shortly after each award.
    waitFor(1.5);
    out.coins = awards_ > awardsBefore ? static_cast<int>(awarded_ - awardedBefore)
                                       : std::max(0, lastEntries_ - entriesBefore);
    return true;
}

int Autopilot::play(int runs, const std::function<bool()>& more) {
    int played = 0;
    stopReason_.clear();
    for (int k = 1; k <= runs; ++k) {
        RunResult r;
        if (!playRun(k, r)) break;
        ++played;
        nlohmann::ordered_json j;
        j["run"] = r.run;
        j["rows"] = r.rows;
        j["coins"] = r.coins;
        j["death"] = r.death;
        j["frames"] = r.frames;
        j["seconds"] = std::round(r.seconds * 1e6) / 1e6;
        sim_.emit("result", j);
        if (k == runs || (more && !more())) break;
        // The lose screen's retry starts the next run.
        bool retried = false;
        for (int attempt = 0; attempt < 600 && !retried; ++attempt) {
            retried = sim_.press("RetryButton").empty();
            if (!retried) sim_.runFrames(5);
        }
        if (!retried) {
            stopReason_ = "no lose screen came to retry from after run " + std::to_string(k) +
                          (r.death == "none" ? " (it was cut off without an end)" : "");
            break;
        }
    }
    return played;
}

}  // namespace frontend
