// The Updates and FinalizeUserSettings work in place and allocate nothing.

#include <gtest/gtest.h>

#include <array>
#include <vector>
#include <zelk/zelk.hpp>

#include "alloc/counting_new.hpp"

namespace {

using zelk::test::AllocationCounter;

// Prepares its inputs first, then runs the in-place image operations between building an
// allocation counter and reading it, expecting a count of zero. A second test makes one known
// allocation and expects a count of one, so the zero cannot come from a counter that sees nothing.
TEST(NoAllocation, UserImageUpdatesAndFinalize) {
  std::vector<std::uint8_t> image(zelk::Vorn_Constants::ZelkUCSize);
  zelk::ZelkSysConfig sys;
  sys.OperationMode = 1;
  sys.EIPAddress = {192, 168, 0, 7};
  zelk::ZelkGlidonConfig glidon;
  glidon.GlidonType = 1;
  glidon.GlidonCount = 150;
  zelk::ZelkTavelLayoutBase base;
  base.tavelCount = 200;
  std::vector<zelk::ZelkTavelGridPosition> tiles(200);
  std::vector<zelk::ZelkTavelLinkParams> links(200);
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    tiles[i].Logic_ID = static_cast<std::int32_t>(i) + 1;
    links[i].tvlID = static_cast<std::int32_t>(i) + 1;
  }
  const std::array<std::int32_t, 7> feedback{1, 2, 3, 4, 5, 6, 7};
  const zelk::Logic logic;

  // The counter starts after the vectors exist, since their own heap storage would otherwise be
  // counted.
  const AllocationCounter counter;
  logic.UpdateSystemSettings(image, sys);
  logic.UpdateGlidonSettings(image, glidon);
  logic.UpdateTavelLayout(image, base, tiles, links);
  logic.UpdateFeedbackSettings(image, feedback);
  logic.FinalizeUserSettings(image, 0.24);
  glidon.GlidonType = 0;  // the four-per-tile placement too
  logic.UpdateGlidonSettings(image, glidon);
  logic.FinalizeUserSettings(image, 0.24);
  EXPECT_EQ(counter.count(), 0U);
}

// The release through operator delete adds nothing to the count: one new and one delete must read
// 1.
TEST(NoAllocation, CounterSeesAllocations) {
  const AllocationCounter counter;
  // A direct call: a new-expression may be elided by the optimiser.
  void* p = ::operator new(16);
  ::operator delete(p);
  EXPECT_EQ(counter.count(), 1U);
}

}  // namespace
