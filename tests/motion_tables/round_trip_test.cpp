// Seeded random record sets, Update then Get, on all four tables: every byte
// of the image against the test's own model of the layout, and every record
// that comes back against the given one reduced to float32 precision.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>
#include <zelk/zelk.hpp>

#include "motion_tables/motion_fixtures.hpp"
#include "support/image_bytes.hpp"

namespace {

using zelk::ZelkCamData;
using zelk::ZelkTrajectoryData;
using zelk::test::Image;
using zelk::test::read_i32;
using zelk::test::same_bytes;
using zelk::test::same_records;
using zelk::test::Table;

class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}

  std::int64_t between(std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(engine_);
  }
  bool chance(int percent) { return between(1, 100) <= percent; }
  std::int32_t any_i32() {
    return static_cast<std::int32_t>(
        between(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  }

  // Mostly values float32 cannot hold, over a wide range of magnitudes; now
  // and then an exact float32 value, a zero of either sign or a subnormal.
  double value() {
    switch (between(0, 9)) {
      case 0:
        return static_cast<double>(static_cast<float>(between(-1000000, 1000000)) / 64.0F);
      case 1:
        return chance(50) ? 0.0 : -0.0;
      case 2:
        return std::ldexp(static_cast<double>(between(1, 1000)), -140);  // float32 subnormals
      default: {
        const double mantissa = std::uniform_real_distribution<double>(-1.0, 1.0)(engine_);
        return std::ldexp(mantissa, static_cast<int>(between(-40, 40)));
      }
    }
  }

  // Around the block edges, or anywhere up to `most`; or, for large records,
  // between most / 2 and most.
  std::size_t points(std::size_t most, bool large) {
    if (large)
      return static_cast<std::size_t>(
          between(static_cast<std::int64_t>(most / 2), static_cast<std::int64_t>(most)));
    static constexpr std::array<std::size_t, 9> kEdges{0, 1, 1023, 1024, 1025, 2047, 2048, 2049, 3072};
    if (chance(50)) return kEdges[static_cast<std::size_t>(between(0, kEdges.size() - 1))];
    return static_cast<std::size_t>(between(0, static_cast<std::int64_t>(most)));
  }

  std::vector<std::uint8_t> description() {
    std::vector<std::uint8_t> d(static_cast<std::size_t>(between(0, 250)));
    for (std::uint8_t& b : d) b = static_cast<std::uint8_t>(between(0, 255));
    return d;
  }

  ZelkTrajectoryData record(ZelkTrajectoryData*, std::size_t most_points, bool large) {
    ZelkTrajectoryData t;
    t.trajID = any_i32();
    t.timeIntervalSecs = value();
    t.motionAxisMode = any_i32();
    for (bool& active : t.activeAxis) active = chance(40);
    t.description = description();
    t.trajPoints.resize(points(most_points, large));
    for (zelk::Zelk7DofData& p : t.trajPoints) {
      for (double& v : p.posData) v = value();
    }
    return t;
  }

  ZelkCamData record(ZelkCamData*, std::size_t most_points, bool large) {
    ZelkCamData c;
    c.camID = any_i32();
    c.posIntervalm = value();
    c.accelFactor = value();
    c.velFactor = value();
    c.description = description();
    c.camPoints.resize(points(most_points, large));
    for (double& v : c.camPoints) v = value();
    return c;
  }

 private:
  std::mt19937 engine_;
};

// Up to 64 records, and sometimes more than the count. Large records: 64 of
// them, too many for the pool, so that the pool-full stop cuts the count.
template <class Record>
void round_trip(const Table<Record>& t, Random& random, std::size_t most_points, bool large) {
  const auto count = large ? 64 : static_cast<std::int32_t>(random.between(0, 64));
  std::vector<Record> records(static_cast<std::size_t>(count + random.between(0, 2)));
  for (Record& r : records) r = random.record(static_cast<Record*>(nullptr), most_points, large);

  Image image = zelk::test::patterned_image(t.image_size);
  const Image expected = zelk::test::expected_update(image, t, count, records);
  ASSERT_EQ(t.run_update(image, count, records), 0);
  ASSERT_TRUE(same_bytes(expected, image));

  const std::int32_t stored = read_i32(expected, t.count);
  if (large) {
    EXPECT_LT(stored, count);
  } else {
    EXPECT_LE(stored, count);
  }
  records.resize(static_cast<std::size_t>(std::max(stored, 0)));
  std::vector<Record> read;
  ASSERT_EQ(t.run_get(image, read), 0);
  EXPECT_TRUE(same_records(zelk::test::expected_get<Record>(records, stored), read));
}

template <class Record>
void run_rounds(const Table<Record>& t, std::uint32_t seed, std::size_t large_points) {
  Random random(seed);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    round_trip(t, random, 3000, false);
  }
  SCOPED_TRACE("large records");
  round_trip(t, random, large_points, true);
}

TEST(RoundTrip, TrajectoryTable) { run_rounds(zelk::test::kTrajCurrent, 20261222U, 20000); }
TEST(RoundTrip, TrajectoryTableV113) { run_rounds(zelk::test::kTrajV113, 11300U, 20000); }
TEST(RoundTrip, CamTable) { run_rounds(zelk::test::kCamCurrent, 7U, 8000); }
TEST(RoundTrip, CamTableV113) { run_rounds(zelk::test::kCamV113, 113U, 8000); }

}  // namespace
