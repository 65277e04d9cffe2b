// The array path of Logic: a trajectory as one array per axis, written as
// UpdateTrajectorySettings writes it from points and read back at the
// layout's offsets, and refusals that write nothing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>
#include <zelk/zelk.hpp>

#include "motion_tables/motion_fixtures.hpp"
#include "support/image_bytes.hpp"

namespace {

using ::testing::HasSubstr;
using zelk::ZelkTrajectoryData;
using zelk::test::Image;
using zelk::test::message_of;
using zelk::test::patterned_image;
using zelk::test::point_value;
using zelk::test::read_f32;
using zelk::test::read_i32;
using zelk::test::trajectory;
using zelk::test::widened;
using zelk::test::write_i32;
namespace traj = zelk::test::traj;

// The count and a reserved word take the first 8 bytes. The 64 descriptors of 280 bytes follow, so
// the pool begins at 8 + 64 * 280 = 17928. A block is 1024 float32 values, 4096 bytes.
constexpr std::size_t kDescriptor = 8;
constexpr std::size_t kPool = 17928;
constexpr std::size_t kBlock = 4096;

using Values = std::array<std::vector<double>, 7>;

// Turns points of seven values into seven arrays of one value per point. Inactive axes are filled
// too, so a test that wants one missing must clear it.
Values values_of(const ZelkTrajectoryData& record) {
  Values axes;
  for (std::size_t a = 0; a < 7; ++a) {
    for (const zelk::Zelk7DofData& point : record.trajPoints) axes[a].push_back(point.posData[a]);
  }
  return axes;
}

// The spans only view the vectors, so the Values must outlive them and must not be resized while
// they are in use. An empty vector gives an empty span.
std::array<std::span<const double>, 7> read_only(const Values& axes) {
  std::array<std::span<const double>, 7> spans;
  for (std::size_t a = 0; a < 7; ++a) spans[a] = axes[a];
  return spans;
}

// Runs the same trajectory through both paths and compares whole images, then checks single fields
// at literal offsets, so that an error shared by both paths would still show.
TEST(TrajectoryAxes, UpdateWritesTheBytesOfTheSamePointsAtTheirOffsets) {
  const zelk::Logic logic;
  ZelkTrajectoryData record = trajectory(5, {1, 4}, 1500);
  Values axes = values_of(record);
  axes[0].clear();  // not active: not read
  // Both images start from the same nonzero pattern. A byte that only one path clears or writes
  // makes them differ.
  Image by_points = patterned_image(zelk::test::kTrajImageSize);
  Image by_axes = by_points;
  logic.UpdateTrajectorySettings(by_points, 1, std::span(&record, 1));
  record.trajPoints.clear();  // not read either
  // With the points gone from the record, the count of 1500 comes from the last argument alone,
  // while id, interval, mode, axes and description still come from the record.
  EXPECT_EQ(logic.UpdateTrajectoryAxes(by_axes, record, read_only(axes), 1500), 0);
  EXPECT_TRUE(by_points == by_axes);

  EXPECT_EQ(read_i32(by_axes, 0), 1);
  EXPECT_EQ(read_i32(by_axes, kDescriptor + traj::axis_count), 2);
  EXPECT_EQ(read_i32(by_axes, kDescriptor + traj::axis_id), 1);
  EXPECT_EQ(read_i32(by_axes, kDescriptor + traj::axis_id + 4), 4);
  // Slot 1, axis 4, starts at block 2 because the 1500 points of axis 1 fill blocks 0 and 1.
  EXPECT_EQ(read_i32(by_axes, kDescriptor + traj::axis_start_block + 4), 2);
  EXPECT_EQ(read_i32(by_axes, kDescriptor + traj::point_count), 1500);
  EXPECT_EQ(read_i32(by_axes, kDescriptor + traj::traj_id), 5);
  // The blocks of a run follow one another, so point 1499 is found by plain index from the start
  // of the run although it lies in the second block.
  EXPECT_EQ(read_f32(by_axes, kPool + 4 * std::size_t{1499}), static_cast<float>(point_value(1499, 1)));
  // Point 1024 is the first value of the second block of axis 4, pool block 3.
  EXPECT_EQ(read_f32(by_axes, kPool + 2 * kBlock + 4 * std::size_t{1024}),
            static_cast<float>(point_value(1024, 4)));
  // One past the last point: the rest of a run's last block is zeroed, not left with the old
  // pattern.
  EXPECT_EQ(read_f32(by_axes, kPool + 2 * kBlock + 4 * std::size_t{1500}), 0.0F);
  EXPECT_EQ(read_i32(by_axes, kPool + 4 * kBlock), 0);  // the blocks after the runs are zero
}

// Each output array has room for six values while the trajectory has five points, so the last
// element shows whether the Get writes too far.
TEST(TrajectoryAxes, GetGivesEachWantedAxisUpToThePointsAndNoFurther) {
  const zelk::Logic logic;
  Image image(zelk::test::kTrajImageSize);
  // The first trajectory takes block 0. The second takes blocks 1, 2 and 3 for axes 1, 3 and 5.
  const std::vector<ZelkTrajectoryData> records{trajectory(1, {0}, 3), trajectory(2, {1, 3, 5}, 5)};
  logic.UpdateTrajectorySettings(image, 2, records);
  // The slot of axis 5 says 3 as well: an axis listed twice takes the values
  // of its later slot, as the Get of records has it.
  write_i32(image, kDescriptor + 280 + traj::axis_id + 8, 3);

  std::array<std::vector<double>, 7> into;
  std::array<std::span<double>, 7> spans;
  for (std::size_t a = 0; a < 7; ++a) {
    // -1.0 marks what was not written, since it differs from the zeros given to axes that are not
    // stored.
    into[a].assign(6, -1.0);
    if (a != 2) spans[a] = into[a];  // axis 2 without storage: skipped
  }
  // The index counts trajectories from 0, so 1 is the second one, and the result is its number of
  // points.
  EXPECT_EQ(logic.GetTrajectoryAxes(image, 1, spans), 5U);
  for (std::size_t p = 0; p < 5; ++p) {
    EXPECT_EQ(into[1][p], widened(point_value(p, 1)));
    // Axis 3 now has two slots, and the values of the later one, written from axis 5, are the ones
    // that remain.
    EXPECT_EQ(into[3][p], widened(point_value(p, 5)));
    // Compared as bits, because -0.0 == 0.0 would hide a wrong sign.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(into[5][p]), 0U);  // positive zero, as the Get of records
    EXPECT_EQ(std::bit_cast<std::uint64_t>(into[0][p]), 0U);
    EXPECT_EQ(into[2][p], -1.0);
  }
  EXPECT_EQ(into[1][5], -1.0);
  EXPECT_EQ(into[6][5], -1.0);

  // A trajectory with no stored axis is all zeros.
  write_i32(image, kDescriptor + traj::axis_count, 0);
  // The call before left zeros here, so the marks are put back to show that the next call writes
  // its own.
  into[0].assign(6, -1.0);
  // The three points come from the descriptor's point count, which holds even with no axis stored.
  EXPECT_EQ(logic.GetTrajectoryAxes(image, 0, spans), 3U);
  EXPECT_EQ(into[0][2], 0.0);
  EXPECT_EQ(into[0][3], -1.0);
}

// Every call must fail with its exact message, and the image is compared once after all the
// Updates, so a write by any one of them would show.
TEST(TrajectoryAxes, RefusalsNameTheirParameterAndWriteNothing) {
  const zelk::Logic logic;
  ZelkTrajectoryData record = trajectory(5, {0, 4}, 5);
  const Values axes = values_of(record);
  Image image = patterned_image(zelk::test::kTrajImageSize);
  logic.UpdateTrajectorySettings(image, 1, std::span(&record, 1));
  const Image before = image;
  auto spans = read_only(axes);
  // Axis 4 is active, so its array has to cover all 5 points; here it is cut to 4.
  spans[4] = spans[4].first(4);
  EXPECT_EQ(message_of<zelk::out_of_range>([&] { logic.UpdateTrajectoryAxes(image, record, spans, 5); }),
            "UpdateTrajectoryAxes: axisValues[4] has room for 4 values, fewer than the 5 points given");
  // A default span has a null pointer, which is reported as a missing argument and not as too
  // little room.
  spans[4] = {};
  EXPECT_EQ(message_of<zelk::missing_argument>([&] { logic.UpdateTrajectoryAxes(image, record, spans, 5); }),
            "UpdateTrajectoryAxes: axisValues[4] is absent (NULL)");
  // 1835009 is one more than the 1792 * 1024 values of the pool. The arrays hold only 5 values, so
  // the message also shows that the bound on the count is checked before their room.
  EXPECT_EQ(message_of<zelk::out_of_range>(
                [&] { logic.UpdateTrajectoryAxes(image, record, read_only(axes), 1835009); }),
            "UpdateTrajectoryAxes: pointCount 1835009 exceeds the 1835008 values of point_pool");
  EXPECT_THAT(message_of<zelk::out_of_range>([&] {
                logic.UpdateTrajectoryAxes(std::span(image).first(image.size() - 1), record, read_only(axes),
                                           5);
              }),
              HasSubstr("UpdateTrajectoryAxes: VornUserConfig holds 7357959 bytes"));
  EXPECT_TRUE(image == before);

  std::vector<double> out(5, -1.0);
  std::array<std::span<double>, 7> into{};
  into[6] = out;
  // With one trajectory stored, index 0 is the only valid one.
  EXPECT_EQ(message_of<zelk::out_of_range>([&] { logic.GetTrajectoryAxes(image, 1, into); }),
            "GetTrajectoryAxes: trajectory 1 is not one of the 1 stored trajectories");
  // Axis 6 is not stored in this trajectory, yet its array must have room for every point, because
  // an axis that is not stored is filled with zeros.
  into[6] = std::span(out).first(4);
  EXPECT_EQ(
      message_of<zelk::out_of_range>([&] { logic.GetTrajectoryAxes(image, 0, into); }),
      "GetTrajectoryAxes: axisValues[6] has room for 4 values, fewer than the 5 points of the trajectory");
  // A refused Get has not begun to fill the caller's array.
  EXPECT_EQ(out[0], -1.0);
}

}  // namespace
