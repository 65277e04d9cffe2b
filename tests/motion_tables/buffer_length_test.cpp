// Each motion-table operation needs the whole of its table in the buffer: one
// byte short, or empty, is refused before anything is read or written; the
// exact length works up to its last four bytes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>
#include <zelk/zelk.hpp>

#include "motion_tables/motion_fixtures.hpp"
#include "support/image_bytes.hpp"

namespace {

using ::testing::HasSubstr;
using zelk::ZelkCamData;
using zelk::ZelkTrajectoryData;
using zelk::test::Image;
using zelk::test::message_of;
using zelk::test::patterned_image;
using zelk::test::point_value;
using zelk::test::read_f32;
using zelk::test::read_i32;
using zelk::test::same_bytes;
using zelk::test::same_records;
using zelk::test::Table;

// `full` fills its pool, so that the table's last value is `last`.
template <class Record>
void check_lengths(const Table<Record>& t, const std::vector<Record>& full,
                   const std::vector<Record>& sentinel, float last) {
  // `count` is the true number of records, so in the short-buffer cases the buffer length is the
  // only thing that can be refused.
  const std::int32_t count = static_cast<std::int32_t>(full.size());
  {
    SCOPED_TRACE("one byte short");
    Image image = patterned_image(t.needed - 1);
    const Image before = image;
    EXPECT_THROW(t.run_update(image, count, full), zelk::out_of_range);
    EXPECT_TRUE(same_bytes(before, image));
    // The caller's vector starts with recognisable records. A Get that cleared or resized it
    // before checking the length would be caught by the comparison below.
    std::vector<Record> read = sentinel;
    EXPECT_THROW(t.run_get(image, read), zelk::out_of_range);
    EXPECT_TRUE(same_records(sentinel, read));
    EXPECT_TRUE(same_bytes(before, image));
  }
  {
    SCOPED_TRACE("empty");
    // The member pointers are called directly here, on a span with no storage behind it. The
    // parentheses around the `.*` expression are required, because a call binds more tightly than
    // `.*`.
    EXPECT_THROW((zelk::Logic{}.*t.update)(std::span<std::uint8_t>{}, count, full), zelk::out_of_range);
    // Count 0 with no records still needs the whole table, since an update clears every descriptor
    // and the pool whatever the count.
    EXPECT_THROW((zelk::Logic{}.*t.update)(std::span<std::uint8_t>{}, 0, {}), zelk::out_of_range);
    std::vector<Record> read = sentinel;
    EXPECT_THROW((zelk::Logic{}.*t.get)(std::span<const std::uint8_t>{}, read), zelk::out_of_range);
    EXPECT_TRUE(same_records(sentinel, read));
  }
  {
    SCOPED_TRACE("exact length");
    Image image = patterned_image(t.needed);
    EXPECT_EQ(t.run_update(image, count, full), 0);
    EXPECT_EQ(read_i32(image, t.count), count);
    // Because `full` fills the pool, the last four bytes hold a real value, not a cleared zero.
    // This proves that the writes reach the very end of the buffer.
    EXPECT_EQ(read_f32(image, t.needed - 4), last);
    std::vector<Record> read;
    EXPECT_EQ(t.run_get(image, read), 0);
    EXPECT_TRUE(same_records(zelk::test::expected_get<Record>(full, count), read));
  }
}

TEST(BufferLength, TrajectoryTables) {
  // 262144 points are 256 blocks of 1024. Seven runs of that length take 7 * 256 = 1792 blocks,
  // the whole trajectory pool, so the last value stored is that of point 262143 at index 6.
  const std::vector<ZelkTrajectoryData> full{zelk::test::trajectory(1, {0, 1, 2, 3, 4, 5, 6}, 262144)};
  const float last = static_cast<float>(point_value(262143, 6));
  for (const zelk::test::TrajTable* t : {&zelk::test::kTrajCurrent, &zelk::test::kTrajV113}) {
    SCOPED_TRACE(t->name);
    check_lengths(*t, full, zelk::test::sentinel_trajectories(), last);
  }
  EXPECT_EQ(zelk::test::kTrajV113.needed, 7478768U);  // through the trajectory block, not the cam block
}

TEST(BufferLength, CamTables) {
  // A cam has one run, so the same 262144 values fill its smaller pool of 256 blocks.
  const std::vector<ZelkCamData> full{zelk::test::cam_record(1, 262144)};
  const float last = static_cast<float>(point_value(262143, 0));
  for (const zelk::test::CamTable* t : {&zelk::test::kCamCurrent, &zelk::test::kCamV113}) {
    SCOPED_TRACE(t->name);
    check_lengths(*t, full, zelk::test::sentinel_cams(), last);
  }
}

TEST(BufferLength, MessageNamesOperationParameterLengthAndNeed) {
  // One byte less than the v1.13 trajectory table needs, yet longer than a whole current
  // trajectory image of 7357960 bytes. The length must therefore be judged by the v1.13 layout,
  // and the message has to give both the actual and the required number.
  Image image(7478767);
  std::vector<ZelkTrajectoryData> read;
  const std::string message =
      message_of<zelk::out_of_range>([&] { zelk::Logic{}.GetTrajectorySettingsV113(image, read); });
  EXPECT_THAT(message, HasSubstr("GetTrajectorySettingsV113"));
  EXPECT_THAT(message, HasSubstr("VornUserConfig"));
  EXPECT_THAT(message, HasSubstr("7478767"));
  EXPECT_THAT(message, HasSubstr("7478768"));
}

}  // namespace
