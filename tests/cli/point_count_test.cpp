// Valid trajectory tables whose point counts name far more points than the
// pool stores: a trajectory with no stored axis may claim the pool's 1835008
// values, and 64 of them name 117 million points (6.6 GB as records). The
// check, the pictures and the dump work from the stored runs, so each runs
// under an address-space cap of a fraction of that, with the findings it
// gives when the counts are small.

#include <gmock/gmock.h>

#include <filesystem>
#include <string>

#include <zelk/zelk.hpp>

#include "cli/cli_fixture.hpp"
#include "support/address_cap.hpp"

namespace zelk::test {
namespace {

constexpr std::size_t kDescriptor = 8;  // traj_desc[0]
constexpr std::size_t kDescriptorSize = 280;
constexpr std::size_t kPool = 17928;  // point_pool[0][0]
constexpr std::int32_t kPoolValues = 1792 * 1024;

// `count` trajectories of `points` points and no stored axis, 0.01 s apart,
// ids 0, 1, 2, ... but for two that share id 5 and one whose interval is 0;
// the last stores axis X over 1024 points (block 0), a NaN at point 5.
Image many_points(std::int32_t count, std::int32_t points) {
  Image image(kTrajImageSize, 0);
  write_i32(image, 0, count);  // traj_count
  for (std::int32_t i = 0; i < count; ++i) {
    const std::size_t d = kDescriptor + kDescriptorSize * static_cast<std::size_t>(i);
    write_f32(image, d + 68, i == 3 ? 0.0F : 0.01F);  // time_interval
    write_i32(image, d + 72, points);                 // point_count
    write_i32(image, d + 76, i == 6 ? 5 : i);         // traj_id
  }
  const std::size_t last = kDescriptor + kDescriptorSize * static_cast<std::size_t>(count - 1);
  write_i32(image, last + 0, 1);      // axis_count
  write_i32(image, last + 12, 0);     // axis_id[0]: X
  write_i32(image, last + 40, 0);     // axis_start_block[0]
  write_i32(image, last + 72, 1024);  // point_count
  for (std::size_t p = 0; p < 1024; ++p) write_f32(image, kPool + 4 * p, 0.001F * static_cast<float>(p));
  write_u32(image, kPool + std::size_t{4} * 5, 0x7FC00000U);  // NaN
  return image;
}

class PointCounts : public Cli {
 protected:
  void SetUp() override {
    Cli::SetUp();
    save("bomb.bin", many_points(64, kPoolValues));
    save("small.bin", many_points(64, 10));
  }
};

TEST_F(PointCounts, TheCheckGivesTheFindingsOfSmallCountsUnderACap) {
  const Outcome small = bash("$ZELK check --json small.bin");
  EXPECT_NE(small.out.find("trajectory-id-duplicate"), std::string::npos) << small.out;
  EXPECT_NE(small.out.find("interval-not-positive"), std::string::npos) << small.out;
  EXPECT_NE(small.out.find("non-finite"), std::string::npos) << small.out;
  const Outcome bomb = bash(address_cap("1000000") + "$ZELK check --json bomb.bin");
  EXPECT_EQ(bomb.err, "");
  EXPECT_EQ(bomb.status, small.status);
  std::string expected = small.out;
  for (std::size_t at = 0; (at = expected.find("small.bin", at)) != std::string::npos;)
    expected.replace(at, 9, "bomb.bin");
  EXPECT_EQ(bomb.out, expected);
}

TEST_F(PointCounts, ThePicturesAreDrawnUnderACap) {
  // The entry with a stored axis is drawn as it is beside small counts.
  const Outcome small = zelk({"plot", path("small.bin"), "--entry", "63", "-o", "-"});
  ASSERT_EQ(small.status, 0) << small.err;
  const Outcome stored = bash(address_cap("1000000") + "$ZELK plot bomb.bin --entry 63 -o -");
  EXPECT_EQ(stored.status, 0) << stored.err;
  EXPECT_EQ(stored.out, small.out);
  // An entry of no stored axis has no series, whatever its count.
  const Outcome none = bash(address_cap("1000000") + "$ZELK plot bomb.bin --entry 0 -o -");
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(none.out.find("class=\"series\""), std::string::npos);

  const Outcome report = bash(address_cap("1000000") + "$ZELK report bomb.bin -o report.html");
  EXPECT_EQ(report.status, 0) << report.err;
  const std::string page = read_text(path("report.html"));
  EXPECT_NE(page.find("trajectory 0 (id 0) &quot;&quot;: 1835008 points every 0.01 s"), std::string::npos);
  EXPECT_NE(page.find("id=\"image-1-trajectory-63-X\""), std::string::npos);
  EXPECT_NE(page.find("Trajectory 5 (traj_desc[6]) carries trajID 5, as traj_desc[5] does."),
            std::string::npos);
}

// The dump writes every point, each from what is stored, as it goes: four
// such trajectories would take 400 MB as records and 230 MB as text.
TEST_F(PointCounts, TheDumpStreamsEveryPointUnderACap) {
  save("four.bin", many_points(4, kPoolValues));
  const Outcome dump =
      bash(address_cap("200000") +
           "$ZELK dump four.bin | awk '/^        \\[0, 0, 0, 0, 0, 0, 0\\],?$/ {n++} END {print "
           "n}'");
  EXPECT_EQ(dump.err, "");
  EXPECT_EQ(dump.out, std::to_string(3 * kPoolValues + 1) + "\n");
  const Outcome to_file =
      bash(address_cap("200000") + "$ZELK dump four.bin -o four.json && wc -c < four.json");
  EXPECT_EQ(to_file.status, 0) << to_file.err;
  EXPECT_GT(std::stoull(to_file.out), std::uint64_t{3} * static_cast<std::uint64_t>(kPoolValues) * 30);
  // A write that fails ends the dump there, with the write's error.
  make_node("full", S_IFCHR, 1, 7);
  const Outcome full = bash(address_cap("200000") + "$ZELK dump four.bin -o full");
  EXPECT_EQ(full.status, 2);
  EXPECT_EQ(full.err, "zelk dump: 'full': cannot write: No space left on device\n");
}

// migrate copies the tables through the rows Update, each point from the
// runs: the bomb goes there and back under a cap, and a table that no Update
// wrote (axes stored out of order or twice, runs apart) comes out as the Get
// and Update of records make it.
TEST_F(PointCounts, MigrateCopiesTheTablesAsTheirGetAndUpdateDo) {
  save("cam.bin", Image(kCamImageSize, 0));
  const Outcome there = bash(address_cap("1000000") +
                             "$ZELK migrate --to-v113 --traj bomb.bin --cam cam.bin -o v.bin && "
                             "$ZELK migrate v.bin --traj back.bin --cam cam2.bin");
  ASSERT_EQ(there.status, 0) << there.err;
  EXPECT_TRUE(load("back.bin") == load("bomb.bin"));

  Image odd(kTrajImageSize, 0);
  write_i32(odd, 0, 2);
  const std::size_t d0 = kDescriptor;
  const std::size_t d1 = kDescriptor + kDescriptorSize;
  write_i32(odd, d0 + 0, 2);   // axis_count
  write_i32(odd, d0 + 12, 3);  // axis_id: RX, then Y
  write_i32(odd, d0 + 16, 1);
  write_i32(odd, d0 + 40, 5);  // axis_start_block
  write_i32(odd, d0 + 44, 2);
  write_i32(odd, d0 + 72, 100);  // point_count
  write_i32(odd, d1 + 0, 2);     // Z twice: the later slot's values
  write_i32(odd, d1 + 12, 2);
  write_i32(odd, d1 + 16, 2);
  write_i32(odd, d1 + 40, 8);
  write_i32(odd, d1 + 44, 10);
  write_i32(odd, d1 + 72, 1024);
  write_i32(odd, d1 + 4, -7);  // motion_axis_mode
  write_i32(odd, d1 + 8, 99);  // desc_reserved, which no Get reads
  for (std::size_t b = 0; b < 12; ++b) {
    for (std::size_t p = 0; p < 1024; ++p)
      write_f32(odd, kPool + 4096 * b + 4 * p, static_cast<float>(b) + 0.5F * static_cast<float>(p));
  }
  save("odd.bin", odd);
  const Logic logic;
  std::vector<ZelkTrajectoryData> records;
  logic.GetTrajectorySettings(odd, records);
  Image expected = patterned(kV113ImageSize);
  save("base.bin", expected);
  logic.UpdateTrajectorySettingsV113(expected, static_cast<std::int32_t>(records.size()), records);
  logic.UpdateCamSettingsV113(expected, 0, std::vector<ZelkCamData>{});
  const Outcome odd_there = zelk({"migrate", "--to-v113", "--traj", path("odd.bin"), "--cam", path("cam.bin"),
                                  "-o", path("v2.bin"), "--base", path("base.bin")});
  ASSERT_EQ(odd_there.status, 0) << odd_there.err;
  EXPECT_TRUE(load("v2.bin") == expected);
}

// build over a base whose counts name millions of points compares without
// the base's Get, and rewrites the table.
TEST_F(PointCounts, BuildOverSuchABaseRunsUnderACap) {
  write_text("t.json",
             R"({"kind": "trajectory", "version": 1, "trajectories": [{"trajID": 1, "timeIntervalSecs": 0.5,)"
             R"( "motionAxisMode": 0, "activeAxis": [true, false, false, false, false, false, false],)"
             R"( "description": "", "trajPoints": [[1, 0, 0, 0, 0, 0, 0]]}]})");
  const Outcome built = bash(address_cap("1000000") + "$ZELK build t.json --base bomb.bin -o built.bin");
  ASSERT_EQ(built.status, 0) << built.err;
  const Image image = load("built.bin");
  EXPECT_EQ(read_i32(image, 0), 1);
  EXPECT_EQ(read_i32(image, kDescriptor + 72), 1);
  EXPECT_EQ(read_f32(image, kPool), 1.0F);
}

// A table whose Get refuses it (a count beyond the pool's values) is compared
// field by field with one that names the pool's values.
TEST_F(PointCounts, DiffComparesATableItsGetRefusesByItsFields) {
  Image refused = many_points(64, kPoolValues);
  write_i32(refused, kDescriptor + 72, 2147483647);  // traj_desc[0].point_count
  save("refused.bin", refused);
  const Outcome diff = bash(address_cap("1000000") + "$ZELK diff refused.bin bomb.bin");
  EXPECT_EQ(diff.status, 1) << diff.err;
  EXPECT_EQ(diff.out, "traj_desc[0].point_count: 2147483647 -> 1835008\n");
}

// The other commands read descriptors or runs, never every point.
TEST_F(PointCounts, OtherCommandsRunUnderACap) {
  for (const char* command :
       {"$ZELK info bomb.bin", "$ZELK info --json bomb.bin", "$ZELK diff bomb.bin small.bin",
        "$ZELK get bomb.bin point_pool[0][5] traj_desc[0].point_count"}) {
    const Outcome run = bash(address_cap("1000000") + command + " >/dev/null");
    EXPECT_TRUE(run.status == 0 || run.status == 1) << command << ": " << run.err;
    EXPECT_EQ(run.err, "") << command;
  }
}

// A place by document name goes through the table's Get: where the counts
// name more points than the pool holds, it is refused in bounded memory and
// the layout names, which reach every stored byte, still work. Where they
// do not (the small table), the document name reads and writes as ever.
TEST_F(PointCounts, DocumentNamesRefuseCountsPastThePoolUnderACap) {
  for (const char* command : {"$ZELK get bomb.bin 'trajectories[id=7].trajID'",
                              "$ZELK set bomb.bin 'trajectories[0].timeIntervalSecs=0.02' -o out.bin"}) {
    const Outcome run = bash(address_cap("1000000") + command);
    EXPECT_EQ(run.status, 2) << command << ": " << run.err;
    EXPECT_THAT(run.err, ::testing::HasSubstr(
                             "point counts name " + std::to_string(63LL * kPoolValues + 1024) +
                             " points, more than the " + std::to_string(kPoolValues) + " values of the pool"))
        << command;
  }
  EXPECT_FALSE(std::filesystem::exists(path("out.bin")));
  const Outcome layout = bash(address_cap("1000000") + "$ZELK get bomb.bin 'traj_desc[7].traj_id'");
  EXPECT_EQ(layout.status, 0) << layout.err;
  EXPECT_EQ(layout.out, "7\n");
  const Outcome small = bash(address_cap("1000000") + "$ZELK get small.bin 'trajectories[id=7].trajID'");
  EXPECT_EQ(small.status, 0) << small.err;
  EXPECT_EQ(small.out, "7\n");
}

}  // namespace
}  // namespace zelk::test
