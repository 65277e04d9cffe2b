// The motion-table Updates work in place and allocate nothing; the Gets
// allocate their results only, one allocation per sequence.

#include <gtest/gtest.h>

#include <zelk/zelk.h>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>
#include <zelk/zelk.hpp>

#include "alloc/counting_new.hpp"
#include "motion_tables/motion_fixtures.hpp"

namespace {

// The C record below holds a pointer and a length for its description, so the byte it points at
// lives here, outside any counted stretch.
constexpr std::uint8_t values_bytes[1] = {7};

using zelk::test::AllocationCounter;
using zelk::test::cam_record;
using zelk::test::trajectory;

TEST(NoAllocation, MotionTableUpdates) {
  std::vector<std::uint8_t> traj(zelk::Vorn_Constants::ZelkTrajSize);
  std::vector<std::uint8_t> cams(zelk::Vorn_Constants::ZelkCamSize);
  std::vector<std::uint8_t> v113(zelk::test::kV113ImageSize);
  std::vector<zelk::ZelkTrajectoryData> trajectories{trajectory(1, {0, 2, 6}, 3000), trajectory(2, {}, 10),
                                                     trajectory(3, {1}, 0)};
  // The long description is assigned before the counter starts, because growing the vector
  // allocates.
  trajectories[0].description.assign(250, 7);
  // Seven runs of 255 blocks, then a trajectory that stops at the full pool.
  const std::vector<zelk::ZelkTrajectoryData> full{
      trajectory(4, {0, 1, 2, 3, 4, 5, 6}, std::size_t{255} * 1024),
      trajectory(5, {0, 1, 2, 3, 4, 5, 6}, 2048)};
  std::vector<zelk::ZelkCamData> cam_records{cam_record(1, 5000), cam_record(2, 0), cam_record(3, 1025)};
  cam_records[1].description.assign(201, 9);
  const std::vector<zelk::ZelkCamData> cam_full{cam_record(4, 262144), cam_record(5, 1)};
  // Everything that owns memory is built above the counter. A list written inline in one of the
  // calls below, as std::vector{...}, would itself be counted.
  const zelk::Logic logic;

  const AllocationCounter counter;
  logic.UpdateTrajectorySettings(traj, 3, trajectories);
  logic.UpdateTrajectorySettings(traj, 2, full);
  logic.UpdateTrajectorySettings(traj, 0, {});
  // A count of zero or below goes with an empty list and has to return normally, since an
  // exception would end the test before the count is checked.
  logic.UpdateTrajectorySettings(traj, -4, {});
  logic.UpdateTrajectorySettingsV113(v113, 3, trajectories);
  logic.UpdateTrajectorySettingsV113(v113, 2, full);
  logic.UpdateCamSettings(cams, 3, cam_records);
  logic.UpdateCamSettings(cams, 2, cam_full);
  logic.UpdateCamSettings(cams, -1, {});
  logic.UpdateCamSettingsV113(v113, 3, cam_records);
  logic.UpdateCamSettingsV113(v113, 2, cam_full);
  // One reading covers all eleven calls, so a failure tells how many allocations were made but not
  // which call made them.
  EXPECT_EQ(counter.count(), 0U);
}

// The array path writes into the caller's arrays, and the Update whose points
// come through a function holds one pass of them in its own frame.
TEST(ArrayPathAllocation, NothingIsAllocated) {
  std::vector<std::uint8_t> traj(zelk::Vorn_Constants::ZelkTrajSize);
  const zelk::Logic logic;
  const zelk::ZelkTrajectoryData record = trajectory(1, {0, 2}, 3000);
  std::vector<double> values(3000, 0.5);
  // Slots without an assignment stay empty spans, matching the record, whose axes are 0 and 2.
  std::array<std::span<const double>, 7> from{};
  from[0] = values;
  from[2] = values;
  std::array<std::span<double>, 7> into{};
  // The result lands in the same values that the Update reads, which works because the Update has
  // finished by then. Slot 0 stays empty though axis 0 is active, and the Get must still return
  // 3000.
  into[2] = values;
  zelk_trajectory_data c_record{};
  c_record.trajID = 1;
  c_record.timeIntervalSecs = 0.5;
  c_record.activeAxis[0] = 1;
  c_record.activeAxis[2] = 1;
  c_record.description = values_bytes;
  c_record.descriptionLength = 1;
  c_record.trajPointsLength = 3000;
  // It captures nothing, so it converts to the plain function pointer that the C call takes. Each
  // row is seven doubles: a count of 10 fills out[0] to out[69].
  const auto rows = [](void*, std::size_t, std::size_t, std::size_t count, double* out) {
    for (std::size_t i = 0; i < count * 7; ++i) out[i] = 0.25;
  };
  const AllocationCounter counter;
  logic.UpdateTrajectoryAxes(traj, record, from, 3000);
  // The expectations inside the counted stretch must not allocate either when they pass.
  EXPECT_EQ(logic.GetTrajectoryAxes(traj, 0, into), 3000U);
  EXPECT_EQ(zelk_update_trajectory_settings_rows(traj.data(), traj.size(), 1, &c_record, 1, rows, nullptr),
            0);
  EXPECT_EQ(counter.count(), 0U);
}

// The sequence of records, and in each record its description and its points.
TEST(GetAllocation, OneAllocationPerSequenceOfTheResult) {
  std::vector<std::uint8_t> traj(zelk::Vorn_Constants::ZelkTrajSize);
  std::vector<std::uint8_t> cams(zelk::Vorn_Constants::ZelkCamSize);
  const zelk::Logic logic;
  // These inline lists do allocate, but no counter is alive yet.
  logic.UpdateTrajectorySettings(
      traj, 3, std::vector{trajectory(1, {0, 2}, 3000), trajectory(2, {}, 10), trajectory(3, {5}, 1)});
  logic.UpdateCamSettings(cams, 2, std::vector{cam_record(1, 5000), cam_record(2, 1)});
  // Both results start without capacity. A vector that already had room could skip its allocation
  // and change the counts below.
  std::vector<zelk::ZelkTrajectoryData> trajectories;
  std::vector<zelk::ZelkCamData> cam_records;

  {
    const AllocationCounter counter;
    logic.GetTrajectorySettings(traj, trajectories);
    // Seven in all: the list, then two for each of three records. Trajectory 2 has no axes, yet
    // its description and points still count.
    EXPECT_EQ(counter.count(), 1U + 2U * 3U);
  }
  {
    // A fresh counter takes its own start, so the seven allocations above stay out of the five
    // expected here.
    const AllocationCounter counter;
    logic.GetCamSettings(cams, cam_records);
    EXPECT_EQ(counter.count(), 1U + 2U * 2U);
  }
  EXPECT_EQ(trajectories.size(), 3U);
  EXPECT_EQ(cam_records.size(), 2U);
}

}  // namespace
