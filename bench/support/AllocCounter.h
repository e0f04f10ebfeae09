// Counts heap allocations made by this process, for benchmarks that must not allocate in their
// measured loop. Linked into every benchmark: it replaces the global operator new.
#pragma once

#include <cstdint>

namespace bench_support {

// Allocations made so far by any thread.
uint64_t allocationCount();

// Allocations made while it lived.
class AllocScope {
  public:
    AllocScope() : start_(allocationCount()) {}
    uint64_t count() const { return allocationCount() - start_; }

  private:
    uint64_t start_;
};

}  // namespace bench_support
