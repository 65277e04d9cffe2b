// ImageBuffer: zeroed memory of the size asked for, that the operations take
// as they take any buffer, and that moves without copying.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "zelk/zelk.hpp"

namespace {

using zelk::ImageBuffer;

TEST(ImageBuffer, HoldsZeroBytesOfTheSizeAskedFor) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{244016}, std::size_t{7357960}}) {
    const ImageBuffer buffer(size);
    ASSERT_EQ(buffer.size(), size);
    const std::span<const std::uint8_t> bytes = buffer;
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; })) << size;
  }
}

// Sizes whose rounding to whole huge pages would wrap round past SIZE_MAX:
// refused, not a small mapping under a buffer that claims the size.
TEST(ImageBuffer, ASizeNoMappingCanHoldIsRefused) {
  constexpr std::size_t kMost = std::numeric_limits<std::size_t>::max();
  for (const std::size_t size : {kMost, kMost - 1, kMost - (std::size_t{2} << 20), kMost / 2 + 1})
    EXPECT_THROW(ImageBuffer{size}, std::bad_alloc) << size;
}

TEST(ImageBuffer, TheOperationsWriteAndReadItAsAnyBuffer) {
  const zelk::Logic logic;
  zelk::ZelkTrajectoryData record;
  record.trajID = 7;
  record.activeAxis[2] = true;
  record.trajPoints.resize(3000);
  for (std::size_t p = 0; p < record.trajPoints.size(); ++p)
    record.trajPoints[p].posData[2] = 0.5 * static_cast<double>(p);
  const std::vector<zelk::ZelkTrajectoryData> records{record};

  ImageBuffer buffer(zelk::Vorn_Constants::ZelkTrajSize);
  std::vector<std::uint8_t> plain(zelk::Vorn_Constants::ZelkTrajSize);
  logic.UpdateTrajectorySettings(buffer, 1, records);
  logic.UpdateTrajectorySettings(plain, 1, records);
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), buffer.data()));

  std::vector<zelk::ZelkTrajectoryData> read;
  logic.GetTrajectorySettings(std::as_const(buffer), read);
  ASSERT_EQ(read.size(), 1U);
  EXPECT_EQ(read[0].trajPoints[2999].posData[2], 1499.5);
}

TEST(ImageBuffer, MovesItsMemoryAndLeavesAnEmptyBuffer) {
  ImageBuffer first(4096);
  first.data()[4095] = 9;
  const std::uint8_t* memory = first.data();
  ImageBuffer second(std::move(first));
  EXPECT_EQ(second.data(), memory);
  EXPECT_EQ(second.size(), 4096U);
  // NOLINTNEXTLINE(bugprone-use-after-move,clang-analyzer-cplusplus.Move): a moved-from buffer is empty
  EXPECT_EQ(first.size(), 0U);

  ImageBuffer third(16);
  third = std::move(second);
  EXPECT_EQ(third.data(), memory);
  EXPECT_EQ(third.data()[4095], 9);
}

}  // namespace
