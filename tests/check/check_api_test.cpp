// The configuration check as a caller sees it: which images it takes, that
// machines which break nothing give no finding, that it writes nothing and
// throws nothing on hostile images, and that its rules are the documented ones.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "check/check_fixtures.hpp"
#include "support/image_bytes.hpp"
#include "support/promise.hpp"

namespace {

using testing::ElementsAre;
using zelk::ImageKind;
using zelk::MachineImages;
using zelk::test::check::ExampleMachine;
using zelk::test::check::Image;
using zelk::test::check::lines;
using zelk::test::check::Machine;

struct Member {
  const char* name;
  ImageKind kind;
  std::optional<std::span<const std::uint8_t>> MachineImages::*image;
  const char* what;
};

constexpr std::array<Member, 5> kMembers{{
    {"user", ImageKind::user, &MachineImages::user, "a user configuration image"},
    {"factory", ImageKind::factory, &MachineImages::factory, "a factory configuration image"},
    {"trajectory", ImageKind::trajectory, &MachineImages::trajectory, "a trajectory table image"},
    {"cam", ImageKind::cam, &MachineImages::cam, "a cam table image"},
    {"v113", ImageKind::v113, &MachineImages::v113, "a v1.13 combined image"},
}};

TEST(Check, AnImageOfAnotherLengthIsRefusedNamingItsMember) {
  // The other images, all of the right length, show that the refusal names
  // the one at fault; lengths either side, and empty.
  const Machine m;
  for (const Member& member : kMembers) {
    const std::size_t size = zelk::image_size(member.kind);
    for (const std::size_t wrong : {std::size_t{0}, size - 1, size + 1}) {
      const Image image(wrong);
      MachineImages images = m.images();
      images.v113 = m.v113;
      images.*member.image = image;
      try {
        (void)zelk::check_configuration(images);
        ADD_FAILURE() << member.name << " of " << wrong << " bytes was accepted";
      } catch (const zelk::out_of_range& e) {
        EXPECT_STREQ(e.parameter(), member.name);
        EXPECT_EQ(std::string(e.what()), std::string("check_configuration: ") + member.name + " holds " +
                                             std::to_string(wrong) + " bytes, not the " +
                                             std::to_string(size) + " of " + member.what);
      }
    }
  }
}

TEST(Check, NoImageNoFinding) {
  const zelk::CheckResult result = zelk::check_configuration({});
  EXPECT_TRUE(result.findings.empty());
  EXPECT_TRUE(result.skipped.empty());
}

TEST(Check, TheExampleMachineBreaksNoRule) {
  const ExampleMachine example;
  const zelk::CheckResult result = zelk::check_configuration(example.images());
  EXPECT_THAT(lines(result), ElementsAre());
  // Its stand-in factory image and its movers set no XY and no RZ limit.
  std::vector<std::string> skipped;
  for (const zelk::SkippedCheck& s : result.skipped) skipped.push_back(std::string(s.rule) + ": " + s.reason);
  EXPECT_THAT(skipped,
              ElementsAre("step-too-fast: MaxXYSpeedRO is 0 (not set): steps in X-Y are not checked",
                          "step-too-fast: MaxRzSpeed is 0 (not set): steps about Z are not checked",
                          "step-too-fast: MaxXYSpeedRO is 0 (not set): steps in X-Y are not checked",
                          "step-too-fast: MaxRzSpeed is 0 (not set): steps about Z are not checked"));
}

TEST(Check, TheSamplesBreakNoRule) {
  Machine m;
  m.with_v113 = true;
  const zelk::CheckResult result = m.check();
  EXPECT_THAT(lines(result), ElementsAre());
  EXPECT_TRUE(result.skipped.empty());

  // The tables that the fuzz targets start from, on their own: runs of one
  // and two blocks, no points, no stored axis, pools filled to the last block.
  const zelk::Logic logic;
  Image trajectory(zelk::test::kTrajImageSize);
  Image cam(zelk::test::kCamImageSize);
  Image v113(zelk::test::kV113ImageSize);
  const auto trajectories = zelk::sample::trajectories();
  const auto cams = zelk::sample::cams();
  const auto boundary_trajectories = zelk::sample::boundary_trajectories();
  const auto boundary_cams = zelk::sample::boundary_cams();
  logic.UpdateTrajectorySettings(trajectory, 5, trajectories);
  logic.UpdateCamSettings(cam, 4, cams);
  logic.UpdateTrajectorySettingsV113(v113, 4, boundary_trajectories);
  logic.UpdateCamSettingsV113(v113, 3, boundary_cams);
  MachineImages tables;
  tables.trajectory = trajectory;
  tables.cam = cam;
  tables.v113 = v113;
  const zelk::CheckResult table_result = zelk::check_configuration(tables);
  EXPECT_THAT(lines(table_result), ElementsAre());
}

TEST(Check, FindingsComeInTheOrderOfTheImagesThenOfTheRules) {
  // The user image's rules run with not-finalized before the tile layout's.
  Machine m;
  m.set(ImageKind::trajectory, "traj_desc[2].traj_id", 1);
  m.set(ImageKind::user, "finalize_scalar", 0.0);
  m.set(ImageKind::user, "tavel_link[7].node_id", 0);
  m.set(ImageKind::factory, "tavel_size", 0.0);
  EXPECT_THAT(lines(m.check()),
              ElementsAre("master-node-duplicate user tavel_link[7].node_id #7 id 8",
                          "not-finalized user finalize_scalar", "tile-size-invalid factory tavel_size",
                          "trajectory-id-duplicate trajectory traj_desc[2].traj_id #2 id 1"));
}

// The images as read-only mappings with an inaccessible page after each:
// a write or a read past the end faults.
struct Guarded {
  zelk::promise::GuardedImage user{zelk::test::kUserImageSize};
  zelk::promise::GuardedImage factory{zelk::test::kFactoryImageSize};
  zelk::promise::GuardedImage trajectory{zelk::test::kTrajImageSize};
  zelk::promise::GuardedImage cam{zelk::test::kCamImageSize};
  zelk::promise::GuardedImage v113{zelk::test::kV113ImageSize};

  explicit Guarded(const MachineImages& from) {
    const auto copy = [](zelk::promise::GuardedImage& to,
                         const std::optional<std::span<const std::uint8_t>>& image) {
      if (image) std::copy(image->begin(), image->end(), to.bytes().begin());
    };
    copy(user, from.user);
    copy(factory, from.factory);
    copy(trajectory, from.trajectory);
    copy(cam, from.cam);
    copy(v113, from.v113);
  }
  [[nodiscard]] MachineImages images() const {
    return {user.view(), factory.view(), trajectory.view(), cam.view(), v113.view()};
  }
};

std::vector<std::string> messages(const zelk::CheckResult& result) {
  std::vector<std::string> all;
  for (const zelk::CheckFinding& f : result.findings)
    all.push_back(zelk::test::check::line(f) + ": " + f.message);
  return all;
}

TEST(Check, WritesNothingAndGivesTheSameFindingsEachTime) {
  // A machine with a finding in every image, so that every part runs.
  Machine m;
  m.with_v113 = true;
  m.trajectories[2].trajID = 1;
  m.cams[1].camPoints[0] = std::numeric_limits<double>::quiet_NaN();
  m.store_tables();
  m.set(ImageKind::user, "glidon_init_x[0]", 1.0);
  m.set(ImageKind::factory, "max_xy_speed", -1.0);
  const MachineImages plain = m.images();
  const std::vector<Image> before{m.user, m.factory, m.trajectory, m.cam, m.v113};

  const zelk::CheckResult first = zelk::check_configuration(plain);
  const Guarded guarded(plain);
  const zelk::CheckResult second = zelk::check_configuration(guarded.images());
  EXPECT_EQ(messages(first), messages(second));
  EXPECT_EQ(first.findings.size(), 7U);  // stale and off the floor, a limit, and two in each table
  const std::vector<Image> after{m.user, m.factory, m.trajectory, m.cam, m.v113};
  EXPECT_TRUE(before == after);
}

// Hostile images: the samples with one byte at a time set to each of a few
// values, over every byte that steers a Get or a rule. Each is a finding or
// nothing, never an exception, and never a read or write outside the images.
class Sweep {
 public:
  explicit Sweep(zelk::promise::GuardedImage& image) : image_(image) {}

  void bytes(std::size_t first, std::size_t count) {
    for (std::size_t i = first; i < first + count; ++i) offsets_.push_back(i);
  }
  void field(ImageKind kind, const std::string& name) {
    const zelk::Field f = zelk::find_field(kind, name);
    bytes(f.offset, f.size);
  }

  // Returns the number of corruptions tried.
  std::size_t run(const MachineImages& images) {
    std::size_t tried = 0;
    const std::span<std::uint8_t> bytes = image_.bytes();
    for (const std::size_t offset : offsets_) {
      const std::uint8_t original = bytes[offset];
      for (const std::uint8_t value :
           {std::uint8_t{0x00}, std::uint8_t{0xFF}, std::uint8_t{0x7F}, std::uint8_t{0x80}}) {
        if (value == original) continue;
        bytes[offset] = value;
        ++tried;
        try {
          (void)zelk::check_configuration(images);
        } catch (const std::exception& e) {
          ADD_FAILURE() << "byte " << offset << " = " << int{value} << ": " << e.what();
        }
      }
      bytes[offset] = original;
    }
    return tried;
  }

 private:
  zelk::promise::GuardedImage& image_;
  std::vector<std::size_t> offsets_;
};

// Appended piece by piece: GCC 12 reports -Wrestrict on its own std::string
// concatenation (GCC bug 105329).
std::string at_link(std::size_t r, const char* member) {
  std::string name = "tavel_link[";
  name += std::to_string(r);
  name += "].";
  name += member;
  return name;
}

TEST(Check, HostileImagesGiveFindingsNotExceptions) {
  Machine m;
  m.with_v113 = true;
  const zelk::Logic logic;
  const auto trajectories = zelk::sample::trajectories();
  const auto cams = zelk::sample::cams();
  logic.UpdateTrajectorySettings(m.trajectory, 5, trajectories);
  logic.UpdateCamSettings(m.cam, 4, cams);
  logic.UpdateTrajectorySettingsV113(m.v113, 5, trajectories);
  logic.UpdateCamSettingsV113(m.v113, 4, cams);
  Guarded guarded(m.images());
  const MachineImages all = guarded.images();
  std::size_t tried = 0;

  const MachineImages user_images{all.user, all.factory, std::nullopt, std::nullopt, std::nullopt};
  Sweep user(guarded.user);
  for (const char* name : {"operation_mode", "tavel_count", "glidon_count", "finalize_word", "glidon_type[0]",
                           "glidon_init_x[0]", "finalize_scalar", "max_z_speed", "max_ry_speed",
                           "layout_x_size", "layout_y_size", "feedback_count", "eip_address[0]"}) {
    user.field(ImageKind::user, name);
  }
  for (std::size_t i = 0; i < 13; ++i) {
    user.field(ImageKind::user, "tavel_grid_x[" + std::to_string(i) + "]");
    user.field(ImageKind::user, at_link(i, "tvl_id"));
    user.field(ImageKind::user, at_link(i, "node_id"));
  }
  tried += user.run(user_images);

  Sweep factory(guarded.factory);
  for (const char* name : {"tavel_size", "glidon_size_x[1]", "max_xy_speed"})
    factory.field(ImageKind::factory, name);
  tried += factory.run(user_images);

  // The count and every byte of the descriptors in use and of the one after.
  Sweep trajectory(guarded.trajectory);
  trajectory.bytes(0, 4);
  trajectory.bytes(8, std::size_t{6} * 280);
  tried += trajectory.run({std::nullopt, std::nullopt, all.trajectory, std::nullopt, std::nullopt});
  Sweep cam(guarded.cam);
  cam.bytes(0, 4);
  cam.bytes(8, std::size_t{5} * 224);
  tried += cam.run({std::nullopt, std::nullopt, std::nullopt, all.cam, std::nullopt});
  Sweep v113(guarded.v113);
  v113.field(ImageKind::v113, "traj_block.traj_count");
  v113.field(ImageKind::v113, "cam_block.cam_count");
  v113.bytes(zelk::find_field(ImageKind::v113, "cam_block.cam_desc[0].start_block").offset,
             std::size_t{5} * 224);
  tried += v113.run({std::nullopt, std::nullopt, std::nullopt, std::nullopt, all.v113});
  std::printf("configuration check: %zu corruptions tried\n", tried);
}

// The rules' page of the documentation, written from the rules' declaration:
// one row per rule that the library gives, with its severity and its summary.
TEST(Check, EveryRuleIsDocumentedWithItsSeverity) {
  std::ifstream doc(ZELK_CHECK_RULES_DOC);
  ASSERT_TRUE(doc) << ZELK_CHECK_RULES_DOC;
  std::vector<std::string> documented;
  std::string row;
  std::size_t summaries = 0;
  while (std::getline(doc, row)) {
    if (row.rfind("| `", 0) != 0) continue;
    for (const zelk::CheckRule& r : zelk::check_rules()) {
      if (row.rfind("| `" + std::string(r.id) + "` | ", 0) == 0 && row.find(r.summary) != std::string::npos) {
        ++summaries;
      }
    }
    const std::size_t id_end = row.find('`', 3);
    const std::size_t severity = row.find("| ", id_end) + 2;
    documented.push_back(row.substr(3, id_end - 3) + " " +
                         row.substr(severity, row.find(' ', severity) - severity));
  }
  std::vector<std::string> rules;
  std::set<std::string> ids;
  for (const zelk::CheckRule& r : zelk::check_rules()) {
    rules.push_back(std::string(r.id) + (r.severity == zelk::CheckSeverity::error ? " error" : " warning"));
    EXPECT_TRUE(ids.insert(std::string(r.id)).second) << r.id;
    EXPECT_EQ(r.id.find_first_not_of("abcdefghijklmnopqrstuvwxyz-"), std::string_view::npos) << r.id;
    EXPECT_EQ(r.id.data()[r.id.size()], '\0') << r.id;
    EXPECT_FALSE(r.summary.empty()) << r.id;
  }
  EXPECT_EQ(documented, rules);
  EXPECT_EQ(summaries, rules.size());
}

}  // namespace
