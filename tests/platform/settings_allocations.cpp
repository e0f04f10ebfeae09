// The settings store's writes that a game makes while it plays allocate nothing: a key made room
// for, and a key already stored (whatever its length). Part of the allocation-counting program.
#include "platform/settings/SettingsStore.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(SettingsStoreAllocations, WritingAReservedOrAStoredKeyAllocatesNothing) {
    const std::string longKey = "a key longer than any short string keeps in place";
    const std::string longReserved = "another key longer than any short string keeps in place";
    SettingsStore store;
    store.setInt(longKey, 1);
    store.reserveKey("RECOVERSECOND");
    store.reserveKey(longReserved);

    const uint64_t before = bench_support::allocationCount();
    store.setInt("RECOVERSECOND", 3);
    store.setInt(longReserved, 4);
    store.setInt(longKey, 2);
    store.setInt("RECOVERSECOND", 5);
    EXPECT_EQ(bench_support::allocationCount() - before, 0u);
    EXPECT_EQ(store.getInt("RECOVERSECOND"), 5);
    EXPECT_EQ(store.getInt(longReserved), 4);
    EXPECT_EQ(store.getInt(longKey), 2);

    // A key made no room for does allocate: the count sees the store's allocations.
    const uint64_t unreserved = bench_support::allocationCount();
    store.setInt("fresh", 1);
    EXPECT_GT(bench_support::allocationCount() - unreserved, 0u);
}

}  // namespace
}  // namespace platform
