// Trajectory tables, current image and v1.13 block: descriptors and block runs
// at their literal offsets, the pool-full stop, and the refusals that leave the
// image and the caller's records as they were.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>
#include <zelk/zelk.hpp>

#include "motion_tables/motion_fixtures.hpp"
#include "support/image_bytes.hpp"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using zelk::ZelkTrajectoryData;
using zelk::test::all_zero;
using zelk::test::Corruption;
using zelk::test::expected_get;
using zelk::test::Image;
using zelk::test::message_of;
using zelk::test::patterned_image;
using zelk::test::point_value;
using zelk::test::read_f32;
using zelk::test::read_i32;
using zelk::test::same_bytes;
using zelk::test::same_records;
using zelk::test::trajectory;
using zelk::test::TrajTable;
using zelk::test::widened;
using zelk::test::write_i32;
namespace traj = zelk::test::traj;

// The ends of the int32 range, where a check that negates or adds before it compares would
// overflow.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Reads all seven int32 slots of an axis list that starts at byte `at`, used and unused alike, so
// that a test can also see what the unused ones hold.
std::vector<std::int32_t> slots(const Image& image, std::size_t at) {
  std::vector<std::int32_t> v;
  for (std::size_t j = 0; j < 7; ++j) v.push_back(read_i32(image, at + 4 * j));
  return v;
}

// Every TEST_P below runs once for each table. `t` is the table under test, and offsets are taken
// from it because the same layout starts at different bytes in the two images.
class TrajectoryTable : public zelk::test::TableTest<ZelkTrajectoryData> {};

INSTANTIATE_TEST_SUITE_P(Images, TrajectoryTable,
                         ::testing::Values(&zelk::test::kTrajCurrent, &zelk::test::kTrajV113),
                         zelk::test::table_name<ZelkTrajectoryData>);

// One record is passed with a count of 0, so an Update that went by the size of the sequence would
// store it.
TEST_P(TrajectoryTable, CountZeroClearsTheTableAndStoresNoRecord) {
  const std::vector<ZelkTrajectoryData> records{trajectory(1, {0}, 10)};
  const Image image = update(0, records);

  EXPECT_EQ(read_i32(image, t.count), 0);
  EXPECT_TRUE(all_zero(image, t.descriptors, t.end));
  EXPECT_THAT(get(image), IsEmpty());
}

// A count of 0 or below looks at no record: an empty sequence is fine.
TEST_P(TrajectoryTable, NegativeCountIsStoredAsGivenOverAClearedTable) {
  // A negative count is not refused on the way in, but a Get of such an image throws
  // negative_length, so these images are checked by their bytes only.
  for (std::int32_t count : {-1, -64, kMin}) {
    SCOPED_TRACE(count);
    const Image image = update(count, {});
    EXPECT_EQ(read_i32(image, t.count), count);
    EXPECT_TRUE(all_zero(image, t.descriptors, t.end));
  }
}

TEST_P(TrajectoryTable, OnlyTheFirstCountRecordsAreStored) {
  const std::vector<ZelkTrajectoryData> records{trajectory(1, {0}, 3), trajectory(2, {1}, 3),
                                                trajectory(3, {2}, 3)};
  const Image image = update(2, records);

  EXPECT_EQ(read_i32(image, t.count), 2);
  EXPECT_EQ(read_i32(image, t.desc(1) + traj::traj_id), 2);
  // The third record was given but lies past the count, so its descriptor stays zero.
  EXPECT_TRUE(all_zero(image, t.desc(2), t.desc(3)));
  EXPECT_TRUE(all_zero(image, t.value(2, 0), t.end));  // blocks 0 and 1 only
  EXPECT_TRUE(same_records(expected_get<ZelkTrajectoryData>(records, 2), get(image)));
}

// 1024 points fill a block exactly and must not spill into another: axis 0 takes block 0 and axis
// 2 takes block 1.
TEST_P(TrajectoryTable, AxesZeroAndTwoOf1024PointsTakeOneBlockEach) {
  const std::vector<ZelkTrajectoryData> records{trajectory(5, {0, 2}, 1024)};
  const Image image = update(1, records);
  const std::size_t d = t.desc(0);

  EXPECT_EQ(read_i32(image, d + traj::axis_count), 2);
  // Unused slots hold 0, which is also a valid axis id and a valid start block. Only axis_count
  // tells the used slots from the rest.
  EXPECT_THAT(slots(image, d + traj::axis_id), ElementsAre(0, 2, 0, 0, 0, 0, 0));
  EXPECT_THAT(slots(image, d + traj::axis_start_block), ElementsAre(0, 1, 0, 0, 0, 0, 0));
  EXPECT_EQ(read_i32(image, d + traj::point_count), 1024);
  EXPECT_EQ(read_i32(image, d + traj::traj_id), 5);
  EXPECT_EQ(read_i32(image, d + traj::motion_axis_mode), 105);
  EXPECT_EQ(read_i32(image, d + traj::desc_reserved), 0);
  // value(block, index) is the byte offset of one float32 in the pool. The second slot's run is
  // block 1, so the values there are those of axis 2, not of axis 1.
  EXPECT_EQ(read_f32(image, t.value(1, 5)), static_cast<float>(point_value(5, 2)));
  EXPECT_EQ(read_f32(image, t.value(0, 1023)), static_cast<float>(point_value(1023, 0)));
  EXPECT_EQ(read_f32(image, t.value(1, 1023)), static_cast<float>(point_value(1023, 2)));
  EXPECT_TRUE(all_zero(image, t.value(2, 0), t.end));
  EXPECT_TRUE(same_records(expected_get<ZelkTrajectoryData>(records, 1), get(image)));
}

// One point more than a block holds: points 0 to 1023 go to block 0 and point 1024 to the start of
// block 1. The next trajectory therefore begins at block 2.
TEST_P(TrajectoryTable, AxisOneOf1025PointsTakesTwoBlocks) {
  const std::vector<ZelkTrajectoryData> records{trajectory(1, {1}, 1025), trajectory(2, {4}, 1)};
  const Image image = update(2, records);

  EXPECT_THAT(slots(image, t.desc(0) + traj::axis_start_block), ElementsAre(0, 0, 0, 0, 0, 0, 0));
  EXPECT_EQ(read_f32(image, t.value(1, 0)), static_cast<float>(point_value(1024, 1)));
  EXPECT_EQ(read_f32(image, t.value(1, 1)), 0.0F);  // past the last point
  EXPECT_EQ(read_i32(image, t.desc(1) + traj::axis_start_block), 2);

  const std::vector<ZelkTrajectoryData> read = get(image);
  ASSERT_EQ(read.size(), 2U);
  ASSERT_EQ(read[0].trajPoints.size(), 1025U);
  // Points 1023 and 1024 lie on either side of the block edge, where a Get that miscounts blocks
  // would first go wrong.
  EXPECT_EQ(read[0].trajPoints[1023].posData[1], widened(point_value(1023, 1)));
  EXPECT_EQ(read[0].trajPoints[1024].posData[1], widened(point_value(1024, 1)));
  EXPECT_TRUE(same_records(expected_get<ZelkTrajectoryData>(records, 2), read));
}

// The number of blocks is rounded up from the points but is at least one. Two axes without points
// take blocks 0 and 1, and the next trajectory starts at 2.
TEST_P(TrajectoryTable, NoPointsOnTwoAxesStillTakeABlockPerAxis) {
  const std::vector<ZelkTrajectoryData> records{trajectory(1, {3, 6}, 0), trajectory(2, {0}, 5)};
  const Image image = update(2, records);

  EXPECT_EQ(read_i32(image, t.desc(0) + traj::axis_count), 2);
  EXPECT_EQ(read_i32(image, t.desc(0) + traj::point_count), 0);
  EXPECT_THAT(slots(image, t.desc(0) + traj::axis_start_block), ElementsAre(0, 1, 0, 0, 0, 0, 0));
  EXPECT_EQ(read_i32(image, t.desc(1) + traj::axis_start_block), 2);
  EXPECT_EQ(read_f32(image, t.value(2, 0)), static_cast<float>(point_value(0, 0)));

  const std::vector<ZelkTrajectoryData> read = get(image);
  ASSERT_EQ(read.size(), 2U);
  EXPECT_THAT(read[0].trajPoints, IsEmpty());
  // The active axes come from the descriptor's slots, so they survive even when there are no
  // points.
  EXPECT_THAT(read[0].activeAxis, ElementsAre(false, false, false, true, false, false, true));
}

// The input holds values on every axis; only the active ones are stored.
TEST_P(TrajectoryTable, InactiveAxesComeBackAsZero) {
  const std::vector<ZelkTrajectoryData> records{trajectory(1, {1, 3}, 4)};
  const Image image = update(1, records);
  const std::size_t d = t.desc(0);

  EXPECT_THAT(slots(image, d + traj::axis_id), ElementsAre(1, 3, 0, 0, 0, 0, 0));
  EXPECT_THAT(slots(image, d + traj::axis_start_block), ElementsAre(0, 1, 0, 0, 0, 0, 0));

  const std::vector<ZelkTrajectoryData> read = get(image);
  ASSERT_EQ(read.size(), 1U);
  EXPECT_THAT(read[0].activeAxis, ElementsAre(false, true, false, true, false, false, false));
  ASSERT_EQ(read[0].trajPoints.size(), 4U);
  for (std::size_t p = 0; p < 4; ++p) {
    // Zeros stand on the inactive axes although the given points had values there. A round trip
    // does not give back the input as it was.
    EXPECT_THAT(read[0].trajPoints[p].posData,
                ElementsAre(0.0, widened(point_value(p, 1)), 0.0, widened(point_value(p, 3)), 0.0, 0.0, 0.0));
  }
}

// 262144 points on all seven axes: seven runs of 256 blocks, counter at 1792.
// Each of the 128 sets of stored axes, one trajectory each over two images:
// every point comes back with the stored values and +0.0, not -0.0 or NaN, on
// the other axes, although the first stored axis holds both. 300 points run
// past a first pass of 256.
TEST_P(TrajectoryTable, EverySetOfStoredAxesComesBackWithPositiveZeroOnTheOthers) {
  // The first image takes sets 0 to 63 and the second 64 to 127, since a table holds 64
  // trajectories. At 300 points each stored axis needs one block, at most 256 for an image, so the
  // pool never fills.
  for (std::size_t half = 0; half < 2; ++half) {
    std::vector<ZelkTrajectoryData> records;
    for (std::size_t i = 0; i < 64; ++i) {
      const std::size_t set = 64 * half + i;
      ZelkTrajectoryData& r = records.emplace_back(trajectory(static_cast<std::int32_t>(set), {}, 300));
      // Bit k of the set number makes axis k active: set 5, binary 101, stores axes 0 and 2, and
      // set 0 stores none.
      for (std::size_t k = 0; k < 7; ++k) r.activeAxis[k] = ((set >> k) & 1U) != 0;
      // Every third point gets the special values on all seven axes: -0.0 at points 0, 6, 12 and
      // NaN at points 3, 9, 15. The points between keep ordinary values.
      for (std::size_t p = 0; p < 300; p += 3) {
        for (auto& v : r.trajPoints[p].posData)
          v = p % 2 == 0 ? -0.0 : std::numeric_limits<double>::quiet_NaN();
      }
    }
    SCOPED_TRACE(half);
    const Image image = update(64, records);
    EXPECT_TRUE(same_records(expected_get<ZelkTrajectoryData>(records, 64), get(image)));
  }
}

// A corrupt image may list an axis twice, on two runs: like the slots read in
// order, the later one gives the axis its values.
TEST_P(TrajectoryTable, AnAxisListedTwiceTakesTheValuesOfItsLaterSlot) {
  // Axes 1, 3 and 5 lie on blocks 0, 1 and 2. Relabelling slot 2 as axis 3 moves no run, so no
  // blocks overlap and the Get accepts the image.
  Image image = update(1, {trajectory(1, {1, 3, 5}, 5)});
  write_i32(image, t.desc(0) + traj::axis_id + 8, 3);
  const std::vector<ZelkTrajectoryData> read = get(image);
  ASSERT_EQ(read.size(), 1U);
  // Axis 5 has lost its only slot, so it is neither active nor given any values.
  EXPECT_THAT(read[0].activeAxis, ElementsAre(false, true, false, true, false, false, false));
  for (std::size_t p = 0; p < 5; ++p) {
    EXPECT_EQ(read[0].trajPoints[p].posData[1], widened(point_value(p, 1)));
    EXPECT_EQ(read[0].trajPoints[p].posData[3], widened(point_value(p, 5)));
    EXPECT_EQ(read[0].trajPoints[p].posData[5], 0.0);
  }
}

// 262144 points are 256 full blocks, and seven such runs take 7 * 256 = 1792, the whole pool. An
// Update that stopped when the pool is just full, rather than overrun, would fail here.
TEST_P(TrajectoryTable, SevenAxesOf262144PointsFillThePoolExactly) {
  const std::vector<ZelkTrajectoryData> records{trajectory(9, {0, 1, 2, 3, 4, 5, 6}, 262144)};
  const Image image = update(1, records);
  const std::size_t d = t.desc(0);

  EXPECT_EQ(read_i32(image, t.count), 1);
  EXPECT_EQ(read_i32(image, d + traj::axis_count), 7);
  // The start blocks are multiples of 256, the last run covering blocks 1536 to 1791.
  EXPECT_THAT(slots(image, d + traj::axis_start_block), ElementsAre(0, 256, 512, 768, 1024, 1280, 1536));
  // The table's last four bytes hold the last point of axis 6.
  EXPECT_EQ(t.value(1791, 1023), t.end - 4);
  EXPECT_EQ(read_f32(image, t.end - 4), static_cast<float>(point_value(262143, 6)));
  EXPECT_TRUE(same_records(expected_get<ZelkTrajectoryData>(records, 1), get(image)));
}

// Blocks 0 to 1789 taken; the next trajectory's third axis finds no block.
TEST_P(TrajectoryTable, PoolFullStopsInTheMiddleOfATrajectory) {
  // The first trajectory takes 7 * 255 = 1785 blocks, 0 to 1784, and the second one block for each
  // of five axes, 1785 to 1789. The third needs three and finds two, 1790 and 1791. The fourth
  // would need only one.
  std::vector<ZelkTrajectoryData> records{trajectory(1, {0, 1, 2, 3, 4, 5, 6}, std::size_t{255} * 1024),
                                          trajectory(2, {0, 1, 2, 4, 6}, 1024), trajectory(3, {1, 3, 5}, 700),
                                          trajectory(4, {0}, 1)};
  // Interval and description get values of their own, to show that the descriptor's plain fields
  // are written even for the trajectory that does not fit.
  records[2].timeIntervalSecs = 0.001;
  records[2].description = zelk::test::description_bytes(9, 40);
  const Image image = update(4, records);
  const std::size_t d = t.desc(2);

  // The count is cut to the trajectories stored in full. Running out of blocks shortens the table
  // and is not a refusal.
  EXPECT_EQ(read_i32(image, t.count), 2);
  EXPECT_EQ(read_i32(image, d + traj::traj_id), 3);
  EXPECT_EQ(read_i32(image, d + traj::point_count), 700);
  EXPECT_EQ(read_f32(image, d + traj::time_interval), static_cast<float>(0.001));
  EXPECT_EQ(read_i32(image, d + traj::motion_axis_mode), 103);
  // The nine description bytes count up from 40, so the last one, at index 8, is 48, and the zero
  // fill begins at index 9.
  EXPECT_EQ(image[d + traj::description + 8], 48);
  EXPECT_EQ(image[d + traj::description + 9], 0);
  // The slots of axes 1 and 3 were already filled when axis 5 found no block, but axis_count
  // remains 0. Even if the count took in this descriptor, no run would be read from it.
  EXPECT_EQ(read_i32(image, d + traj::axis_count), 0);
  EXPECT_THAT(slots(image, d + traj::axis_id), ElementsAre(1, 3, 0, 0, 0, 0, 0));
  EXPECT_THAT(slots(image, d + traj::axis_start_block), ElementsAre(1790, 1791, 0, 0, 0, 0, 0));
  EXPECT_TRUE(all_zero(image, t.value(1790, 0), t.end));  // its values are not written
  EXPECT_TRUE(all_zero(image, t.desc(3), t.desc(4)));     // the record after it is not looked at
  // The Get goes by the stored count, so the half-written third descriptor does not come back.
  EXPECT_TRUE(same_records(expected_get<ZelkTrajectoryData>(records, 2), get(image)));
}

TEST_P(TrajectoryTable, DescriptionIsCutTo200BytesAndZeroFilled) {
  // Lengths on both sides of the 200-byte field, and the empty description.
  for (std::size_t n : {0U, 1U, 5U, 199U, 200U, 201U, 250U}) {
    SCOPED_TRACE(n);
    // The second trajectory has no axes and no points, so its leading fields are easy to check.
    // They come right after the first descriptor, where a description that ran past its field
    // would land.
    std::vector<ZelkTrajectoryData> records{trajectory(1, {0}, 1), trajectory(2, {}, 0)};
    records[0].description = zelk::test::description_bytes(n, 7);
    const Image image = update(2, records);
    const std::size_t at = t.desc(0) + traj::description;

    for (std::size_t i = 0; i < std::min<std::size_t>(n, 200); ++i)
      ASSERT_EQ(image[at + i], records[0].description[i]);
    // From the end of the given bytes to the end of the field. For 200 bytes or more this range is
    // empty.
    EXPECT_TRUE(all_zero(image, at + std::min<std::size_t>(n, 200), at + 200));
    EXPECT_EQ(read_i32(image, t.desc(1) + traj::axis_count), 0);  // a 250-byte one ends at 200
    EXPECT_EQ(read_i32(image, t.desc(1) + traj::traj_id), 2);

    const std::vector<ZelkTrajectoryData> read = get(image);
    ASSERT_EQ(read.size(), 2U);
    // The given length is not stored, so a Get returns all 200 bytes: a description of 5 bytes
    // comes back with 195 zeros after it.
    ASSERT_EQ(read[0].description.size(), 200U);
    EXPECT_TRUE(std::equal(read[0].description.begin(), read[0].description.end(),
                           image.begin() + static_cast<std::ptrdiff_t>(at)));
    EXPECT_EQ(read[1].description.size(), 200U);
  }
}

// Narrowing is the nearest float32 (0.001 rounds up: truncation would differ),
// widening is exact.
TEST_P(TrajectoryTable, TimeIntervalIsNarrowedToTheNearestFloat) {
  // -0.0 checks that the sign is kept, and 1e-40 is so small that float32 holds it only as a
  // subnormal, which must not be flushed to zero.
  for (double interval : {0.001, 0.5, -0.1, -0.0, 1e-40}) {
    SCOPED_TRACE(interval);
    std::vector<ZelkTrajectoryData> records{trajectory(1, {}, 0)};
    records[0].timeIntervalSecs = interval;
    const Image image = update(1, records);

    // The bits are compared, since -0.0 and 0.0 are equal as numbers.
    EXPECT_EQ(zelk::test::read_u32(image, t.desc(0) + traj::time_interval),
              std::bit_cast<std::uint32_t>(static_cast<float>(interval)));
    const std::vector<ZelkTrajectoryData> read = get(image);
    ASSERT_EQ(read.size(), 1U);
    EXPECT_TRUE(zelk::test::same_bits(read[0].timeIntervalSecs, widened(interval)));
  }
  // These two check the example itself: 0.001 is not exact in float32, and its nearest float lies
  // above it. If it lay below, cutting off the extra bits would give the same result and the case
  // would prove nothing.
  EXPECT_NE(widened(0.001), 0.001);
  EXPECT_GT(widened(0.001), 0.001);
}

// The reserved word of the current image and desc_reserved of each
// descriptor are not read: garbage there changes nothing a Get returns.
TEST_P(TrajectoryTable, GetIgnoresTheReservedWords) {
  const std::vector<ZelkTrajectoryData> records{trajectory(1, {2}, 3), trajectory(2, {0, 5}, 2)};
  Image image = update(2, records);
  write_i32(image, t.desc(0) + traj::desc_reserved, -7);
  write_i32(image, t.desc(1) + traj::desc_reserved, kMax);
  // The count lies at byte 0 only in the current image, so this test picks that image out. In the
  // other one, byte 4 is not this table's word to write.
  if (t.count == 0) write_i32(image, 4, -1);  // the reserved word, in the current image only

  EXPECT_TRUE(same_records(expected_get<ZelkTrajectoryData>(records, 2), get(image)));
}

// Each trajectory has one axis and one point, hence one block, so trajectory i starts at block i
// and the last one at 63. The axes go round from 0 to 6.
TEST_P(TrajectoryTable, SixtyFourTrajectoriesFillEveryDescriptor) {
  std::vector<ZelkTrajectoryData> records;
  for (std::int32_t i = 0; i < 64; ++i)
    records.push_back(trajectory(i + 1, {static_cast<std::size_t>(i % 7)}, 1));
  const Image image = update(64, records);

  EXPECT_EQ(read_i32(image, t.desc(63) + traj::traj_id), 64);
  EXPECT_EQ(read_i32(image, t.desc(63) + traj::axis_start_block), 63);
  EXPECT_EQ(t.desc(64), t.pool);  // the last descriptor ends where the pool begins
  EXPECT_TRUE(same_records(expected_get<ZelkTrajectoryData>(records, 64), get(image)));
}

// A refused Update changes no byte.
TEST_P(TrajectoryTable, UpdateRefusesCountsItCannotStore) {
  // All 65 records are really there, so a refusal of 65 is due to the 64 descriptors and not to a
  // short sequence.
  const std::vector<ZelkTrajectoryData> records65(65, trajectory(1, {0}, 2));
  const std::vector<ZelkTrajectoryData> records5(5, trajectory(1, {0}, 2));
  // Counts above the descriptors, a count of 6 over five records, and a count of 1 over no
  // sequence at all, for which the null pointer becomes an empty span.
  const std::pair<std::int32_t, const std::vector<ZelkTrajectoryData>*> cases[] = {
      {65, &records65}, {kMax, &records65}, {6, &records5}, {1, nullptr}};
  // On a patterned image, an Update that cleared the table before it checked its arguments would
  // be caught.
  Image image = patterned_image(t.image_size);
  const Image before = image;
  for (const auto& [count, records] : cases) {
    SCOPED_TRACE(count);
    const std::span<const ZelkTrajectoryData> given =
        records ? std::span(*records) : std::span<const ZelkTrajectoryData>{};
    EXPECT_THROW(t.run_update(image, count, given), zelk::out_of_range);
    EXPECT_TRUE(same_bytes(before, image));
  }

  // The two refusals blame different parameters: the count when it exceeds the 64 descriptors, the
  // data when it holds fewer records than the count asks for. Each message gives the value and the
  // limit.
  const std::string too_many = message_of<zelk::out_of_range>([&] { t.run_update(image, 65, records65); });
  EXPECT_THAT(too_many, HasSubstr(t.update_name));
  EXPECT_THAT(too_many, HasSubstr("trajectoryCount"));
  EXPECT_THAT(too_many, HasSubstr("65"));
  EXPECT_THAT(too_many, HasSubstr("64"));
  const std::string too_few = message_of<zelk::out_of_range>([&] { t.run_update(image, 6, records5); });
  EXPECT_THAT(too_few, HasSubstr(t.update_name));
  EXPECT_THAT(too_few, HasSubstr("trajectoryData"));
  EXPECT_THAT(too_few, HasSubstr("5"));
  EXPECT_THAT(too_few, HasSubstr("6"));
}

// ---------------------------------------------------------------------------
// Get on images that break the layout.

// Two trajectories: 10 points on axes 0 and 2 (blocks 0, 1), then 1030 points
// on axes 1, 3 and 5 (blocks 2-3, 4-5, 6-7). Each case breaks descriptor 1 or
// the count, so a Get that fails late has already built a good record.
const std::vector<Corruption>& corruptions() {
  using K = Corruption::Kind;
  // Each row is a name, the int32 values to write, whether their offsets start at descriptor 1 or
  // at the count, and the outcome. Slots are 4 bytes, so + 8 on an axis list is slot 2, axis 5.
  // 1030 points need two blocks: a run from 1790 ends at the last block and is accepted, while one
  // from 1791 would need block 1792. Where axis_count is set to 0 there is no run to check, so the
  // bound on point_count must act by itself.
  static const std::vector<Corruption> cases{
      {"CountMinusOne", {{0, -1}}, false, K::kNegativeLength},
      {"CountMin", {{0, kMin}}, false, K::kNegativeLength},
      {"Count65", {{0, 65}}, false, K::kOutOfRange},
      {"CountMax", {{0, kMax}}, false, K::kOutOfRange},
      {"Count64", {{0, 64}}, false, K::kAccepted},
      {"AxisCountMinusOne", {{traj::axis_count, -1}}, true, K::kOutOfRange},
      {"AxisCount8", {{traj::axis_count, 8}}, true, K::kOutOfRange},
      {"AxisCount7", {{traj::axis_count, 7}}, true, K::kOutOfRange},  // slots 3-6 list axis 0 at block 0
      {"AxisId7", {{traj::axis_id + 8, 7}}, true, K::kOutOfRange},
      {"AxisIdMinusOne", {{traj::axis_id + 8, -1}}, true, K::kOutOfRange},
      {"AxisIdMin", {{traj::axis_id, kMin}}, true, K::kOutOfRange},
      {"AxisId6", {{traj::axis_id + 8, 6}}, true, K::kAccepted},
      {"AxisIdPastAxisCountIgnored",
       {{traj::axis_id + 12, 99}, {traj::axis_start_block + 24, -5}},
       true,
       K::kAccepted},
      {"PointCountMinusOne", {{traj::point_count, -1}}, true, K::kNegativeLength},
      {"PointCountMin", {{traj::point_count, kMin}}, true, K::kNegativeLength},
      {"PointCountAboveAnyPool", {{traj::axis_count, 0}, {traj::point_count, 1835009}}, true, K::kOutOfRange},
      {"PointCountMax", {{traj::axis_count, 0}, {traj::point_count, kMax}}, true, K::kOutOfRange},
      {"RunOfWholePoolFromBlockOne",
       {{traj::axis_count, 1}, {traj::point_count, 1835008}, {traj::axis_start_block, 1}},
       true,
       K::kOutOfRange},
      {"StartBlock1792", {{traj::axis_start_block + 4, 1792}}, true, K::kOutOfRange},
      {"StartBlockMinusOne", {{traj::axis_start_block + 4, -1}}, true, K::kOutOfRange},
      {"StartBlockMax", {{traj::axis_start_block + 4, kMax}}, true, K::kOutOfRange},
      {"RunPastThePoolEnd", {{traj::axis_start_block + 8, 1791}}, true, K::kOutOfRange},  // 2 blocks
      {"RunEndingAtThePoolEnd", {{traj::axis_start_block + 8, 1790}}, true, K::kAccepted},
      // Trajectory 0 holds blocks 0 and 1, trajectory 1 blocks 2-3, 4-5 and 6-7.
      {"RunOverlapsAnEarlierTrajectory", {{traj::axis_start_block, 1}}, true, K::kOutOfRange},
      {"RunsOfOneTrajectoryOverlap", {{traj::axis_start_block + 4, 3}}, true, K::kOutOfRange},
      {"RunsOfOneTrajectoryStartAlike", {{traj::axis_start_block + 8, 2}}, true, K::kOutOfRange},
      {"RunMovedPastAGap", {{traj::axis_start_block + 8, 20}}, true, K::kAccepted},
      {"NoStoredAxisClaimsPointsWithoutABlock",
       {{traj::axis_count, 0}, {traj::point_count, 1835008}},
       true,
       K::kAccepted},
  };
  return cases;
}

TEST_P(TrajectoryTable, GetRefusesImagesThatBreakTheLayoutAndKeepsTheCallersSequence) {
  // 10 points take one block per axis and 1030 points take two, which gives the block numbers the
  // cases are written for. A change to these records means changing the cases too.
  const std::vector<ZelkTrajectoryData> records{trajectory(1, {0, 2}, 10), trajectory(2, {1, 3, 5}, 1030)};
  const Image good = update(2, records);
  expect_get_outcomes(good, corruptions());
}

TEST_P(TrajectoryTable, AcceptedOddImagesReadAsTheirFieldsSay) {
  const std::vector<ZelkTrajectoryData> records{trajectory(1, {0, 2}, 10), trajectory(2, {1, 3, 5}, 1030)};
  Image image = update(2, records);
  // Slots past axis_count hold garbage; the third run moves to the pool's end.
  write_i32(image, t.desc(1) + traj::axis_id + 12, 99);
  // The run of axis 5 now covers blocks 1790 and 1791, which were zero, so the two values written
  // next are the only ones in it that are not.
  write_i32(image, t.desc(1) + traj::axis_start_block + 8, 1790);
  zelk::test::write_f32(image, t.value(1790, 0), 1.5F);
  // Index 5 of the run's second block is point 1024 + 5 = 1029, the last of the 1030.
  zelk::test::write_f32(image, t.value(1791, 5), -2.5F);
  // Only two descriptors were written. A count of 64 takes in the 62 zeroed ones as well, and
  // zeros make a valid empty trajectory.
  write_i32(image, t.count, 64);

  const std::vector<ZelkTrajectoryData> read = get(image);
  ASSERT_EQ(read.size(), 64U);
  ASSERT_EQ(read[1].trajPoints.size(), 1030U);
  EXPECT_EQ(read[1].trajPoints[0].posData[5], 1.5);
  EXPECT_EQ(read[1].trajPoints[1029].posData[5], -2.5);
  // Axis 3 keeps its run on blocks 4 and 5, so moving the run of axis 5 must not disturb it.
  EXPECT_EQ(read[1].trajPoints[1029].posData[3], widened(point_value(1029, 3)));
  EXPECT_THAT(read[1].activeAxis, ElementsAre(false, true, false, true, false, true, false));
  // Descriptors 2 to 63 are zero: no points, no axes, 200 zero bytes.
  EXPECT_THAT(read[63].trajPoints, IsEmpty());
  EXPECT_EQ(read[63].description, std::vector<std::uint8_t>(200, 0));
  EXPECT_THAT(read[63].activeAxis, ElementsAre(false, false, false, false, false, false, false));
}

// Looks for the parts of each message that a caller needs to find the fault. Negative lengths and
// other bad values arrive as different exception types.
TEST_P(TrajectoryTable, RefusedGetMessagesNameOperationFieldValueAndLimit) {
  Image image = update(1, {trajectory(1, {0}, 1)});
  std::vector<ZelkTrajectoryData> read;

  write_i32(image, t.count, -3);
  const std::string negative = message_of<zelk::negative_length>([&] { t.run_get(image, read); });
  EXPECT_THAT(negative, HasSubstr(t.get_name));
  EXPECT_THAT(negative, HasSubstr("traj_count"));
  EXPECT_THAT(negative, HasSubstr("-3"));

  // The count is put right first, or the Get would refuse it again and never come to the axis id.
  write_i32(image, t.count, 1);
  write_i32(image, t.desc(0) + traj::axis_id, 9);
  const std::string outside = message_of<zelk::out_of_range>([&] { t.run_get(image, read); });
  EXPECT_THAT(outside, HasSubstr(t.get_name));
  EXPECT_THAT(outside, HasSubstr("axis_id"));
  EXPECT_THAT(outside, HasSubstr("9"));
  // 6 is the highest axis id, the limit the message has to give.
  EXPECT_THAT(outside, HasSubstr("6"));

  // Two trajectories whose runs share block 0 are named, with their blocks.
  image = update(2, {trajectory(1, {0}, 1), trajectory(2, {1, 2}, 1025)});
  // Trajectory 1 was stored with axis 1 on blocks 1 and 2 and axis 2 on blocks 3 and 4. Its second
  // run is moved to block 0, so it covers 0 and 1 and meets the one block of trajectory 0.
  write_i32(image, t.desc(1) + traj::axis_start_block + 4, 0);
  // The message numbers trajectories by their place in the table, from 0, not by the ids 1 and 2
  // they were given.
  EXPECT_EQ(
      message_of<zelk::out_of_range>([&] { t.run_get(image, read); }),
      t.get_name + std::string(": the run of trajectory 1 axis 2 (blocks 0 to 1) overlaps the run of "
                               "trajectory 0 axis 0 (blocks 0 to 0): runs of point_pool share no block"));
}

// ---------------------------------------------------------------------------
// The point bound: 1835008 points fill the pool on one axis; one more is
// refused whatever the axes, before the pool-full rule could stop the call.

TEST(TrajectoryPointBound, MoreThan1835008PointsAreRefusedBeforeThePoolFullRule) {
  // The first record fills all 1792 blocks by itself. The second is the one under test and begins
  // with no active axis, so that it needs no block.
  std::vector<ZelkTrajectoryData> records{trajectory(1, {0, 1, 2, 3, 4, 5, 6}, 262144), trajectory(3, {}, 0)};
  // A reference into the vector, valid only while the vector neither grows nor is cleared.
  ZelkTrajectoryData& huge = records[1];
  // 1792 * 1024 = 1835008, and this is one more.
  huge.trajPoints.resize(1835009);

  for (const TrajTable* t : {&zelk::test::kTrajCurrent, &zelk::test::kTrajV113}) {
    SCOPED_TRACE(t->name);
    Image image = patterned_image(t->image_size);
    const Image before = image;
    // No active axis: without the bound it would be stored.
    EXPECT_THROW(t->run_update(image, 1, std::span(records).subspan(1)), zelk::out_of_range);
    // The pattern is intact, so the bound was checked before anything was cleared or written.
    EXPECT_TRUE(same_bytes(before, image));
    // After a full pool: refused, not a pool-full stop at 1.
    huge.activeAxis[4] = true;
    // Taken in order, the first record would use up the pool and the second would end the call
    // with a count of 1. The throw shows that the points of every record are checked before any
    // block is given out.
    EXPECT_THROW(t->run_update(image, 2, records), zelk::out_of_range);
    EXPECT_TRUE(same_bytes(before, image));
    // Made inactive again, because the next table begins with the case without an axis.
    huge.activeAxis[4] = false;
  }

  // At the bound, on one axis, the pool is full and the trajectory complete.
  huge.trajPoints.pop_back();
  // Only the last point is nonzero, and on axis 4 alone. It has to turn up in the last value of
  // the pool.
  huge.trajPoints.back().posData[4] = 4.5;
  huge.activeAxis[4] = true;
  const TrajTable& t = zelk::test::kTrajCurrent;
  Image image = patterned_image(t.image_size);
  // subspan(1) leaves out the record that would fill the pool first.
  EXPECT_EQ(t.run_update(image, 1, std::span(records).subspan(1)), 0);
  EXPECT_EQ(read_i32(image, t.count), 1);
  EXPECT_EQ(read_i32(image, t.desc(0) + traj::point_count), 1835008);
  EXPECT_EQ(read_i32(image, t.desc(0) + traj::axis_count), 1);
  EXPECT_EQ(read_i32(image, t.desc(0) + traj::axis_id), 4);
  EXPECT_EQ(read_f32(image, t.value(1791, 1023)), 4.5F);
  // Point 1024, at the start of block 1, is a zero from the input, written over the pattern.
  EXPECT_EQ(read_f32(image, t.value(1, 0)), 0.0F);
  // Each point holds seven doubles, at least 56 bytes, so 1835008 of them take more than 100
  // million bytes. `huge` refers into this vector and must not be used from here on.
  records.clear();  // release the input before the Get makes its own
  records.shrink_to_fit();

  std::vector<ZelkTrajectoryData> read;
  EXPECT_EQ(t.run_get(image, read), 0);
  ASSERT_EQ(read.size(), 1U);
  ASSERT_EQ(read[0].trajPoints.size(), 1835008U);
  // The last and the first point together show that the single run was read to its end and from
  // its beginning.
  EXPECT_EQ(read[0].trajPoints.back().posData[4], 4.5);
  EXPECT_EQ(read[0].trajPoints.front().posData[4], 0.0);
}

}  // namespace
