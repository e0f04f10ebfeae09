// Context: one running game's own services. Nothing of a game lives in a process global: its
// liveness table, its log sink, its random source and every per-game variable (PerGame<T>: the
// clock, the settings, the screen, the resources, the sorting layers, the game's one-instance
// components...) belong to its context, so two games can run side by side, on one thread or on
// two, and a host can destroy and create a game again in one process. The Scene is the context
// (it derives from this class): code reaches a game's services through the scene it is given or
// belongs to (a component's scene()), never through a game found implicitly. A context is used
// by one thread at a time; which thread is the owner's choice.
#pragma once

#include "platform/core/Live.h"
#include "platform/log/Log.h"
#include "platform/math/Random.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace platform {

class Context {
  public:
    Context() = default;
    virtual ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    LiveTable& liveTable() { return live_; }

    // This game's random source (seed 1 until a front end or the game reseeds it).
    Random& random() { return random_; }

    // This game's lines go here when set (else to the process's sink).
    void setLogSink(LogSink sink) { logSink_ = std::move(sink); }
    const LogSink& logSink() const { return logSink_; }
    // Writes one line to this game's sink, else the process's.
    void log(std::string_view line) const { platform::log(logSink_, line); }

  private:
    template <class T>
    friend class PerGame;
    struct SlotBase {
        virtual ~SlotBase() = default;
    };

    LiveTable live_;
    Random random_;
    LogSink logSink_;
    mutable std::vector<std::unique_ptr<SlotBase>> slots_;  // PerGame values, by variable index
};

namespace detail {
size_t nextPerGameIndex();
}

// A variable of which every game has its own copy: declare it once (a static or namespace-scope
// object), and each context makes its copy on first use, from `init` when given (with the game
// whose copy it makes, when it asks for it), else T{}. The
// copies go with their context; in(game) reads a given game's copy (a component passes its
// scene).
template <class T>
class PerGame {
  public:
    PerGame() : index_(detail::nextPerGameIndex()) {}
    explicit PerGame(T (*init)()) : index_(detail::nextPerGameIndex()), init_(init) {}
    explicit PerGame(T (*init)(const Context&)) : index_(detail::nextPerGameIndex()), initFor_(init) {}
    PerGame(const PerGame&) = delete;
    PerGame& operator=(const PerGame&) = delete;

    // A game's copy is its own state, not part of what a const game promises to keep.
    T& in(const Context& c) const {
        auto& slots = c.slots_;
        if (index_ < slots.size() && slots[index_]) [[likely]]
            return static_cast<Slot&>(*slots[index_]).value;
        return make(c);
    }

  private:
    struct Slot final : Context::SlotBase {
        explicit Slot(T v) : value(std::move(v)) {}
        T value;
    };
    // The first use in a context makes its copy; kept out of line so a read stays a few loads.
    [[gnu::noinline]] T& make(const Context& c) const {
        auto& slots = c.slots_;
        if (index_ >= slots.size()) slots.resize(index_ + 1);
        auto& s = slots[index_];
        if (!s) s = std::make_unique<Slot>(initFor_ ? initFor_(c) : init_ ? init_() : T{});
        return static_cast<Slot&>(*s).value;
    }
    size_t index_;
    T (*init_)() = nullptr;
    T (*initFor_)(const Context&) = nullptr;
};

}  // namespace platform
