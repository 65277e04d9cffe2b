// `zelk diff` of whole tables: --stat, --quiet, --json with numbers as
// numbers and places as paths (read back with jq), in bounded memory.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/cli_fixture.hpp"
#include "cli/cli_images.hpp"
#include "support/address_cap.hpp"

namespace {

using testing::HasSubstr;
using zelk::test::Image;
using zelk::test::Outcome;

// 64 trajectories on all 7 axes of 4096 points: the whole pool; `shift`
// changes every value.
Image full_table(double shift) {
  // Both tables of the tests come from here. They agree in ids, axes and point counts, so two
  // tables with different shifts differ only in point values, and the expected counts follow from
  // the sizes alone.
  std::vector<zelk::ZelkTrajectoryData> records(64);
  for (std::size_t i = 0; i < records.size(); ++i) {
    // The ids run from 100 to 163, the first and last entries that the --stat test looks for.
    records[i] = zelk::test::trajectory(static_cast<std::int32_t>(100 + i), 4096,
                                        {true, true, true, true, true, true, true});
    for (zelk::Zelk7DofData& p : records[i].trajPoints) {
      for (double& v : p.posData) v += shift;
    }
  }
  return zelk::test::trajectory_image(records);
}

// Counts newline characters, so a last line without its newline is not counted.
std::size_t lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class ZelkDiff : public zelk::test::Cli {
 protected:
  void SetUp() override {
    Cli::SetUp();
    save("a.bin", full_table(0.0));
    save("b.bin", full_table(0.5));
  }
};

TEST_F(ZelkDiff, StatCountsPerEntryAndQuietPrintsNothing) {
  const Outcome stat = zelk({"diff", "--stat", path("a.bin"), path("b.bin")});
  EXPECT_EQ(stat.status, 1);
  // One line for each of the 64 trajectories and one for the total.
  EXPECT_EQ(lines(stat.out), 65U);
  // 4096 points times 7 axes make 28672 values, and the shift of 0.5 changes each of them.
  EXPECT_THAT(stat.out, HasSubstr("trajectories[id=100]: 28672 differences\n"));
  EXPECT_THAT(stat.out, HasSubstr("trajectories[id=163]: 28672 differences\n"));
  // 64 entries of 28672 differences are 1835008 in all.
  EXPECT_THAT(stat.out, HasSubstr("64 blocks or entries differ: 1835008 differences\n"));

  // With --quiet the status alone carries the answer: 1 for tables that differ, 0 for a table
  // against itself.
  const Outcome quiet = zelk({"diff", "--quiet", path("a.bin"), path("b.bin")});
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(zelk({"diff", "-q", path("a.bin"), path("a.bin")}).status, 0);

  // jq -c prints its result on one line, which lets the whole output be compared as one string.
  const Outcome json = bash("$ZELK diff --stat --json a.bin b.bin | jq -c '[.differences, .stat[0]]'");
  EXPECT_EQ(json.out, "[1835008,{\"name\":\"trajectories[id=100]\",\"differences\":28672}]\n") << json.err;
}

TEST_F(ZelkDiff, JsonGivesNumbersAsNumbersAndPlacesAsPaths) {
  // One point fewer than the other table's three, and a NaN in point 1: the two differences
  // expected below.
  zelk::ZelkTrajectoryData shorter = zelk::test::trajectory(7, 2, {true});
  shorter.trajPoints[1].posData[0] = std::numeric_limits<double>::quiet_NaN();
  save("s.bin", zelk::test::trajectory_image({zelk::test::trajectory(7, 3, {true})}));
  save("t.bin", zelk::test::trajectory_image({shorter}));
  const Outcome run = bash("$ZELK diff --json s.bin t.bin | jq -c '.equal, .differences[]'");
  EXPECT_EQ(run.status, 0) << run.err;  // jq's
  // NaN is no JSON number, so it comes as the string "NaN"; null marks point 2, which only the
  // first table has.
  EXPECT_EQ(run.out,
            "false\n"
            "{\"name\":\"trajectories[id=7].trajPoints[1][0]\",\"path\":[\"trajectories\",{\"id\":7},"
            "\"trajPoints\",1,0],"
            "\"a\":0.1,\"b\":\"NaN\"}\n"
            "{\"name\":\"trajectories[id=7].trajPoints[2][0]\",\"path\":[\"trajectories\",{\"id\":7},"
            "\"trajPoints\",2,0],"
            "\"a\":0.2,\"b\":null}\n");
  // Each place's name is one that get takes, and gives the value "b" holds.
  EXPECT_EQ(zelk({"get", path("t.bin"), "trajectories[id=7].trajPoints[1][0]", "point_pool[0][2]"}).out,
            "NaN\n0\n");
  // Equal tables give no "differences" key at all. There is no jq here, so the tool's own layout
  // is compared.
  EXPECT_EQ(bash("$ZELK diff --json a.bin a.bin").out, "{\n  \"equal\": true\n}\n");
}

// Two full tables differ in every value: 1.8 million lines stream out in
// far less memory than the tables' records would take.
TEST_F(ZelkDiff, TwoFullTablesStreamInBoundedMemory) {
  if (zelk::test::kUnderAddressSanitizer)
    GTEST_SKIP() << "the sanitizer reserves more address space than any cap allows";
  const Outcome run =
      bash("ulimit -v 120000; $ZELK diff a.bin b.bin | wc -l; $ZELK diff --json a.bin b.bin | wc -c");
  EXPECT_EQ(run.err, "");
  const std::size_t newline = run.out.find('\n');
  ASSERT_NE(newline, std::string::npos);
  EXPECT_EQ(run.out.substr(0, newline), "1835008");
  EXPECT_GT(std::stoull(run.out.substr(newline + 1)), 200'000'000U);
}

}  // namespace
