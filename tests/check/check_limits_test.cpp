// Each rule that holds a value to a limit, on both sides of it: the samples'
// machine edited to lie exactly at the limit gives no finding of the rule,
// and edited to lie just past it gives one. A rule that let a value slip past
// by a little, or refused one at its limit, fails here.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "check/check_fixtures.hpp"

namespace {

using zelk::FieldType;
using zelk::ImageKind;
using zelk::test::check::Machine;
using zelk::test::check::sample_floor;
using C = zelk::Vorn_Constants;
using zelk::Zelk7DofData;
using zelk::ZelkExtVars;
using zelk::ZelkGlidonConfig;
using zelk::ZelkSysConfig;
using zelk::ZelkTrajectoryData;

// A field of one of the images, written as the catalogue's type holds it.
void put(Machine& m, ImageKind kind, const std::string& name, double value) {
  const zelk::Field field = zelk::find_field(kind, name);
  if (field.type == FieldType::int32) {
    m.set(kind, name, static_cast<std::int32_t>(value));
  } else if (field.type == FieldType::float32) {
    m.set(kind, name, static_cast<float>(value));
  } else {
    m.set(kind, name, value);
  }
}

// The next float32 above `value`: the smallest step past it that a table can store.
double just_above(double value) {
  return static_cast<double>(
      std::nextafter(static_cast<float>(value), std::numeric_limits<float>::infinity()));
}

constexpr double kTile = 0.24;      // the samples' tile size, m
constexpr double kTouching = 1e-9;  // how far the check lets movers and tiles only touch

// One limit: `edit(m, past)` puts the machine exactly at it (past false) or
// just past it (past true).
struct Limit {
  const char* name;
  const char* rule;
  std::function<void(Machine&, bool past)> edit;
};

void PrintTo(const Limit& l, std::ostream* os) { *os << l.name; }

// A count stored at its limit, or one past it.
Limit count(const char* name, ImageKind kind, const char* field, std::int32_t limit) {
  return {name, "count-over-limit",
          [=](Machine& m, bool past) { put(m, kind, field, limit + (past ? 1 : 0)); }};
}

// The machine's first trajectory replaced by one of two points 1/128 s apart
// whose one step moves `step` on each of `axes`; every value is exact in
// float32, and so is the step's length. Past the limit, the second point's
// value on the first axis lies one float32 further.
Limit step(const char* name, const std::vector<std::size_t>& axes, const std::vector<double>& step) {
  return {name, "step-too-fast", [=](Machine& m, bool past) {
            ZelkTrajectoryData& t = m.trajectories[0];
            t.timeIntervalSecs = 1.0 / 128;
            t.activeAxis = {};
            t.trajPoints.assign(2, Zelk7DofData{});
            for (std::size_t k = 0; k < axes.size(); ++k) {
              t.activeAxis[axes[k]] = true;
              t.trajPoints[0].posData[axes[k]] = 0.25;
              t.trajPoints[1].posData[axes[k]] = 0.25 + step[k];
            }
            if (past) t.trajPoints[1].posData[axes[0]] = just_above(t.trajPoints[1].posData[axes[0]]);
            m.store_tables();
          }};
}

// The samples' limits: MaxXYSpeedRO 2.5 m/s, MaxZSpeed 0.5 m/s, MaxRxySpeed
// 0.75 rad/s, MaxRzSpeed 1.5 rad/s; 8 movers of shape 1, one to a tile, on
// 12 tiles of a 4 x 3 layout; cam i in block i of the pool.
const Limit kLimits[] = {
    count("MoverCount", ImageKind::user, "glidon_count", C::MAXMOVER),
    count("TileCount", ImageKind::user, "tavel_count", C::MAXTILE),
    count("FeedbackCount", ImageKind::user, "feedback_count", C::MAXERRCODEBATCH),
    count("TrajectoryCount", ImageKind::trajectory, "traj_count", C::MAXTRAJNUM),
    count("CamCount", ImageKind::cam, "cam_count", C::MAXTRAJNUM),
    count("AxisCount", ImageKind::trajectory, "traj_desc[0].axis_count", C::MAXDOF),
    {"CountAtZero", "count-negative",
     [](Machine& m, bool past) { put(m, ImageKind::cam, "cam_desc[1].point_count", past ? -1 : 0); }},

    {"OctetHigh", "address-octet",
     [](Machine& m, bool past) {
       ZelkSysConfig s = m.system();
       s.EIPAddress = {192, 168, 1, past ? 256 : 255};
       m.store(s);
     }},
    {"OctetLow", "address-octet",
     [](Machine& m, bool past) {
       ZelkSysConfig s = m.system();
       s.EIPAddress = {past ? -1 : 0, 168, 1, 20};
       m.store(s);
     }},
    {"MoverShapeHigh", "mover-type-unknown",
     [](Machine& m, bool past) {
       ZelkGlidonConfig g = m.movers();
       g.GlidonType = C::MAXMOVERSHAPE - (past ? 0 : 1);
       m.store(g);
     }},
    {"MoverShapeLow", "mover-type-unknown",
     [](Machine& m, bool past) {
       ZelkGlidonConfig g = m.movers();
       g.GlidonType = past ? -1 : 0;
       m.store(g);
     }},
    {"MoverSpeedLimit", "mover-limit-invalid",
     [](Machine& m, bool past) {
       ZelkGlidonConfig g = m.movers();
       g.MaxZSpeed = past ? -std::numeric_limits<double>::denorm_min() : 0.0;
       m.store(g);
     }},
    {"TileSize", "tile-size-invalid",
     [](Machine& m, bool past) {
       put(m, ImageKind::factory, "tavel_size", past ? 0.0 : std::numeric_limits<double>::denorm_min());
     }},
    {"MoverSize", "mover-size-invalid",
     [](Machine& m, bool past) {
       ZelkGlidonConfig g = m.movers();
       g.GlidonType = 16;  // the first shape whose size the factory image gives
       m.store(g);
       put(m, ImageKind::factory, "glidon_size_x[16]",
           past ? 0.0 : std::numeric_limits<double>::denorm_min());
     }},

    {"GridRightEdge", "tile-outside-layout",
     [](Machine& m, bool past) {
       zelk::test::check::Floor f = sample_floor();
       f.tiles[3].TavelXGridPosition = past ? 4 : 3;  // tile 4, at the end of row 0 of 4 columns
       m.store(f);
     }},
    {"GridLeftEdge", "tile-outside-layout",
     [](Machine& m, bool past) {
       zelk::test::check::Floor f = sample_floor();
       f.tiles[0].TavelXGridPosition = past ? -1 : 0;
       m.store(f);
     }},
    {"MoversOnePerTile", "movers-exceed-tiles",
     [](Machine& m, bool past) {
       ZelkGlidonConfig g = m.movers();
       g.GlidonCount = past ? 13 : 12;
       m.store(g);
     }},
    {"MoversFourToATile", "movers-exceed-tiles",
     [](Machine& m, bool past) {
       ZelkGlidonConfig g = m.movers();
       g.GlidonType = 0;
       g.GlidonCount = past ? 49 : 48;
       m.store(g);
     }},
    {"MoverOnTheFloorsEdge", "mover-off-floor",
     [](Machine& m, bool past) {
       const double edge = 3 * kTile + kTile;  // the right edge of column 3, as the check adds it
       put(m, ImageKind::user, "glidon_init_x[0]", edge + (past ? 2 : 0.5) * kTouching);
     }},
    {"MoversThatTouch", "mover-overlap",
     [](Machine& m, bool past) {
       ZelkExtVars sizes;
       m.logic.GetExtVars(m.user, m.factory, sizes);
       const double width = sizes.glidonSizeXm[1];
       // Mover 2 beside mover 1, at (0.12, 0.12): touching, or overlapping by a little more.
       put(m, ImageKind::user, "glidon_init_x[1]", kTile / 2 + width - (past ? 2 : 0.5) * kTouching);
       put(m, ImageKind::user, "glidon_init_y[1]", kTile / 2);
     }},

    {"PositionOneStepOff", "positions-stale",
     [](Machine& m, bool past) {
       const double x = kTile / 2;  // where FinalizeUserSettings put mover 1
       put(m, ImageKind::user, "glidon_init_x[0]", past ? std::nextafter(x, 1.0) : x);
     }},
    {"FinalizeMarkOneStepOff", "not-finalized",
     [](Machine& m, bool past) {
       put(m, ImageKind::user, "finalize_scalar", past ? std::nextafter(10.0, 11.0) : 10.0);
     }},

    {"RunAtThePoolsEnd", "run-outside-pool",
     [](Machine& m, bool past) {
       put(m, ImageKind::cam, "cam_desc[1].start_block", C::MAXCAMTRAJBUF - (past ? 0 : 1));
     }},
    {"RunsThatMeet", "run-overlap",
     [](Machine& m, bool past) {
       m.cams[0].camPoints.assign(static_cast<std::size_t>(C::MAXTRAJLEN) + 1, 0.5);  // blocks 0 and 1
       m.store_tables();
       put(m, ImageKind::cam, "cam_desc[1].start_block", past ? 1 : 2);
     }},
    {"IntervalAboveZero", "interval-not-positive",
     [](Machine& m, bool past) {
       put(m, ImageKind::cam, "cam_desc[0].pos_interval",
           past ? 0.0 : static_cast<double>(std::numeric_limits<float>::denorm_min()));
     }},

    step("StepInX", {0}, {2.5 / 128}),
    step("StepInXAndY", {0, 1}, {1.5 / 128, 2.0 / 128}),  // 3-4-5: 2.5 m/s across
    step("StepAlongZ", {2}, {0.5 / 128}),
    step("StepAboutY", {4}, {0.75 / 128}),
    step("StepAboutZ", {5}, {1.5 / 128}),
};

class CheckLimit : public testing::TestWithParam<Limit> {};

std::vector<std::string> findings_of(const Limit& limit, bool past) {
  Machine m;
  limit.edit(m, past);
  std::vector<std::string> found;
  for (const zelk::CheckFinding& f : m.check().findings) {
    if (f.rule == limit.rule) found.push_back(f.message);
  }
  return found;
}

TEST_P(CheckLimit, AtTheLimitNoFindingJustPastItOne) {
  const Limit& limit = GetParam();
  EXPECT_EQ(findings_of(limit, false), std::vector<std::string>{}) << "at the limit";
  EXPECT_EQ(findings_of(limit, true).size(), 1U) << "just past the limit";
}

INSTANTIATE_TEST_SUITE_P(Check, CheckLimit, testing::ValuesIn(kLimits),
                         [](const testing::TestParamInfo<Limit>& p) { return std::string(p.param.name); });

}  // namespace
