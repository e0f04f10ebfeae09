// Context: one running game's own state. Nothing of a game lives in a process global: its
// liveness table, its log sink and every per-game variable (PerGame<T>: the random source, the
// clock, the settings, the screen, the resources, the sorting layers, the game's one-instance
// components...) belong to its context, so two games can run side by side and a host can destroy
// and create a game again in one process. The Scene is the context (it derives from this class).
//
// One context is current on each thread: the most recently constructed one that is still alive,
// unless another was made current. A scene makes itself current while it runs a frame, and while
// any engine call into a component (a hook, a named call, a host message, an event binding) runs
// inside its failure boundary, so code reached from a game always sees that game.
// A context belongs to the thread that made it: it is made, used and destroyed there.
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
    Context();
    virtual ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // The current context of this thread, or nullptr when none is alive.
    static Context* current() { return current_; }
    // The current context; throws std::logic_error when none is alive.
    static Context& require() {
        if (!current_) noContext();
        return *current_;
    }
    void makeCurrent() { current_ = this; }

    // Makes a context current for a scope and puts the previous one back (unless it has gone).
    class Use {
      public:
        explicit Use(Context& c) : previous_(current_) { current_ = &c; }
        // The previous context is most often the newest one, which is live without a search.
        ~Use() {
            const bool live = previous_ && (previous_ == newest_ || isLive(previous_));
            current_ = live ? previous_ : newest_;
        }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

      private:
        Context* previous_;
    };

    LiveTable& liveTable() { return live_; }

    // This game's random source (seed 1 until a front end or the game reseeds it).
    Random& random() { return random_; }

    // Lines logged while this context is current go here when set (else to the process's sink).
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

    static bool isLive(const Context* c);  // still constructed on this thread
    [[noreturn]] static void noContext();

    // constinit: read without the call a thread-local with a possible initializer costs.
    static constinit inline thread_local Context* current_ = nullptr;
    static constinit inline thread_local Context* newest_ = nullptr;
    Context* older_ = nullptr;  // the thread's contexts, newest first
    Context* newer_ = nullptr;

    LiveTable live_;
    Random random_;
    LogSink logSink_;
    mutable std::vector<std::unique_ptr<SlotBase>> slots_;  // PerGame values, by variable index
};

namespace detail {
size_t nextPerGameIndex();
}

// A variable of which every game has its own copy: declare it once (a static or namespace-scope
// object), and each context makes its copy on first use, from `init` when given, else T{}. The
// copies go with their context; in(game) reads a given game's copy (a component passes its
// scene).
template <class T>
class PerGame {
  public:
    PerGame() : index_(detail::nextPerGameIndex()) {}
    explicit PerGame(T (*init)()) : index_(detail::nextPerGameIndex()), init_(init) {}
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
        if (!s) s = std::make_unique<Slot>(init_ ? init_() : T{});
        return static_cast<Slot&>(*s).value;
    }
    size_t index_;
    T (*init_)() = nullptr;
};

}  // namespace platform
