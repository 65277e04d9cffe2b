// The configuration check on motion tables: each case breaks the machine's
// small tables (three trajectories on X, Y, Z and RZ, two cams; none breaks
// a rule) through the Updates, or through the field catalogue where no
// Update writes, and gets exactly its findings.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "check/check_fixtures.hpp"

namespace {

using testing::ElementsAre;
using zelk::ImageKind;
using zelk::test::check::lines;
using zelk::test::check::Machine;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

using Case = zelk::test::check::RuleCase;

class TableRule : public testing::TestWithParam<Case> {};

TEST_P(TableRule, GivesExactlyItsFindings) { zelk::test::check::expect_exactly_its_findings(GetParam()); }

// An edit of the records, stored again in every table image.
std::function<void(Machine&)> records(const std::function<void(Machine&)>& edit) {
  return [edit](Machine& m) {
    edit(m);
    m.store_tables();
  };
}

// The tables of a v1.13 image only.
std::function<void(Machine&)> in_v113(const std::function<void(Machine&)>& edit) {
  return [edit](Machine& m) {
    m.with_trajectory = false;
    m.with_cam = false;
    m.with_v113 = true;
    edit(m);
  };
}

double& value(Machine& m, std::size_t trajectory, std::size_t point, std::size_t axis) {
  return m.trajectories[trajectory].trajPoints[point].posData[axis];
}

// Trajectory i holds its X, Y, Z and RZ runs in blocks 4i to 4i + 3; cam i in block i.
const Case kCases[] = {
    {"DuplicateTrajectoryId",
     records([](Machine& m) { m.trajectories[2].trajID = 1; }),
     {"trajectory-id-duplicate trajectory traj_desc[2].traj_id #2 id 1"},
     "trajectory 1 (traj_desc[2]) carries trajID 1, as traj_desc[0] does"},
    {"DuplicateCamId",
     records([](Machine& m) { m.cams[1].camID = 1; }),
     {"cam-id-duplicate cam cam_desc[1].cam_id #1 id 1"},
     "cam 1 (cam_desc[1]) carries camID 1, as cam_desc[0] does"},

    {"NaNValue",
     records([](Machine& m) { value(m, 0, 3, 0) = kNaN; }),
     {"non-finite trajectory point_pool[0][3] #0 id 1"},
     "trajectory 1 (traj_desc[0]): 1 value on axis X not finite, the first NaN at point 3"},
    {"InfiniteRotation",
     records([](Machine& m) { value(m, 1, 2, 5) = kInfinity; }),
     {"non-finite trajectory point_pool[7][2] #1 id 2"},
     "on axis RZ not finite, the first Infinity at point 2"},
    {"TimeIntervalNaN",
     [](Machine& m) {
       m.set(ImageKind::trajectory, "traj_desc[0].time_interval", std::numeric_limits<float>::quiet_NaN());
     },
     {"non-finite trajectory traj_desc[0].time_interval #0 id 1"},
     "time_interval is NaN s"},
    {"CamFactorInfinite",
     records([](Machine& m) { m.cams[0].velFactor = -kInfinity; }),
     {"non-finite cam cam_desc[0].vel_factor #0 id 1"},
     "cam 1 (cam_desc[0]): velFactor is -Infinity"},
    {"CamFactorNaN",
     records([](Machine& m) { m.cams[1].accelFactor = kNaN; }),
     {"non-finite cam cam_desc[1].accel_factor #1 id 2"}},
    {"CamValueNaN",
     records([](Machine& m) { m.cams[1].camPoints[2] = kNaN; }),
     {"non-finite cam point_pool[1][2] #1 id 2"},
     "cam 2 (cam_desc[1]): 1 value not finite, the first NaN at point 2"},

    {"ZeroTimeInterval",
     records([](Machine& m) { m.trajectories[1].timeIntervalSecs = 0.0; }),
     {"interval-not-positive trajectory traj_desc[1].time_interval #1 id 2"},
     "trajectory 2 (traj_desc[1]): time_interval is 0 s"},
    {"NegativeTimeInterval",
     records([](Machine& m) { m.trajectories[1].timeIntervalSecs = -0.01; }),
     {"interval-not-positive trajectory traj_desc[1].time_interval #1 id 2"},
     "time_interval is -0.01 s"},
    {"NegativeCamInterval",
     records([](Machine& m) { m.cams[0].posIntervalm = -0.001; }),
     {"interval-not-positive cam cam_desc[0].pos_interval #0 id 1"},
     "pos_interval is -0.001 m"},

    // The samples' limits: MaxXYSpeedRO 2.5 m/s, MaxZSpeed 0.5 m/s,
    // MaxRxySpeed 0.75 rad/s, MaxRzSpeed 1.5 rad/s; the points are 0.01 s apart.
    {"StepTooFastInX",
     records([](Machine& m) { value(m, 0, 4, 0) += 0.03; }),
     {"step-too-fast trajectory point_pool[0][4] #0 id 1"},
     "trajectory 1 (traj_desc[0]): 1 step moves in X-Y faster than MaxXYSpeedRO 2.5 m/s; the fastest, from "
     "point 3 to 4, at "},
    {"StepTooFastInXAndYTogether",  // 2 m/s in each, 2.83 m/s across
     records([](Machine& m) {
       for (std::size_t p = 4; p < 6; ++p) {
         value(m, 0, p, 0) += 0.01;
         value(m, 0, p, 1) += 0.02;
       }
     }),
     {"step-too-fast trajectory point_pool[0][4] #0 id 1"},
     "from point 3 to 4, at 2.8"},
    {"StepTooFastAlongZ",
     records([](Machine& m) { value(m, 2, 5, 2) += 0.01; }),
     {"step-too-fast trajectory point_pool[10][5] #2 id 3"},
     "moves along Z faster than MaxZSpeed 0.5 m/s"},
    {"StepTooFastAboutZ",
     records([](Machine& m) { value(m, 0, 1, 5) += 0.02; }),
     {"step-too-fast trajectory point_pool[3][1] #0 id 1"},
     "moves about Z faster than MaxRzSpeed 1.5 rad/s; the fastest, from point 0 to 1, at "},
    {"StepTooFastAboutX",  // RX joins trajectory 1 in block 3, RZ moves to block 4
     records([](Machine& m) {
       m.trajectories[0].activeAxis[3] = true;
       for (std::size_t p = 0; p < 6; ++p) value(m, 0, p, 3) = 0.005 * static_cast<double>(p);
       value(m, 0, 2, 3) = 0.02;
     }),
     {"step-too-fast trajectory point_pool[3][2] #0 id 1"},
     "1 step moves about X faster than MaxRxySpeed 0.75 rad/s; the fastest, from point 1 to 2, at "},

    // Counts the Gets refuse, read raw.
    {"TrajectoryCountOverLimit",
     [](Machine& m) { m.set(ImageKind::trajectory, "traj_count", 65); },
     {"count-over-limit trajectory traj_count"},
     "traj_count 65 exceeds the 64 trajectory descriptors (MAXTRAJNUM)"},
    {"TrajectoryCountNegative",
     [](Machine& m) { m.set(ImageKind::trajectory, "traj_count", -1); },
     {"count-negative trajectory traj_count"}},
    {"AxisCountOverLimit",
     [](Machine& m) { m.set(ImageKind::trajectory, "traj_desc[1].axis_count", 8); },
     {"count-over-limit trajectory traj_desc[1].axis_count #1 id 2"},
     "traj_desc[1].axis_count 8 exceeds the 7 axes (MAXDOF)"},
    {"PointCountNegative",
     [](Machine& m) { m.set(ImageKind::trajectory, "traj_desc[0].point_count", -3); },
     {"count-negative trajectory traj_desc[0].point_count #0 id 1"}},
    {"CamCountOverLimit",
     [](Machine& m) { m.set(ImageKind::cam, "cam_count", 65); },
     {"count-over-limit cam cam_count"},
     "cam_count 65 exceeds the 64 cam descriptors (MAXTRAJNUM)"},
    {"CamPointCountNegative",
     [](Machine& m) { m.set(ImageKind::cam, "cam_desc[1].point_count", -1); },
     {"count-negative cam cam_desc[1].point_count #1 id 2"}},

    // What else the Gets refuse, with their messages.
    {"AxisIdOutsideTheAxes",
     [](Machine& m) { m.set(ImageKind::trajectory, "traj_desc[0].axis_id[1]", 9); },
     {"table-unreadable trajectory"},
     "GetTrajectorySettings: "},
    {"CamRunPastThePool",  // 293 blocks from block 1 of 256
     [](Machine& m) { m.set(ImageKind::cam, "cam_desc[1].point_count", 300000); },
     {"run-outside-pool cam cam_desc[1].start_block #1 id 2"},
     "cam 2 (cam_desc[1]): its run of 300000 points, blocks 1 to 293, reaches outside blocks 0 to 255 of "
     "point_pool"},
    {"PointCountPastThePoolWithoutARun",  // a trajectory that stores no axis has no run to judge
     [](Machine& m) {
       m.set(ImageKind::trajectory, "traj_desc[0].axis_count", 0);
       m.set(ImageKind::trajectory, "traj_desc[0].point_count", 2000000);
     },
     {"table-unreadable trajectory"},
     "GetTrajectorySettings: stored point_count 2000000 exceeds"},
    {"V113RunsShareABlock",
     in_v113([](Machine& m) { m.set(ImageKind::v113, "cam_block.cam_desc[0].start_block", 1); }),
     {"run-overlap v113 cam_block.cam_desc[1].start_block #1 id 2"},
     "cam 2 (cam_block.cam_desc[1]): its run, blocks 1 to 1, shares blocks with the run of cam 1 "
     "(cam_block.cam_desc[0]) (blocks 1 to 1)"},

    // The blocks of a v1.13 image, by the catalogue's names of them.
    {"V113DuplicateTrajectoryId",
     in_v113(records([](Machine& m) { m.trajectories[2].trajID = 1; })),
     {"trajectory-id-duplicate v113 traj_block.traj_desc[2].traj_id #2 id 1"},
     "trajectory 1 (traj_block.traj_desc[2]) carries trajID 1, as traj_block.traj_desc[0] does"},
    {"V113CamValueNaN",
     in_v113(records([](Machine& m) { m.cams[0].camPoints[4] = kNaN; })),
     {"non-finite v113 cam_block.point_pool[0][4] #0 id 1"}},
    {"V113CamCountNegative",
     in_v113([](Machine& m) { m.set(ImageKind::v113, "cam_block.cam_count", -2); }),
     {"count-negative v113 cam_block.cam_count"},
     "cam_block.cam_count -2 is negative"},
    {"V113Unreadable",
     in_v113([](Machine& m) { m.set(ImageKind::v113, "traj_block.traj_desc[0].axis_id[0]", -1); }),
     {"table-unreadable v113 traj_block"},
     "GetTrajectorySettingsV113: "},
};

INSTANTIATE_TEST_SUITE_P(Check, TableRule, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param) {
                           return std::string(param.param.name);
                         });

std::vector<std::string> skipped(const zelk::CheckResult& result) {
  std::vector<std::string> all;
  for (const zelk::SkippedCheck& s : result.skipped) {
    all.push_back(std::string(s.rule) + " " + std::string(zelk::kind_name(s.image)) + ": " + s.reason);
  }
  return all;
}

TEST(CheckTables, SpeedsWithoutAUserImageAreSkippedOncePerMotion) {
  Machine m;
  m.with_user = false;
  records([](Machine& e) { value(e, 0, 4, 0) += 0.03; })(m);  // a step that the samples' limits refuse
  const zelk::CheckResult result = m.check();
  EXPECT_THAT(lines(result), ElementsAre());
  EXPECT_THAT(
      skipped(result),
      ElementsAre(
          "step-too-fast trajectory: no user image gives the mover limits: steps in X-Y are not checked",
          "step-too-fast trajectory: no user image gives the mover limits: steps along Z are not checked",
          "step-too-fast trajectory: no user image gives the mover limits: steps about Z are not checked"));
}

TEST(CheckTables, ALimitOfZeroIsNotSet) {
  Machine m;
  zelk::ZelkGlidonConfig g = m.movers();
  g.MaxRzSpeed = 0.0;
  m.store(g);
  records([](Machine& e) { value(e, 0, 1, 5) += 0.02; })(m);
  m.with_cam = false;
  const zelk::CheckResult result = m.check();
  EXPECT_THAT(lines(result), ElementsAre());
  EXPECT_THAT(
      skipped(result),
      ElementsAre("step-too-fast trajectory: MaxRzSpeed is 0 (not set): steps about Z are not checked"));
}

TEST(CheckTables, WithoutAFactoryImageStepsInXYAreSkipped) {
  Machine m;
  m.with_factory = false;
  m.with_cam = false;
  const zelk::CheckResult result = m.check();
  EXPECT_THAT(lines(result), ElementsAre());
  EXPECT_THAT(
      skipped(result),
      ElementsAre(
          "positions-stale user: no factory image gives the tile size and the mover sizes",
          "mover-off-floor user: no factory image gives the tile size and the mover sizes",
          "mover-overlap user: no factory image gives the tile size and the mover sizes",
          "step-too-fast trajectory: no factory image gives MaxXYSpeedRO: steps in X-Y are not checked"));
}

TEST(CheckTables, SpeedsAreCheckedOnlyOnTheAxesATrajectoryStores) {
  // A trajectory on Y alone, far too fast on X and RZ in its records: the
  // Update stores no X or RZ, so nothing moves there.
  Machine m;
  m.trajectories[0].activeAxis = {false, true, false, false, false, false, false};
  value(m, 0, 3, 0) = 100.0;
  value(m, 0, 3, 5) = 100.0;
  m.store_tables();
  EXPECT_THAT(lines(m.check()), ElementsAre());
}

// Runs that share a block or leave the pool, each at the field that holds its
// first block; the Get, which would refuse the table, is not asked.
TEST(CheckTables, RunsThatShareABlock) {
  Machine m;
  m.set(ImageKind::trajectory, "traj_desc[1].axis_start_block[0]", 0);  // onto trajectory 1's X run
  const zelk::CheckResult result = m.check();
  EXPECT_THAT(lines(result), ElementsAre("run-overlap trajectory traj_desc[1].axis_start_block[0] #1 id 2"));
  EXPECT_EQ(result.findings.at(0).message,
            "trajectory 2 (traj_desc[1]) axis X: its run, blocks 0 to 0, shares blocks with the run of "
            "trajectory 1 (traj_desc[0]) axis X (blocks 0 to 0)");
}

// Two axes of one trajectory, and a run that several earlier ones reach into.
TEST(CheckTables, RunsThatShareABlockNameEveryEarlierRun) {
  Machine m;
  m.set(ImageKind::trajectory, "traj_desc[0].axis_start_block[1]", 0);  // Y onto X
  m.set(ImageKind::trajectory, "traj_desc[2].point_count", 3 * 1024);   // X 8 to 10, Y 9 to 11, ...
  m.set(ImageKind::cam, "cam_desc[1].start_block", 0);                  // onto cam 1's run
  const zelk::CheckResult result = m.check();
  EXPECT_THAT(lines(result), ElementsAre("run-overlap trajectory traj_desc[0].axis_start_block[1] #0 id 1",
                                         "run-overlap trajectory traj_desc[2].axis_start_block[1] #2 id 3",
                                         "run-overlap trajectory traj_desc[2].axis_start_block[2] #2 id 3",
                                         "run-overlap trajectory traj_desc[2].axis_start_block[3] #2 id 3",
                                         "run-overlap cam cam_desc[1].start_block #1 id 2"));
  EXPECT_EQ(result.findings.at(0).message,
            "trajectory 1 (traj_desc[0]) axis Y: its run, blocks 0 to 0, shares blocks with the run of "
            "trajectory 1 (traj_desc[0]) axis X (blocks 0 to 0)");
  EXPECT_THAT(
      result.findings.at(3).message,
      testing::EndsWith("shares blocks with the runs of trajectory 3 (traj_desc[2]) axis Y (blocks 9 to 11), "
                        "trajectory 3 (traj_desc[2]) axis Z (blocks 10 to 12)"));
}

// The earlier entries that share the cause: each entry whose runs share
// blocks with the run once (the finding's own for its own axes), and the
// first holder of an id.
TEST(CheckTables, FindingsNameTheEntriesThatShareTheirCause) {
  Machine m;
  m.cams[1].camID = 1;
  m.store_tables();
  m.set(ImageKind::trajectory, "traj_desc[0].point_count", 2 * 1024);  // X 0 to 1, ..., RZ 3 to 4
  m.set(ImageKind::trajectory, "traj_desc[1].point_count", 5 * 1024);  // X 4 to 8, ..., RZ 7 to 11
  EXPECT_THAT(zelk::test::check::related_lines(m.check()),
              ElementsAre("run-overlap trajectory traj_desc[0].axis_start_block[1] #0 id 1: 0",
                          "run-overlap trajectory traj_desc[0].axis_start_block[2] #0 id 1: 0",
                          "run-overlap trajectory traj_desc[0].axis_start_block[3] #0 id 1: 0",
                          "run-overlap trajectory traj_desc[1].axis_start_block[0] #1 id 2: 0",
                          "run-overlap trajectory traj_desc[1].axis_start_block[1] #1 id 2: 1",
                          "run-overlap trajectory traj_desc[1].axis_start_block[2] #1 id 2: 1",
                          "run-overlap trajectory traj_desc[1].axis_start_block[3] #1 id 2: 1",
                          "run-overlap trajectory traj_desc[2].axis_start_block[0] #2 id 3: 1",
                          "run-overlap trajectory traj_desc[2].axis_start_block[1] #2 id 3: 1",
                          "run-overlap trajectory traj_desc[2].axis_start_block[2] #2 id 3: 1",
                          "run-overlap trajectory traj_desc[2].axis_start_block[3] #2 id 3: 1",
                          "cam-id-duplicate cam cam_desc[1].cam_id #1 id 1: 0"));
}

TEST(CheckTables, RunsThatLeaveThePool) {
  Machine m;
  m.set(ImageKind::cam, "cam_desc[1].start_block", 256);
  m.set(ImageKind::trajectory, "traj_desc[2].axis_start_block[3]", 1791 + 1);
  m.set(ImageKind::trajectory, "traj_desc[1].axis_start_block[2]", -1);
  const zelk::CheckResult result = m.check();
  EXPECT_THAT(lines(result),
              ElementsAre("run-outside-pool trajectory traj_desc[1].axis_start_block[2] #1 id 2",
                          "run-outside-pool trajectory traj_desc[2].axis_start_block[3] #2 id 3",
                          "run-outside-pool cam cam_desc[1].start_block #1 id 2"));
  EXPECT_EQ(result.findings.at(1).message,
            "trajectory 3 (traj_desc[2]) axis RZ: its run of 6 points, blocks 1792 to 1792, reaches outside "
            "blocks 0 to 1791 of point_pool");
}

// The runs are judged as stored, before the Get would refuse an axis id;
// sound runs with an unknown axis id reach the Get (AxisIdOutsideTheAxes).
TEST(CheckTables, RunsAreJudgedWhateverTheirAxisId) {
  Machine m;
  m.set(ImageKind::trajectory, "traj_desc[0].axis_id[1]", 9);
  m.set(ImageKind::trajectory, "traj_desc[0].axis_start_block[1]", 0);
  const zelk::CheckResult result = m.check();
  EXPECT_THAT(lines(result), ElementsAre("run-overlap trajectory traj_desc[0].axis_start_block[1] #0 id 1"));
  EXPECT_THAT(result.findings.at(0).message,
              testing::StartsWith("trajectory 1 (traj_desc[0]) axis with axis_id 9: "));
}

}  // namespace
