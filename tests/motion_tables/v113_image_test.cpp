// The v1.13 combined image: the trajectory and cam operations share one
// buffer and touch disjoint byte ranges, and neither touches the leading block.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>
#include <zelk/zelk.hpp>

#include "motion_tables/motion_fixtures.hpp"
#include "support/image_bytes.hpp"

namespace {

using zelk::ZelkCamData;
using zelk::ZelkTrajectoryData;
using zelk::test::cam_record;
using zelk::test::expected_get;
using zelk::test::expected_update;
using zelk::test::Image;
using zelk::test::kCamV113;
using zelk::test::kTrajV113;
using zelk::test::read_i32;
using zelk::test::same_bytes;
using zelk::test::same_records;
using zelk::test::trajectory;
using zelk::test::unchanged_outside;

// Runs the trajectory and cam updates on one shared image, in both orders, to show that neither
// disturbs the other's bytes. Each update helper snapshots the image, applies its change and
// compares the result with that snapshot, so the second update is checked against an image that
// already holds the first table. The read-back then decodes both tables from the final bytes.
// GoogleTest builds a new fixture for each test, so no test sees another's writes.
class CombinedImage : public ::testing::Test {
 protected:
  const std::vector<ZelkTrajectoryData> trajectories{trajectory(1, {0, 3}, 1500), trajectory(2, {6}, 1)};
  const std::vector<ZelkCamData> cams{cam_record(7, 2000), cam_record(8, 0)};
  Image image = zelk::test::patterned_image(zelk::test::kV113ImageSize);

  void update_trajectories() {
    // Must be a copy taken before the update, since the call changes the image in place and both
    // checks below need the old bytes.
    const Image before = image;
    EXPECT_EQ(zelk::Logic{}.UpdateTrajectorySettingsV113(image, 2, trajectories), 0);
    // Bytes 0 to 120811 and 7478768 on as they were.
    EXPECT_TRUE(unchanged_outside(before, image, 120812, 7478768));
    // The range check ignores what changed inside the block; this one compares the whole image
    // with the expected result.
    EXPECT_TRUE(same_bytes(expected_update(before, kTrajV113, 2, trajectories), image));
  }
  void update_cams() {
    const Image before = image;
    EXPECT_EQ(zelk::Logic{}.UpdateCamSettingsV113(image, 2, cams), 0);
    // Bytes 0 to 7478767 as they were.
    EXPECT_TRUE(unchanged_outside(before, image, 7478768, 8541684));
    EXPECT_TRUE(same_bytes(expected_update(before, kCamV113, 2, cams), image));
  }
  void expect_both_read_back() {
    // Reads the stored counts straight from the bytes, independently of the Get calls: each block
    // starts with its count, here 2.
    EXPECT_EQ(read_i32(image, 120812), 2);
    EXPECT_EQ(read_i32(image, 7478768), 2);
    std::vector<ZelkTrajectoryData> t;
    EXPECT_EQ(zelk::Logic{}.GetTrajectorySettingsV113(image, t), 0);
    EXPECT_TRUE(same_records(expected_get<ZelkTrajectoryData>(trajectories, 2), t));
    std::vector<ZelkCamData> c;
    EXPECT_EQ(zelk::Logic{}.GetCamSettingsV113(image, c), 0);
    EXPECT_TRUE(same_records(expected_get<ZelkCamData>(cams, 2), c));
  }
};

TEST_F(CombinedImage, CamUpdateKeepsTheTrajectoryBlock) {
  update_trajectories();
  update_cams();
  expect_both_read_back();
}

TEST_F(CombinedImage, TrajectoryUpdateKeepsTheCamBlock) {
  update_cams();
  update_trajectories();
  expect_both_read_back();
}

// A count of 0 still clears its own block only.
TEST_F(CombinedImage, ClearingOneTableLeavesTheOther) {
  update_trajectories();
  update_cams();
  const Image before = image;
  EXPECT_EQ(zelk::Logic{}.UpdateTrajectorySettingsV113(image, 0, {}), 0);
  // The cam block starts at 7478768, exactly where the permitted range ends, so its count and
  // records must survive the clear.
  EXPECT_TRUE(unchanged_outside(before, image, 120812, 7478768));
  EXPECT_TRUE(same_bytes(expected_update(before, kTrajV113, 0, {}), image));
  std::vector<ZelkCamData> c;
  EXPECT_EQ(zelk::Logic{}.GetCamSettingsV113(image, c), 0);
  EXPECT_TRUE(same_records(expected_get<ZelkCamData>(cams, 2), c));
}

}  // namespace
