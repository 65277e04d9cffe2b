// Machines to check: the samples' user and factory images with small motion
// tables that break no rule, each edited through the Updates (and the field
// catalogue for what no Update writes) until it breaks one; and the example
// machine as examples/save_user_image.cpp makes it.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>
#include <zelk/zelk.hpp>

#include "sample_machine.hpp"
#include "support/sample_images.hpp"

namespace zelk::test::check {

using Image = std::vector<std::uint8_t>;

// A finding in one line, as the cases state what they expect:
// "rule image field #entry id N".
inline std::string line(const CheckFinding& f) {
  std::string text = std::string(f.rule) + " " + std::string(kind_name(f.place.image));
  if (!f.place.field.empty()) text += " " + f.place.field;
  if (f.place.entry >= 0) text += " #" + std::to_string(f.place.entry);
  if (f.place.id) text += " id " + std::to_string(*f.place.id);
  return text;
}

inline std::vector<std::string> lines(const CheckResult& result) {
  std::vector<std::string> all;
  for (const CheckFinding& f : result.findings) all.push_back(line(f));
  return all;
}

// Each finding's line with the entries that share its cause: "line: 0 3".
inline std::vector<std::string> related_lines(const CheckResult& result) {
  std::vector<std::string> all;
  for (const CheckFinding& f : result.findings) {
    std::string text = line(f) + ":";
    for (const std::int32_t r : f.place.related) text += " " + std::to_string(r);
    all.push_back(text);
  }
  return all;
}

// The floor of sample::fill_user as records, to edit and store again.
struct Floor {
  ZelkTavelLayoutBase base;
  std::vector<ZelkTavelGridPosition> tiles;
  std::vector<ZelkTavelLinkParams> links;
};

inline Floor sample_floor(std::int32_t n = 12) {
  Floor f{{n, 4, 3, 0.5},
          std::vector<ZelkTavelGridPosition>(static_cast<std::size_t>(n)),
          std::vector<ZelkTavelLinkParams>(static_cast<std::size_t>(n))};
  for (std::int32_t i = 0; i < n; ++i) {
    auto& tile = f.tiles[static_cast<std::size_t>(i)];
    tile.TavelXGridPosition = i % 4;
    tile.TavelYGridPosition = i / 4;
    tile.Logic_ID = i + 1;
    tile.ZoneXID = 10 + i % 3;
    auto& link = f.links[static_cast<std::size_t>(i)];
    link.tvlID = i + 1;
    link.clusterID = 1;
    link.nodeID = i == 2 ? 0 : i + 1;
    link.stepNum = i;
    for (std::size_t w = 0; w < link.data.size(); ++w) link.data[w] = static_cast<std::int32_t>(w) * (i + 1);
  }
  return f;
}

// A trajectory well inside the samples' mover limits (XY 2.5 m/s, Z 0.5 m/s,
// RX and RY 0.75 rad/s, RZ 1.5 rad/s): X at 1 m/s, Z at 0.1 m/s, RZ at 1 rad/s.
inline ZelkTrajectoryData slow_trajectory(std::int32_t id) {
  ZelkTrajectoryData t;
  t.trajID = id;
  t.timeIntervalSecs = 0.01;
  t.activeAxis = {true, true, true, false, false, true, false};
  t.trajPoints.resize(6);
  for (std::size_t p = 0; p < t.trajPoints.size(); ++p) {
    const auto k = static_cast<double>(p);
    t.trajPoints[p].posData = {0.25 + 0.01 * k, 0.5, 0.001 * k, 0, 0, 0.01 * k, 0};
  }
  return t;
}

inline ZelkCamData small_cam(std::int32_t id) {
  ZelkCamData c;
  c.camID = id;
  c.posIntervalm = 0.001;
  c.velFactor = 1.0;
  c.accelFactor = 0.5;
  c.camPoints = {0.0, 0.1, 0.2, 0.4, 0.8};
  return c;
}

// The samples' finalized user image and factory image, and tables of three
// trajectories and two cams, all breaking no rule. Which images are given to
// the check is chosen by the flags; the tables are stored in the current
// images and in the v1.13 image alike.
struct Machine {
  Logic logic;
  Image user = Image(static_cast<std::size_t>(Vorn_Constants::ZelkUCSize));
  Image factory = Image(static_cast<std::size_t>(Vorn_Constants::ZelkFCSize));
  Image trajectory = Image(static_cast<std::size_t>(Vorn_Constants::ZelkTrajSize));
  Image cam = Image(static_cast<std::size_t>(Vorn_Constants::ZelkCamSize));
  Image v113 = Image(image_size(ImageKind::v113));
  std::vector<ZelkTrajectoryData> trajectories{slow_trajectory(1), slow_trajectory(2), slow_trajectory(3)};
  std::vector<ZelkCamData> cams{small_cam(1), small_cam(2)};
  bool with_user = true;
  bool with_factory = true;
  bool with_trajectory = true;
  bool with_cam = true;
  bool with_v113 = false;

  Machine() {
    sample::fill_factory(factory);
    sample::fill_user(logic, user, factory);
    store_tables();
  }

  // The records above into all three table images.
  void store_tables() {
    const auto nt = static_cast<std::int32_t>(trajectories.size());
    const auto nc = static_cast<std::int32_t>(cams.size());
    logic.UpdateTrajectorySettings(trajectory, nt, trajectories);
    logic.UpdateCamSettings(cam, nc, cams);
    logic.UpdateTrajectorySettingsV113(v113, nt, trajectories);
    logic.UpdateCamSettingsV113(v113, nc, cams);
  }

  [[nodiscard]] ZelkSysConfig system() const {
    ZelkSysConfig s;
    logic.GetSystemSettings(user, s);
    return s;
  }
  [[nodiscard]] ZelkGlidonConfig movers() const {
    ZelkGlidonConfig g;
    logic.GetGlidonSettings(user, factory, g);
    return g;
  }
  [[nodiscard]] double tile_size() const {
    ZelkExtVars ext;
    logic.GetExtVars(user, factory, ext);
    return ext.tavelSize;
  }
  void finalize() { logic.FinalizeUserSettings(user, tile_size()); }
  void store(const ZelkSysConfig& s) { logic.UpdateSystemSettings(user, s); }
  void store(const ZelkGlidonConfig& g) { logic.UpdateGlidonSettings(user, g); }
  void store(const Floor& f) { logic.UpdateTavelLayout(user, f.base, f.tiles, f.links); }

  // A field of one of the images, through the catalogue.
  void set(ImageKind kind, const std::string& name, const FieldValue& value) {
    write_field(image(kind), find_field(kind, name), value);
  }
  Image& image(ImageKind kind) {
    switch (kind) {
      case ImageKind::user:
        return user;
      case ImageKind::factory:
        return factory;
      case ImageKind::trajectory:
        return trajectory;
      case ImageKind::cam:
        return cam;
      case ImageKind::v113:
        break;
    }
    return v113;
  }

  [[nodiscard]] MachineImages images() const {
    MachineImages m;
    if (with_user) m.user = user;
    if (with_factory) m.factory = factory;
    if (with_trajectory) m.trajectory = trajectory;
    if (with_cam) m.cam = cam;
    if (with_v113) m.v113 = v113;
    return m;
  }
  [[nodiscard]] CheckResult check() const { return check_configuration(images()); }
};

// The example machine: the images that examples/save_user_image.cpp saves,
// from the records of examples/sample_machine.hpp.
struct ExampleMachine {
  Image user = Image(static_cast<std::size_t>(Vorn_Constants::ZelkUCSize));
  Image factory = Image(static_cast<std::size_t>(Vorn_Constants::ZelkFCSize));
  Image trajectory = Image(static_cast<std::size_t>(Vorn_Constants::ZelkTrajSize));
  Image cam = Image(static_cast<std::size_t>(Vorn_Constants::ZelkCamSize));
  Image v113 = Image(image_size(ImageKind::v113));

  ExampleMachine() {
    const Logic logic;
    write_field(factory, find_field(ImageKind::factory, "tavel_size"), sample_machine::kTileSize);
    sample_machine::store_user(logic, user, sample_machine::kTileSize);
    const std::vector<ZelkTrajectoryData> circles = sample_machine::trajectories();
    const std::vector<ZelkCamData> ramps = sample_machine::cams();
    logic.UpdateTrajectorySettings(trajectory, 2, circles);
    logic.UpdateCamSettings(cam, 2, ramps);
    logic.UpdateTrajectorySettingsV113(v113, 2, circles);
    logic.UpdateCamSettingsV113(v113, 2, ramps);
  }

  [[nodiscard]] MachineImages images() const { return {user, factory, trajectory, cam, v113}; }
};

// One rule's case: how to break the samples' machine, every finding that
// follows in order (as lines() prints them), and a part of the first
// finding's message.
struct RuleCase {
  const char* name;
  std::function<void(Machine&)> break_it;
  std::vector<std::string> expected;
  const char* message = "";
};

inline void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

// The case's machine gives exactly its findings, each with its rule's
// severity, and skips nothing.
inline void expect_exactly_its_findings(const RuleCase& c) {
  Machine m;
  c.break_it(m);
  const CheckResult result = m.check();
  EXPECT_EQ(lines(result), c.expected);
  ASSERT_FALSE(result.findings.empty());
  EXPECT_THAT(result.findings.front().message, testing::HasSubstr(c.message));
  EXPECT_TRUE(result.skipped.empty());
  for (const CheckFinding& f : result.findings) {
    const auto rules = check_rules();
    const auto rule =
        std::find_if(rules.begin(), rules.end(), [&](const CheckRule& r) { return r.id == f.rule; });
    ASSERT_NE(rule, rules.end()) << f.rule;
    EXPECT_EQ(f.severity, rule->severity) << f.rule;
  }
}

}  // namespace zelk::test::check
