// SpscQueue: a fixed-size ring of plain values between exactly one producer thread and exactly one
// consumer thread. Neither side ever waits, locks or allocates: push fails when the ring is full and
// pop when it is empty. The game thread hands the mixer its changes through one, because the device
// pulls sound on a thread of its own that must never block.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <type_traits>

namespace platform {

template <class T, size_t Capacity>
class SpscQueue {
    static_assert(std::is_trivially_copyable_v<T>, "values are copied in and out as they stand");
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "a power of two");

  public:
    // Producer side. False, leaving the queue as it was, when it is full.
    bool push(const T& value) {
        const size_t head = head_.load(std::memory_order_relaxed);
        if (head - tail_.load(std::memory_order_acquire) == Capacity) return false;
        slots_[head & (Capacity - 1)] = value;
        head_.store(head + 1, std::memory_order_release);
        return true;
    }

    // Consumer side. False when there is nothing to take.
    bool pop(T& out) {
        const size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire)) return false;
        out = slots_[tail & (Capacity - 1)];
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

    // Either side; exact only when the other side is idle.
    size_t size() const {
        return head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_acquire);
    }
    static constexpr size_t capacity() { return Capacity; }

  private:
    // Each index on a cache line of its own: the two threads write one each.
    alignas(64) std::atomic<size_t> head_{0};
    alignas(64) std::atomic<size_t> tail_{0};
    alignas(64) std::array<T, Capacity> slots_{};
};

}  // namespace platform
