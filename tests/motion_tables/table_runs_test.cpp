// The public read of a table's entries and runs: what the descriptors hold,
// and the very refusals of the Gets.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>
#include <zelk/zelk.hpp>

#include "motion_tables/motion_fixtures.hpp"

namespace {

using zelk::PoolRun;
using zelk::TableRuns;
using zelk::ZelkCamData;
using zelk::ZelkTrajectoryData;
using zelk::test::cam_record;
using zelk::test::Image;
using zelk::test::kCamV113;
using zelk::test::kTrajCurrent;
using zelk::test::kTrajV113;
using zelk::test::message_of;
using zelk::test::read_f32;
using zelk::test::read_i32;
using zelk::test::trajectory;
using zelk::test::write_i32;
namespace traj = zelk::test::traj;
namespace cam = zelk::test::cam;

// Compares the public read of stored entries and runs with what the Updates wrote and the Gets
// accept. The tests fill an image with run_update, some then damage a field with write_i32, and
// read it back with read_table_runs, which must fail as the Get fails, or read_stored_runs, which
// hands the damaged values over. The PoolFill tests check pool_fill's forecast against the count a
// real Update stores. In the image built here 1500 points make runs of 2 blocks, so entry 0 holds
// blocks 0 to 5 and entry 1 holds block 6.
Image trajectory_image() {
  Image image(zelk::test::kTrajImageSize, 0);
  const std::vector<ZelkTrajectoryData> records{trajectory(7, {0, 2, 5}, 1500), trajectory(8, {1}, 10)};
  kTrajCurrent.run_update(image, 2, records);
  return image;
}

TEST(TableRuns, GivesEachEntryAndItsRunsAsTheDescriptorsHoldThem) {
  const Image image = trajectory_image();
  const std::vector<TableRuns> tables = zelk::read_table_runs(zelk::ImageKind::trajectory, image);
  ASSERT_EQ(tables.size(), 1U);
  const TableRuns& t = tables[0];
  EXPECT_TRUE(t.trajectories);
  EXPECT_EQ(t.get, "GetTrajectorySettings");
  EXPECT_EQ(t.field_prefix, "");
  // The pool's 1835008 points in blocks of 1024: 1835008 / 1024 = 1792.
  EXPECT_EQ(t.pool_blocks, 1792U);
  ASSERT_EQ(t.entries.size(), 2U);
  EXPECT_EQ(t.entries[0].id, 7);
  EXPECT_EQ(t.entries[0].point_count, 1500);
  // A run is {axis, first block, blocks}. 1500 values need two blocks, and the runs follow one
  // another in the order of the axis slots, so they start at 0, 2 and 4.
  EXPECT_EQ(t.entries[0].runs, (std::vector<PoolRun>{{0, 0, 2}, {2, 2, 2}, {5, 4, 2}}));
  EXPECT_EQ(t.entries[1].id, 8);
  // Blocks are handed out across records without a gap: entry 0 ends at block 5, so this run
  // starts at 6, and its 10 values still take a whole block.
  EXPECT_EQ(t.entries[1].runs, (std::vector<PoolRun>{{1, 6, 1}}));
  // The interval and the description as stored, at the descriptor's own bytes.
  EXPECT_EQ(t.entries[1].interval, read_f32(image, kTrajCurrent.desc(1) + traj::time_interval));
  // The pointers are compared, not the bytes: the description is a view into the caller's image,
  // so the image has to outlive the tables read from it.
  EXPECT_EQ(t.entries[1].description.data(), image.data() + kTrajCurrent.desc(1) + traj::description);
  EXPECT_EQ(t.entries[1].description.size(), 200U);
}

TEST(TableRuns, AV113ImageHasItsTwoBlocksWithTheirFieldNames) {
  Image image(zelk::test::kV113ImageSize, 0);
  const std::vector<ZelkTrajectoryData> trajectories{trajectory(3, {6}, 2049)};
  const std::vector<ZelkCamData> cams{cam_record(4, 1), cam_record(5, 1025)};
  kTrajV113.run_update(image, 1, trajectories);
  kCamV113.run_update(image, 2, cams);

  const std::vector<TableRuns> tables = zelk::read_table_runs(zelk::ImageKind::v113, image);
  ASSERT_EQ(tables.size(), 2U);
  EXPECT_EQ(tables[0].field_prefix, "traj_block.");
  EXPECT_EQ(tables[0].get, "GetTrajectorySettingsV113");
  ASSERT_EQ(tables[0].entries.size(), 1U);
  // 2049 values are one more than two blocks hold, hence 3 blocks.
  EXPECT_EQ(tables[0].entries[0].runs, (std::vector<PoolRun>{{6, 0, 3}}));
  EXPECT_FALSE(tables[1].trajectories);
  EXPECT_EQ(tables[1].field_prefix, "cam_block.");
  EXPECT_EQ(tables[1].pool_blocks, 256U);
  ASSERT_EQ(tables[1].entries.size(), 2U);
  EXPECT_EQ(tables[1].entries[1].id, 5);
  // A cam has one run and no axis, which is given as -1. Cam 4's single point takes the whole of
  // block 0, so cam 5 starts at block 1, and its 1025 points need 2 blocks.
  EXPECT_EQ(tables[1].entries[1].runs, (std::vector<PoolRun>{{-1, 1, 2}}));
  EXPECT_EQ(tables[1].entries[1].interval, read_f32(image, kCamV113.desc(1) + cam::pos_interval));
}

// One table of a v1.13 image is read as its own Get reads it: the other
// block's refusal plays no part, as it plays none in that Get.
TEST(TableRuns, OneTableOfAV113ImageIsReadAsItsOwnGetReadsIt) {
  Image image(zelk::test::kV113ImageSize, 0);
  const std::vector<ZelkTrajectoryData> trajectories{trajectory(3, {6}, 2049)};
  kTrajV113.run_update(image, 1, trajectories);
  write_i32(image, kCamV113.count, 65);  // the cam block's Get refuses it
  std::vector<ZelkCamData> cams;
  const std::string by_get = message_of<std::exception>([&] { kCamV113.run_get(image, cams); });
  // The Get's own message is the reference for the comparisons below; with an empty one they would
  // prove nothing, so the test ends here.
  ASSERT_FALSE(by_get.empty());
  EXPECT_EQ(message_of<std::exception>([&] { (void)zelk::read_table_runs(zelk::ImageKind::v113, image); }),
            by_get);
  EXPECT_EQ(
      message_of<std::exception>([&] { (void)zelk::read_table_runs(zelk::ImageKind::v113, image, false); }),
      by_get);
  // With true only the trajectory table is read, so the bad cam count is not met, and the result
  // is one TableRuns instead of a vector.
  const TableRuns runs = zelk::read_table_runs(zelk::ImageKind::v113, image, true);
  EXPECT_EQ(runs.get, "GetTrajectorySettingsV113");
  EXPECT_EQ(runs.field_prefix, "traj_block.");
  ASSERT_EQ(runs.entries.size(), 1U);
  EXPECT_EQ(runs.entries[0].runs, (std::vector<PoolRun>{{6, 0, 3}}));

  // An image of zeros has a count of 0, which the cam read accepts. Asking it for trajectories
  // fails because of the kind, with a message of read_table_runs itself, as there is no Get to
  // borrow one from.
  const Image cam_image(zelk::test::kCamImageSize, 0);
  EXPECT_EQ(message_of<zelk::out_of_range>(
                [&] { (void)zelk::read_table_runs(zelk::ImageKind::cam, cam_image, true); }),
            "read_table_runs: a cam image holds no trajectory table");
  EXPECT_EQ(zelk::read_table_runs(zelk::ImageKind::cam, cam_image, false).get, "GetCamSettings");
}

// Whatever a Get refuses, the read refuses with the Get's own failure, before
// it allocates; what a Get accepts, it accepts.
TEST(TableRuns, RefusesWhatTheGetRefusesWithTheGetsMessage) {
  struct Case {
    const char* what;
    std::size_t offset;
    std::int32_t value;
  };
  // Each case overwrites one 32-bit field of the image from trajectory_image. The values sit just
  // past a limit or on a taken block: axis ids end at 6, the pool's last block is 1791, and block
  // 3 belongs to entry 0's second run, which covers blocks 2 and 3.
  const Case cases[] = {
      {"a negative count", kTrajCurrent.count, -1},
      {"a count above the descriptors", kTrajCurrent.count, 65},
      {"an axis id past the axes", kTrajCurrent.desc(0) + traj::axis_id, 7},
      {"a negative point count", kTrajCurrent.desc(1) + traj::point_count, -5},
      {"a run past the pool", kTrajCurrent.desc(1) + traj::axis_start_block, 1792},
      {"runs that share a block", kTrajCurrent.desc(1) + traj::axis_start_block, 3},
  };
  for (const Case& c : cases) {
    // A fresh image for each case, so that the refusal can come only from the one field changed.
    Image image = trajectory_image();
    write_i32(image, c.offset, c.value);
    std::vector<ZelkTrajectoryData> read;
    const std::string by_get = message_of<std::exception>([&] { kTrajCurrent.run_get(image, read); });
    ASSERT_FALSE(by_get.empty()) << c.what;
    EXPECT_EQ(
        message_of<std::exception>([&] { (void)zelk::read_table_runs(zelk::ImageKind::trajectory, image); }),
        by_get)
        << c.what;
  }
}

// The unchecked read gives what the refusing one refuses, as stored, and
// reads no descriptor or axis slot past the last.
TEST(TableRuns, TheStoredRunsAreGivenWhereTheGetRefusesThem) {
  Image image = trajectory_image();
  write_i32(image, kTrajCurrent.desc(1) + traj::axis_start_block, 3);         // onto entry 0's Z run
  write_i32(image, kTrajCurrent.desc(0) + traj::axis_id + 4, 9);              // slot 1
  write_i32(image, kTrajCurrent.desc(0) + traj::axis_start_block + 8, 1800);  // slot 2, past the pool
  std::vector<TableRuns> tables = zelk::read_stored_runs(zelk::ImageKind::trajectory, image);
  ASSERT_EQ(tables.size(), 1U);
  EXPECT_EQ(tables[0].get, "GetTrajectorySettings");
  ASSERT_EQ(tables[0].entries.size(), 2U);
  // The bad axis 9 and the bad start 1800 come back as stored, while the block counts stay at 2
  // because they are worked out from the point count of 1500.
  EXPECT_EQ(tables[0].entries[0].runs, (std::vector<PoolRun>{{0, 0, 2}, {9, 2, 2}, {5, 1800, 2}}));
  EXPECT_EQ(tables[0].entries[1].runs, (std::vector<PoolRun>{{1, 3, 1}}));

  // The stored axis count of 9 exceeds the 7 slots of a descriptor, so the read has to stop at the
  // seventh slot instead of running on into the fields after it.
  write_i32(image, kTrajCurrent.desc(1) + traj::axis_count, 9);
  write_i32(image, kTrajCurrent.desc(1) + traj::point_count, -5);
  tables = zelk::read_stored_runs(zelk::ImageKind::trajectory, image);
  ASSERT_EQ(tables[0].entries.size(), 2U);
  EXPECT_EQ(tables[0].entries[1].point_count, -5);
  ASSERT_EQ(tables[0].entries[1].runs.size(), 7U);  // every slot there is
  // A negative point count still gives a run of one block, the same answer as run_blocks(-5).
  EXPECT_EQ(tables[0].entries[1].runs[0].blocks, 1);

  // A count of 65 is cut to the 64 descriptors there are, and a negative count below gives no
  // entries; neither raises an error in this read.
  write_i32(image, kTrajCurrent.count, 65);
  EXPECT_EQ(zelk::read_stored_runs(zelk::ImageKind::trajectory, image)[0].entries.size(), 64U);
  write_i32(image, kTrajCurrent.count, -1);
  EXPECT_TRUE(zelk::read_stored_runs(zelk::ImageKind::trajectory, image)[0].entries.empty());
}

TEST(TableRuns, OtherKindsHaveNoTablesAndAShortBufferIsRefused) {
  const Image user(zelk::test::kUserImageSize, 0);
  EXPECT_TRUE(zelk::read_table_runs(zelk::ImageKind::user, user).empty());
  // One byte short is enough to be refused, and the message names the Get that would have read the
  // buffer.
  const Image short_cam(zelk::test::kCamImageSize - 1, 0);
  EXPECT_THAT(
      message_of<zelk::out_of_range>([&] { (void)zelk::read_table_runs(zelk::ImageKind::cam, short_cam); }),
      ::testing::HasSubstr("GetCamSettings"));
}

// The blocks of one run, as the Updates and the Gets count them, for any
// count a caller can pass.
TEST(PoolBlocks, ARunTakesABlockForEach1024ValuesBegun) {
  // The largest count guards the rounding: adding 1023 before dividing would overflow a signed
  // 64-bit value. Zero and negative counts take one block, and 1835008 points fill the whole pool
  // with 1792.
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  const std::pair<std::int64_t, std::int64_t> cases[] = {
      {std::numeric_limits<std::int64_t>::min(), 1},
      {-1025, 1},
      {-1, 1},
      {0, 1},
      {1, 1},
      {1024, 1},
      {1025, 2},
      {2048, 2},
      {2049, 3},
      {1835008, 1792},
      {kMost, kMost / 1024 + 1},
  };
  for (const auto& [points, blocks] : cases) EXPECT_EQ(zelk::run_blocks(points), blocks) << points;
}

// Where pool_fill says the Update stops is where it stops: the count that the
// Update stores, read at its offset, is the records that fit.
template <class Record>
void expect_the_updates_stop(const zelk::test::Table<Record>& table, zelk::ImageKind kind,
                             const std::vector<Record>& records, zelk::PoolFill expected) {
  const zelk::PoolFill fill = zelk::pool_fill(kind, std::span<const Record>(records));
  EXPECT_EQ(fill.stored, expected.stored);
  EXPECT_EQ(fill.used, expected.used);
  EXPECT_EQ(fill.refused, expected.refused);
  EXPECT_EQ(fill.pool_blocks, table.pool_blocks);
  Image image(table.image_size, 0);
  // The Update returns 0 even where it leaves records out, so the stored count is the only sign of
  // how many it took.
  ASSERT_EQ(table.run_update(image, static_cast<std::int32_t>(records.size()), records), 0);
  EXPECT_EQ(read_i32(image, table.count), static_cast<std::int32_t>(fill.stored));
}

constexpr std::size_t kBlock = 1024;

TEST(PoolFill, CamsStopAtTheFirstThatReachesPastThePool) {
  // A run that ends exactly at the pool's end fits; one block more does not.
  const std::vector<ZelkCamData> fits{cam_record(1, 255 * kBlock), cam_record(2, 0)};
  // 255 * 1024 + 1 points take all 256 blocks. Cam 2 has no points but still needs a block, so it
  // stops the Update, and refused is its 1 block alone: cam 3 is not added.
  const std::vector<ZelkCamData> stops{cam_record(1, 255 * kBlock + 1), cam_record(2, 0), cam_record(3, 1)};
  for (const auto* table : {&zelk::test::kCamCurrent, &kCamV113}) {
    // Both layouts share one table type, so the fixture's address tells which image kind to ask
    // pool_fill about.
    const zelk::ImageKind kind = table == &kCamV113 ? zelk::ImageKind::v113 : zelk::ImageKind::cam;
    expect_the_updates_stop(*table, kind, fits, {2, 256, 0, 256});
    expect_the_updates_stop(*table, kind, stops, {1, 256, 1, 256});
  }
}

TEST(PoolFill, ATrajectoryTakesARunPerActiveAxisAndStopsWithinItsAxes) {
  // Trajectory 1 takes 7 runs of 255 blocks; of trajectory 2's three runs of
  // 3 blocks two fit, the third would end at block 1794.
  const std::vector<ZelkTrajectoryData> stops{trajectory(1, {0, 1, 2, 3, 4, 5, 6}, 255 * kBlock),
                                              trajectory(2, {0, 3, 6}, 3 * kBlock), trajectory(3, {}, 1)};
  // 7 runs of 255 blocks make 1785, and 7 runs of one block fill the remaining 7 exactly.
  const std::vector<ZelkTrajectoryData> fits{trajectory(1, {0, 1, 2, 3, 4, 5, 6}, 255 * kBlock),
                                             trajectory(2, {0, 1, 2, 3, 4, 5, 6}, kBlock)};
  // A trajectory with no active axis takes no block.
  const std::vector<ZelkTrajectoryData> no_axis{trajectory(1, {}, 5 * kBlock),
                                                trajectory(2, {0, 1, 2, 3, 4, 5, 6}, 256 * kBlock)};
  for (const auto* table : {&kTrajCurrent, &kTrajV113}) {
    const zelk::ImageKind kind = table == &kTrajV113 ? zelk::ImageKind::v113 : zelk::ImageKind::trajectory;
    // A record counts whole or not at all: two of trajectory 2's runs would fit, yet used stays at
    // 1785 and refused is its full 3 * 3 = 9 blocks. Trajectory 3 needs no block but comes after
    // the stop, so it is not stored either.
    expect_the_updates_stop(*table, kind, stops, {1, 1785, 9, 1792});
    expect_the_updates_stop(*table, kind, fits, {2, 1792, 0, 1792});
    expect_the_updates_stop(*table, kind, no_axis, {2, 1792, 0, 1792});
  }
}

TEST(PoolFill, AKindWithoutTheTableIsRefusedNamingKind) {
  const std::vector<ZelkCamData> cams{cam_record(1, 1)};
  const std::vector<ZelkTrajectoryData> trajectories{trajectory(1, {0}, 1)};
  // The v113 kind is absent from this list because it holds a cam table as well as a trajectory
  // table.
  for (const zelk::ImageKind kind :
       {zelk::ImageKind::user, zelk::ImageKind::factory, zelk::ImageKind::trajectory}) {
    // as_const makes the deduced span one of const records, the same type that
    // expect_the_updates_stop passes.
    EXPECT_THAT(
        message_of<zelk::out_of_range>([&] { (void)zelk::pool_fill(kind, std::span(std::as_const(cams))); }),
        ::testing::StartsWith("pool_fill: a " + std::string(zelk::kind_name(kind)) +
                              " image holds no cam table"));
  }
  EXPECT_THAT(message_of<zelk::out_of_range>([&] {
                (void)zelk::pool_fill(zelk::ImageKind::cam, std::span(std::as_const(trajectories)));
              }),
              ::testing::StartsWith("pool_fill: a cam image holds no trajectory table"));
}

}  // namespace
