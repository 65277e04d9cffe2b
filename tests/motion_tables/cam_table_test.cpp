// Cam tables, current image and v1.13 block: one block run per cam, the
// factors in the image's order, the pool-full stop, and the refusals that
// leave the image and the caller's records as they were.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using zelk::ZelkCamData;
using zelk::test::all_zero;
using zelk::test::cam_record;
using zelk::test::CamTable;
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
using zelk::test::widened;
using zelk::test::write_i32;
using zelk::test::write_u32;
namespace cam = zelk::test::cam;

// The extremes catch arithmetic on unchecked values: kMin has no positive counterpart in int32,
// and adding 1023 to kMax to round up to whole blocks would overflow.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Every test of this fixture runs once per layout. Absolute positions come from `t`, while the
// constants in `cam` are offsets within one descriptor, so a test that hard-codes an absolute
// offset would hold for one layout only.
class CamTableTest : public zelk::test::TableTest<ZelkCamData> {};

INSTANTIATE_TEST_SUITE_P(Images, CamTableTest,
                         ::testing::Values(&zelk::test::kCamCurrent, &zelk::test::kCamV113),
                         zelk::test::table_name<ZelkCamData>);

// A record is passed although the count is 0: the count alone decides what is stored. The range
// checked runs from the first descriptor to the end of the pool, so both parts must be cleared.
TEST_P(CamTableTest, CountZeroClearsTheTableAndStoresNoRecord) {
  const Image image = update(0, {cam_record(1, 10)});

  EXPECT_EQ(read_i32(image, t.count), 0);
  EXPECT_TRUE(all_zero(image, t.descriptors, t.end));
  EXPECT_THAT(get(image), IsEmpty());
}

// A negative count passes the update, which has no records to look for, but Get refuses the
// resulting image with negative_length, as the cases CountMinusOne and CountMin show.
TEST_P(CamTableTest, NegativeCountIsStoredAsGivenOverAClearedTable) {
  for (std::int32_t count : {-1, kMin}) {
    SCOPED_TRACE(count);
    const Image image = update(count, {});
    EXPECT_EQ(read_i32(image, t.count), count);
    EXPECT_TRUE(all_zero(image, t.descriptors, t.end));
  }
}

// Three values fit in one block, so the two stored cams take blocks 0 and 1. Descriptor 2 and
// everything from block 2 on must be zero, even though a third record was supplied.
TEST_P(CamTableTest, OnlyTheFirstCountRecordsAreStored) {
  const std::vector<ZelkCamData> records{cam_record(1, 3), cam_record(2, 3), cam_record(3, 3)};
  const Image image = update(2, records);

  EXPECT_EQ(read_i32(image, t.count), 2);
  EXPECT_TRUE(all_zero(image, t.desc(2), t.desc(3)));
  EXPECT_TRUE(all_zero(image, t.value(2, 0), t.end));
  EXPECT_TRUE(same_records(expected_get<ZelkCamData>(records, 2), get(image)));
}

// 1024, 1025 and 0 values: runs at blocks 0, 1 and 3; the empty cam still takes block 3.
TEST_P(CamTableTest, RunsFollowEachOtherAndAnEmptyCamTakesABlock) {
  const std::vector<ZelkCamData> records{cam_record(1, 1024), cam_record(2, 1025), cam_record(3, 0),
                                         cam_record(4, 1)};
  // Each run takes its length divided by 1024, rounded up, and at least one block: 1, 2, 1 and 1
  // here. The starts are the running sums 0, 1, 3 and 4.
  const Image image = update(4, records);

  EXPECT_EQ(read_i32(image, t.desc(0) + cam::start_block), 0);
  EXPECT_EQ(read_i32(image, t.desc(1) + cam::start_block), 1);
  EXPECT_EQ(read_i32(image, t.desc(2) + cam::start_block), 3);
  EXPECT_EQ(read_i32(image, t.desc(3) + cam::start_block), 4);
  EXPECT_EQ(read_i32(image, t.desc(1) + cam::point_count), 1025);
  EXPECT_EQ(read_i32(image, t.desc(2) + cam::point_count), 0);
  EXPECT_EQ(read_f32(image, t.value(0, 1023)), static_cast<float>(point_value(1023, 0)));
  // Value 1024 of the second cam is the first of its second block. The run starts at block 1, so
  // it lies at block 1 + 1024 / 1024 = 2, index 0.
  EXPECT_EQ(read_f32(image, t.value(2, 0)), static_cast<float>(point_value(1024, 0)));
  EXPECT_EQ(read_f32(image, t.value(2, 1)), 0.0F);  // past the last value
  EXPECT_TRUE(all_zero(image, t.value(3, 0), t.value(4, 0)));
  EXPECT_EQ(read_f32(image, t.value(4, 0)), static_cast<float>(point_value(0, 0)));

  const std::vector<ZelkCamData> read = get(image);
  ASSERT_EQ(read.size(), 4U);
  EXPECT_THAT(read[2].camPoints, IsEmpty());
  ASSERT_EQ(read[1].camPoints.size(), 1025U);
  // Compared with the widened float32, not the original double, because the image stores only
  // float precision.
  EXPECT_EQ(read[1].camPoints[1024], widened(point_value(1024, 0)));
  EXPECT_TRUE(same_records(expected_get<ZelkCamData>(records, 4), read));
}

// A Get widens each stored float32 exactly, NaN payloads, infinities, zeros of
// either sign and subnormals included, whatever the run's length leaves over
// from a step of the widening loop. The values are written into the image as
// bits, and their widened bits are given literally.
TEST_P(CamTableTest, GetWidensEveryStoredBitPatternExactly) {
  constexpr std::array<std::pair<std::uint32_t, std::uint64_t>, 8> kWidened{{
      {0x00000001U, 0x36A0000000000000U},  // the least subnormal
      {0x807FFFFFU, 0xB80FFFFFC0000000U},  // the greatest negative subnormal
      {0x80000000U, 0x8000000000000000U},  // -0
      {0x7F800000U, 0x7FF0000000000000U},  // +infinity
      {0xFF800000U, 0xFFF0000000000000U},  // -infinity
      {0x7FC00001U, 0x7FF8000020000000U},  // a quiet NaN with a payload
      {0x7F7FFFFFU, 0x47EFFFFFE0000000U},  // the greatest float
      {0x3F800001U, 0x3FF0000020000000U},  // 1 + 2^-23
  }};
  // Lengths 1 to 9 leave different remainders for a loop that takes 2, 4 or 8 values per step.
  // 1023 stops just short of a block, and 1025 goes on into a second one.
  const std::vector<std::size_t> lengths{1, 2, 3, 4, 5, 6, 7, 8, 9, 1023, 1025};
  std::vector<ZelkCamData> records;
  for (std::size_t i = 0; i < lengths.size(); ++i)
    records.push_back(cam_record(static_cast<std::int32_t>(i), lengths[i]));
  Image image = update(static_cast<std::int32_t>(records.size()), records);
  // Cam i's value p holds pattern (i + p) mod 8, so every pattern meets every lane.
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    // The start is read back from the descriptor, so the patch follows the layout the update
    // chose. Cam 10 has 1025 values and starts at block 10; its value 1024 goes to block 11, index
    // 0, with pattern (10 + 1024) mod 8 = 2, which is -0.
    const auto start = static_cast<std::size_t>(read_i32(image, t.desc(i) + cam::start_block));
    for (std::size_t p = 0; p < lengths[i]; ++p)
      write_u32(image, t.value(start + p / 1024, p % 1024), kWidened[(i + p) % kWidened.size()].first);
  }

  const std::vector<ZelkCamData> read = get(image);
  ASSERT_EQ(read.size(), lengths.size());
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    SCOPED_TRACE(lengths[i]);
    ASSERT_EQ(read[i].camPoints.size(), lengths[i]);
    // Mismatches are counted on the bits. Comparing doubles would fail for a correct NaN, which
    // never equals itself, and would accept +0 in place of -0.
    std::size_t wrong = 0;
    for (std::size_t p = 0; p < lengths[i]; ++p)
      wrong +=
          std::bit_cast<std::uint64_t>(read[i].camPoints[p]) != kWidened[(i + p) % kWidened.size()].second;
    EXPECT_EQ(wrong, 0U);
  }
}

// The image holds the velocity factor first, the record the acceleration factor.
TEST_P(CamTableTest, VelocityFactorLiesBeforeAccelerationFactor) {
  // The three values differ from each other, so swapped fields cannot pass, and they are exact as
  // floats, so the records read back can be compared without widening.
  std::vector<ZelkCamData> records{cam_record(6, 2)};
  records[0].velFactor = 2.0;
  records[0].accelFactor = 3.0;
  records[0].posIntervalm = 0.125;
  const Image image = update(1, records);
  const std::size_t d = t.desc(0);

  EXPECT_EQ(read_f32(image, d + cam::vel_factor), 2.0F);
  EXPECT_EQ(read_f32(image, d + cam::accel_factor), 3.0F);
  EXPECT_EQ(read_f32(image, d + cam::pos_interval), 0.125F);
  EXPECT_EQ(read_i32(image, d + cam::cam_id), 6);
  const std::vector<ZelkCamData> read = get(image);
  ASSERT_EQ(read.size(), 1U);
  EXPECT_EQ(read[0].velFactor, 2.0);
  EXPECT_EQ(read[0].accelFactor, 3.0);
  EXPECT_EQ(read[0].posIntervalm, 0.125);
}

TEST_P(CamTableTest, PoolFillsExactly) {
  {
    const std::vector<ZelkCamData> records{cam_record(1, 262144)};
    const Image image = update(1, records);
    EXPECT_EQ(read_i32(image, t.count), 1);
    EXPECT_EQ(t.value(255, 1023), t.end - 4);  // the table's last four bytes
    EXPECT_EQ(read_f32(image, t.end - 4), static_cast<float>(point_value(262143, 0)));
    EXPECT_TRUE(same_records(expected_get<ZelkCamData>(records, 1), get(image)));
  }
  {
    // 255 full blocks leave exactly one, and the single value of the second cam takes it as block
    // 255, the last index.
    const std::vector<ZelkCamData> records{cam_record(1, std::size_t{255} * 1024), cam_record(2, 1)};
    const Image image = update(2, records);
    EXPECT_EQ(read_i32(image, t.count), 2);
    EXPECT_EQ(read_i32(image, t.desc(1) + cam::start_block), 255);
    EXPECT_EQ(read_f32(image, t.value(255, 0)), static_cast<float>(point_value(0, 0)));
    EXPECT_TRUE(same_records(expected_get<ZelkCamData>(records, 2), get(image)));
  }
}

// A full pool, then a cam of 0 values: it needs one block, 257 exceeds 256.
TEST_P(CamTableTest, PoolFullStopsAtTheCamThatDoesNotFit) {
  // The second cam has no values but distinct settings, which makes it visible how much of a cam
  // that finds no room is still written.
  std::vector<ZelkCamData> records{cam_record(1, 262144), cam_record(2, 0), cam_record(3, 1)};
  records[1].posIntervalm = 0.1;
  records[1].velFactor = -4.0;
  records[1].accelFactor = 8.0;
  records[1].description = zelk::test::description_bytes(3, 60);
  const Image image = update(3, records);
  const std::size_t d = t.desc(1);

  // The count is lowered from 3 to the one cam that fits. Descriptor 1 is nevertheless filled with
  // its id, step, factors and description; only its start block stays 0. Get goes by the count and
  // so does not return it.
  EXPECT_EQ(read_i32(image, t.count), 1);
  EXPECT_EQ(read_i32(image, d + cam::cam_id), 2);
  EXPECT_EQ(read_i32(image, d + cam::point_count), 0);
  EXPECT_EQ(read_f32(image, d + cam::pos_interval), static_cast<float>(0.1));
  EXPECT_EQ(read_f32(image, d + cam::vel_factor), -4.0F);
  EXPECT_EQ(read_f32(image, d + cam::accel_factor), 8.0F);
  EXPECT_EQ(read_i32(image, d + cam::start_block), 0);
  // The description bytes run 60, 61, 62, so index 2 holds 62.
  EXPECT_EQ(image[d + cam::description + 2], 62);
  EXPECT_TRUE(all_zero(image, t.desc(2), t.desc(3)));  // the record after it is not looked at
  EXPECT_TRUE(same_records(expected_get<ZelkCamData>(records, 1), get(image)));
}

TEST_P(CamTableTest, DescriptionIsCutTo200BytesAndZeroFilled) {
  // Nothing, a part, the exact size and too much. The description is the last 200 bytes of the
  // descriptor, so an uncut one of 250 bytes would run 50 bytes into the next descriptor.
  for (std::size_t n : {0U, 5U, 200U, 250U}) {
    SCOPED_TRACE(n);
    std::vector<ZelkCamData> records{cam_record(1, 1), cam_record(2, 0)};
    records[0].description = zelk::test::description_bytes(n, 9);
    const Image image = update(2, records);
    const std::size_t at = t.desc(0) + cam::description;

    const std::size_t kept = std::min<std::size_t>(n, 200);
    EXPECT_TRUE(std::equal(records[0].description.begin(),
                           records[0].description.begin() + static_cast<std::ptrdiff_t>(kept),
                           image.begin() + static_cast<std::ptrdiff_t>(at)));
    EXPECT_TRUE(all_zero(image, at + kept, at + 200));
    EXPECT_EQ(read_i32(image, t.desc(1) + cam::start_block), 1);  // a 250-byte one ends at 200

    // Get returns all 200 bytes, padding included: a 5-byte description comes back with 195 zeros
    // after it, and its original length is not recorded.
    const std::vector<ZelkCamData> read = get(image);
    ASSERT_EQ(read.size(), 2U);
    ASSERT_EQ(read[0].description.size(), 200U);
    EXPECT_TRUE(std::equal(read[0].description.begin(), read[0].description.end(),
                           image.begin() + static_cast<std::ptrdiff_t>(at)));
  }
}

TEST_P(CamTableTest, StepAndFactorsAreNarrowedToTheNearestFloat) {
  // 0.1 must be rounded and 0.25 is exact. -0.0 has a sign to keep, 1e-40 becomes a subnormal
  // float, and 16777217 is 2^24 + 1, halfway between two floats, which rounds to 16777216.
  for (double v : {0.1, 0.25, -0.0, 1e-40, 16777217.0}) {
    SCOPED_TRACE(v);
    std::vector<ZelkCamData> records{cam_record(1, 1)};
    records[0].posIntervalm = v;
    records[0].velFactor = -v;
    records[0].accelFactor = v * 3;
    records[0].camPoints[0] = v;
    const Image image = update(1, records);
    const std::size_t d = t.desc(0);

    // Bits are compared because 0.0F == -0.0F would hide a lost sign.
    EXPECT_EQ(zelk::test::read_u32(image, d + cam::pos_interval),
              std::bit_cast<std::uint32_t>(static_cast<float>(v)));
    EXPECT_EQ(zelk::test::read_u32(image, t.value(0, 0)),
              std::bit_cast<std::uint32_t>(static_cast<float>(v)));
    EXPECT_TRUE(same_records(expected_get<ZelkCamData>(records, 1), get(image)));
  }
  // Guards the helper itself: if `widened` returned its argument unchanged, the round-trip checks
  // would no longer expect any rounding.
  EXPECT_NE(widened(0.1), 0.1);
  EXPECT_EQ(widened(0.25), 0.25);
}

TEST_P(CamTableTest, GetIgnoresTheReservedWord) {
  const std::vector<ZelkCamData> records{cam_record(1, 3)};
  Image image = update(1, records);
  // The current image has this word between the count at 0 and the descriptors at 8. In the v1.13
  // block the descriptors follow the count directly, so there the test is a plain round trip.
  if (t.count == 0) write_i32(image, 4, -1);  // the reserved word, in the current image only
  EXPECT_TRUE(same_records(expected_get<ZelkCamData>(records, 1), get(image)));
}

TEST_P(CamTableTest, SixtyFourCamsFillEveryDescriptor) {
  // One value per cam uses 64 of the 256 blocks, so the descriptor table fills up while the pool
  // still has room.
  std::vector<ZelkCamData> records;
  for (std::int32_t i = 0; i < 64; ++i) records.push_back(cam_record(i + 1, 1));
  const Image image = update(64, records);

  EXPECT_EQ(read_i32(image, t.desc(63) + cam::cam_id), 64);
  EXPECT_EQ(read_i32(image, t.desc(63) + cam::start_block), 63);
  // The descriptors end where the pool begins, so a 65th one would lie on top of block 0.
  EXPECT_EQ(t.desc(64), t.pool);
  EXPECT_TRUE(same_records(expected_get<ZelkCamData>(records, 64), get(image)));
}

TEST_P(CamTableTest, UpdateRefusesCountsItCannotStore) {
  const std::vector<ZelkCamData> records65(65, cam_record(1, 2));
  const std::vector<ZelkCamData> records5(5, cam_record(1, 2));
  // The first two counts exceed the 64 descriptors, and 65 does so with enough records supplied.
  // The other two are allowed counts with too few records: 6 with 5 given, and 1 with none.
  const std::pair<std::int32_t, const std::vector<ZelkCamData>*> cases[] = {
      {65, &records65}, {kMax, &records65}, {6, &records5}, {1, nullptr}};
  Image image = patterned_image(t.image_size);
  const Image before = image;
  for (const auto& [count, records] : cases) {
    SCOPED_TRACE(count);
    // Both branches must have the same span type. A null pointer stands for an empty span and must
    // not be dereferenced.
    const std::span<const ZelkCamData> given = records ? std::span(*records) : std::span<const ZelkCamData>{};
    EXPECT_THROW(t.run_update(image, count, given), zelk::out_of_range);
    EXPECT_TRUE(same_bytes(before, image));
  }

  // The message names the argument at fault: camCount when the count is above the limit, camData
  // when the records run short of it.
  const std::string too_many = message_of<zelk::out_of_range>([&] { t.run_update(image, 65, records65); });
  EXPECT_THAT(too_many, HasSubstr(t.update_name));
  EXPECT_THAT(too_many, HasSubstr("camCount"));
  EXPECT_THAT(too_many, HasSubstr("65"));
  EXPECT_THAT(too_many, HasSubstr("64"));
  const std::string too_few = message_of<zelk::out_of_range>([&] { t.run_update(image, 6, records5); });
  EXPECT_THAT(too_few, HasSubstr(t.update_name));
  EXPECT_THAT(too_few, HasSubstr("camData"));
}

// ---------------------------------------------------------------------------
// Get on images that break the layout. Cams 0 (10 values, block 0) and
// 1 (1030 values, blocks 1-2); each case breaks descriptor 1 or the count.

const std::vector<Corruption>& corruptions() {
  using K = Corruption::Kind;
  // Each case lists offset and value pairs to write. The flag tells whether the offsets are
  // relative to descriptor 1 (true) or to the count (false). Negative lengths expect
  // kNegativeLength, whereas a negative start block is an index and expects kOutOfRange. The
  // accepted cases mark the exact limits: 255 blocks from block 1 end at 255, and two blocks from
  // 254 do too, while two blocks from 255 would need block 256. 262145 values need 257 blocks.
  // Count64 fails on overlap, not on the count, since an empty cam still claims a block and cam 0
  // holds block 0.
  static const std::vector<Corruption> cases{
      {"CountMinusOne", {{0, -1}}, false, K::kNegativeLength},
      {"CountMin", {{0, kMin}}, false, K::kNegativeLength},
      {"Count65", {{0, 65}}, false, K::kOutOfRange},
      {"CountMax", {{0, kMax}}, false, K::kOutOfRange},
      {"Count64", {{0, 64}}, false, K::kOutOfRange},  // 62 zero descriptors, each a run at block 0
      {"PointCountMinusOne", {{cam::point_count, -1}}, true, K::kNegativeLength},
      {"PointCountMin", {{cam::point_count, kMin}}, true, K::kNegativeLength},
      {"PointCountAboveThePool", {{cam::start_block, 0}, {cam::point_count, 262145}}, true, K::kOutOfRange},
      {"PointCountMax", {{cam::start_block, 0}, {cam::point_count, kMax}}, true, K::kOutOfRange},
      {"PointCountOfThePool", {{cam::start_block, 1}, {cam::point_count, 255 * 1024}}, true, K::kAccepted},
      {"RunOfThePoolOverlapsCamZero",
       {{cam::start_block, 0}, {cam::point_count, 262144}},
       true,
       K::kOutOfRange},
      {"StartBlock256", {{cam::start_block, 256}}, true, K::kOutOfRange},
      {"StartBlockMinusOne", {{cam::start_block, -1}}, true, K::kOutOfRange},
      {"StartBlockMax", {{cam::start_block, kMax}}, true, K::kOutOfRange},
      {"RunPastThePoolEnd", {{cam::start_block, 255}}, true, K::kOutOfRange},  // 2 blocks
      {"RunEndingAtThePoolEnd", {{cam::start_block, 254}}, true, K::kAccepted},
      // Cam 0 holds block 0, cam 1 blocks 1 and 2.
      {"RunOverlapsAnEarlierCam", {{cam::start_block, 0}}, true, K::kOutOfRange},
      {"RunMovedPastAGap", {{cam::start_block, 5}}, true, K::kAccepted},
  };
  return cases;
}

TEST_P(CamTableTest, GetRefusesImagesThatBreakTheLayoutAndKeepsTheCallersSequence) {
  // 1030 values need two blocks. That second block is what makes start 255 fail, where a one-block
  // run would fit.
  const Image good = update(2, {cam_record(1, 10), cam_record(2, 1030)});
  expect_get_outcomes(good, corruptions());
}

TEST_P(CamTableTest, RefusedGetMessagesNameOperationFieldValueAndLimit) {
  Image image = update(1, {cam_record(1, 1)});
  std::vector<ZelkCamData> read;

  write_i32(image, t.count, -2);
  const std::string negative = message_of<zelk::negative_length>([&] { t.run_get(image, read); });
  EXPECT_THAT(negative, HasSubstr(t.get_name));
  EXPECT_THAT(negative, HasSubstr("cam_count"));
  EXPECT_THAT(negative, HasSubstr("-2"));

  // The count has to be valid again, or Get would stop at it and not reach the start block.
  write_i32(image, t.count, 1);
  write_i32(image, t.desc(0) + cam::start_block, 300);
  const std::string outside = message_of<zelk::out_of_range>([&] { t.run_get(image, read); });
  EXPECT_THAT(outside, HasSubstr(t.get_name));
  EXPECT_THAT(outside, HasSubstr("start_block"));
  EXPECT_THAT(outside, HasSubstr("300"));
  EXPECT_THAT(outside, HasSubstr("255"));

  // 2048 values give cam 1 blocks 1 and 2. Moving cam 0 onto block 2 makes the earlier cam the
  // misplaced one, so overlap has to be found in either direction and not just against runs that
  // come before. The whole message is compared to fix the block ranges, which include both ends.
  image = update(2, {cam_record(1, 1), cam_record(2, 2048)});
  write_i32(image, t.desc(0) + cam::start_block, 2);
  EXPECT_EQ(
      message_of<zelk::out_of_range>([&] { t.run_get(image, read); }),
      t.get_name + std::string(": the run of cam 0 (blocks 2 to 2) overlaps the run of cam 1 (blocks 1 to "
                               "2): runs of point_pool share no block"));
}

}  // namespace
