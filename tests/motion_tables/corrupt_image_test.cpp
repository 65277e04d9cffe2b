// Gets on images whose descriptors hold arbitrary words: each call either
// refuses with a zelk failure, leaving the caller's sequence as it was, or
// returns records that agree with the stored counts. The buffers are exactly
// as long as the operation requires, so a read past the table shows under
// AddressSanitizer.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "motion_tables/motion_fixtures.hpp"

namespace {

using zelk::test::Image;
using zelk::test::read_i32;
using zelk::test::write_i32;

// Words near every limit that a Get must check, and past it.
constexpr std::int32_t kEdgeWords[] = {std::numeric_limits<std::int32_t>::min(),
                                       -1025,
                                       -1,
                                       0,
                                       1,
                                       6,
                                       7,
                                       8,
                                       63,
                                       64,
                                       65,
                                       255,
                                       256,
                                       257,
                                       1023,
                                       1024,
                                       1025,
                                       1791,
                                       1792,
                                       1793,
                                       262144,
                                       262145,
                                       1835008,
                                       1835009,
                                       std::numeric_limits<std::int32_t>::max()};

// Source of the damage written into good images. A seed fixes the sequence of draws, so a failing
// round comes back on the next run of the same build.
class CorruptWords {
 public:
  explicit CorruptWords(std::uint32_t seed) : random_(seed) {}

  // One draw in four is an arbitrary 32-bit pattern; the rest come from the edge list, because
  // uniformly drawn words would seldom land within one of a limit such as 1792.
  std::int32_t word() {
    if (pick(4) == 0) {
      return static_cast<std::int32_t>(random_());
    }
    return kEdgeWords[pick(std::size(kEdgeWords))];
  }
  // Uniform index in [0, n - 1]. n must be at least 1, since n - 1 wraps round for 0.
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

 private:
  std::mt19937 random_;
};

// Compares contents record by record after the lengths agree, so `after` is not indexed past its
// end.
template <class Record>
bool unchanged(const std::vector<Record>& before, const std::vector<Record>& after) {
  if (before.size() != after.size()) return false;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (!zelk::test::same_record(before[i], after[i])) return false;
  }
  return true;
}

// Calls the Get of `t` on `image`; checks the outcome as the file comment says.
template <class Record, class CheckRecord>
void get_corrupt(const zelk::test::Table<Record>& t, const Image& image, const std::vector<Record>& sentinel,
                 CheckRecord&& check_record) {
  // The Get works on a copy, which keeps `sentinel` intact for the comparison after a refusal and
  // for later rounds.
  std::vector<Record> read = sentinel;
  try {
    // A failed ASSERT returns from this helper alone, so the caller's remaining rounds still run.
    // An exception of a type not caught below escapes and fails the test.
    ASSERT_EQ(t.run_get(image, read), 0);
  } catch (const zelk::out_of_range&) {
    EXPECT_TRUE(unchanged(sentinel, read));
    return;
  } catch (const zelk::negative_length&) {
    EXPECT_TRUE(unchanged(sentinel, read));
    return;
  }
  // The stored count is signed, so the size is widened to int64 and a negative count can match no
  // size.
  ASSERT_EQ(static_cast<std::int64_t>(read.size()), read_i32(image, t.count));
  // Record i must come from descriptor i, hence the descriptor's offset goes along with the
  // record.
  for (std::size_t i = 0; i < read.size(); ++i) check_record(read[i], t.desc(i));
}

constexpr int kRounds = 150;
// Descriptors 0 to 2 are filled and damaged. A corrupt count above 3 makes the Get go on into
// descriptors that the Update cleared.
constexpr std::size_t kRecords = 3;

TEST(CorruptImage, TrajectoryGetsRefuseOrAgreeWithTheStoredCounts) {
  for (const zelk::test::TrajTable* t : {&zelk::test::kTrajCurrent, &zelk::test::kTrajV113}) {
    SCOPED_TRACE(t->name);
    std::vector<zelk::ZelkTrajectoryData> records;
    for (std::size_t i = 0; i < kRecords; ++i) {
      // The sizes 1000, 1100 and 1200 lie on both sides of one 1024-value block: 1, 2 and 2 blocks
      // for each of three axes, 15 in all.
      records.push_back(zelk::test::trajectory(static_cast<std::int32_t>(i), {0, 3, 6}, 1000 + 100 * i));
    }
    Image valid(t->needed);
    ASSERT_EQ(t->run_update(valid, static_cast<std::int32_t>(kRecords), records), 0);
    const std::vector<zelk::ZelkTrajectoryData> sentinel = zelk::test::sentinel_trajectories();

    // Seeded anew for each table, and no draw depends on the table, so both layouts meet the same
    // damage in the same rounds.
    CorruptWords corrupt(20261222);
    for (int round = 0; round < kRounds; ++round) {
      Image image = valid;
      // Up to three fields change per round. Two writes may hit the same field, in which case the
      // later one stands.
      for (int k = 0; k < 3; ++k) {
        const std::size_t d = t->desc(corrupt.pick(kRecords));
        // Candidates are the words that act as counts or indexes. pick(7) reaches each entry of
        // the two axis arrays: the last axis_id entry is at 12 + 24 = 36, just before
        // axis_start_block at 40.
        const std::size_t fields[] = {
            t->count, d + zelk::test::traj::axis_count, d + zelk::test::traj::axis_id + 4 * corrupt.pick(7),
            d + zelk::test::traj::axis_start_block + 4 * corrupt.pick(7), d + zelk::test::traj::point_count};
        write_i32(image, fields[corrupt.pick(std::size(fields))], corrupt.word());
      }
      // The lambda's `d` is the descriptor of the record under check, not the one damaged above.
      get_corrupt(*t, image, sentinel, [&](const zelk::ZelkTrajectoryData& r, std::size_t d) {
        EXPECT_EQ(static_cast<std::int64_t>(r.trajPoints.size()),
                  read_i32(image, d + zelk::test::traj::point_count));
        // Descriptions were given 1 to 3 bytes, yet a Get returns the whole stored field of 200.
        EXPECT_EQ(r.description.size(), zelk::test::kDescriptionBytes);
      });
    }
  }
}

TEST(CorruptImage, CamGetsRefuseOrAgreeWithTheStoredCounts) {
  for (const zelk::test::CamTable* t : {&zelk::test::kCamCurrent, &zelk::test::kCamV113}) {
    SCOPED_TRACE(t->name);
    std::vector<zelk::ZelkCamData> records;
    for (std::size_t i = 0; i < kRecords; ++i) {
      // One block for 1000 values and two each for 1100 and 1200, so the good image has start
      // blocks 0, 1 and 3.
      records.push_back(zelk::test::cam_record(static_cast<std::int32_t>(i), 1000 + 100 * i));
    }
    Image valid(t->needed);
    ASSERT_EQ(t->run_update(valid, static_cast<std::int32_t>(kRecords), records), 0);
    const std::vector<zelk::ZelkCamData> sentinel = zelk::test::sentinel_cams();

    CorruptWords corrupt(20261223);
    for (int round = 0; round < kRounds; ++round) {
      Image image = valid;
      for (int k = 0; k < 3; ++k) {
        const std::size_t d = t->desc(corrupt.pick(kRecords));
        // A cam has a single start block and no axis list, which leaves three candidates; the
        // table's count is hit in about one write of three.
        const std::size_t fields[] = {t->count, d + zelk::test::cam::start_block,
                                      d + zelk::test::cam::point_count};
        write_i32(image, fields[corrupt.pick(std::size(fields))], corrupt.word());
      }
      get_corrupt(*t, image, sentinel, [&](const zelk::ZelkCamData& r, std::size_t d) {
        EXPECT_EQ(static_cast<std::int64_t>(r.camPoints.size()),
                  read_i32(image, d + zelk::test::cam::point_count));
        EXPECT_EQ(r.description.size(), zelk::test::kDescriptionBytes);
      });
    }
  }
}

}  // namespace
