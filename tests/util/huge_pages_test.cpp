// The huge-page advice is a hint: whatever the kernel makes of it, memory keeps
// its contents and reservations their size.
#include "util/huge_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace {

TEST(HugePages, AdviceLeavesContentsAlone) {
  // 40 MiB of counting numbers (the advice only acts from 32 MiB on),
  // advised whole, in part, off alignment and empty.
  std::vector<uint64_t> v(size_t(5) << 20);
  std::iota(v.begin(), v.end(), uint64_t(1));
  advise_huge_pages(v.data(), v.size() * sizeof(uint64_t));
  advise_huge_pages(v.data() + 3, 100);
  advise_huge_pages(v.data() + 3, size_t(33) << 20);
  advise_huge_pages(v.data() + 1, (v.size() - 2) * sizeof(uint64_t));
  advise_huge_pages(nullptr, 1 << 22);
  advise_huge_pages(v.data(), 0);
  for (size_t k = 0; k < v.size(); ++k) ASSERT_EQ(v[k], k + 1) << k;
}

TEST(HugePages, ReserveKeepsWhatTheVectorHolds) {
  for (const size_t count : {size_t(10), size_t(100000), size_t(10) << 20}) {
    SCOPED_TRACE(count);
    std::vector<int> v = {3, 1, 4, 1, 5};
    reserve_huge(v, count);
    EXPECT_GE(v.capacity(), count);
    EXPECT_EQ(v, (std::vector<int>{3, 1, 4, 1, 5}));
    // Filling the reserve touches the (advised) pages for the first time.
    v.resize(count + 5, 7);
    EXPECT_EQ(v[4], 5);
    EXPECT_EQ(v.back(), 7);
  }
}

// Small blocks stay what they are; blocks that malloc maps are made 32 MiB or
// more, so that freeing them leaves malloc's heap policy as it was.
TEST(HugePages, MappedCapacity) {
  EXPECT_EQ(mapped_capacity(1000, 16), 1000u);
  EXPECT_GE(mapped_capacity(10000, 16) * 16, size_t(32) << 20);
  EXPECT_EQ(mapped_capacity(size_t(5) << 20, 16), size_t(5) << 20);
}

}  // namespace
