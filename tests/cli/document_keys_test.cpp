// Documents survive new fields: a key that a document lacks takes the
// record's default, or the --base image's value, so that a document written
// before a field existed builds the image it built then. The example machine
// with one key left out is the document of such an older writer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli/cli_fixture.hpp"
#include "cli/cli_images.hpp"

namespace {

using testing::HasSubstr;
using zelk::test::Image;
using zelk::test::Outcome;

std::string example() {
  return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "examples/machine.json")
      .string();
}

constexpr const char* kKinds[] = {"user", "trajectory", "cam"};

struct LeftOut {
  const char* key;  // a jq path into examples/machine.json
  bool base;        // built with --base of the full build; else the default is the example's value
};

void PrintTo(const LeftOut& c, std::ostream* os) { *os << c.key << (c.base ? " with --base" : ""); }

class LeftOutKeys : public zelk::test::Cli, public testing::WithParamInterface<LeftOut> {
 protected:
  // The example built whole into full/, and without the key into part/.
  Outcome build_without(const std::string& key, bool base) {
    std::filesystem::create_directory(path("full"));
    std::filesystem::create_directory(path("part"));
    EXPECT_EQ(zelk({"build", example(), "-o", path("full")}).status, 0);
    const Outcome cut = bash("jq 'del(" + key + ")' " + shell_quoted(example()) + " > part.json");
    EXPECT_EQ(cut.status, 0) << cut.err;
    std::vector<std::string> args = {"build", path("part.json"), "-o", path("part")};
    for (const char* kind : kKinds) {
      if (base) args.insert(args.end(), {"--base", path(std::string("full/") + kind + ".bin")});
    }
    return zelk(args);
  }
};

TEST_P(LeftOutKeys, BuildTheSameImages) {
  const Outcome built = build_without(GetParam().key, GetParam().base);
  ASSERT_EQ(built.status, 0) << built.err;
  for (const char* kind : kKinds) {
    const std::string name = std::string(kind) + ".bin";
    EXPECT_TRUE(load("part/" + name) == load("full/" + name)) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    ExampleMachine, LeftOutKeys,
    testing::Values(
        // Defaults that are the example's values: an int32, a float32 and a
        // float64 stored as zeros, a key that only shows (derived), a list
        // entry past the first.
        LeftOut{".user.sysSettings.ControlMode", false}, LeftOut{".user.basicInfo.gapXPosition", false},
        LeftOut{".user.glidonSettings.MaxRzSpeed", false}, LeftOut{".user.layoutInfo[3].IsMasterNode", false},
        LeftOut{".user.tavelLinkInfo[11].stepNum", false}, LeftOut{".trajectories[1].motionAxisMode", false},
        // Values only the base holds, of every type and transfer: an int32 in
        // every record, a list, the default pose (per_mille, whose last bit a
        // Get and Update do not carry back), float32 through the table, axis
        // flags, bytes, the pool's points, and a whole record, list and section.
        LeftOut{".user.sysSettings.OperationMode", true}, LeftOut{".user.sysSettings.EIPAddress", true},
        LeftOut{".user.glidonSettings.GlidonCount", true}, LeftOut{".user.glidonSettings.DefaultZmm", true},
        LeftOut{".user.glidonSettings.MaxZSpeed", true}, LeftOut{".user.basicInfo.tavelCount", true},
        LeftOut{".user.layoutInfo[5].TavelXGridPosition", true}, LeftOut{".user.layoutInfo[8].ZoneXID", true},
        LeftOut{".user.tavelLinkInfo[4].nodeID", true}, LeftOut{".user.feedbackAry", true},
        LeftOut{".user.sysSettings", true}, LeftOut{".user.layoutInfo", true},
        LeftOut{".user.tavelLinkInfo", true}, LeftOut{".trajectories[0].timeIntervalSecs", true},
        LeftOut{".trajectories[0].activeAxis", true}, LeftOut{".trajectories[1].description", true},
        LeftOut{".trajectories[1].trajPoints", true}, LeftOut{".cams[0].camID", true},
        LeftOut{".cams[1].accelFactor", true}, LeftOut{".cams[0].camPoints", true}));

// Without a base, a key left out is the record's default (0), in its own
// bytes and no others.
TEST_F(LeftOutKeys, WithoutABaseAKeyLeftOutIsTheDefault) {
  const Outcome built = build_without(".user.sysSettings.OperationMode", false);
  ASSERT_EQ(built.status, 0) << built.err;
  Image full = load("full/user.bin");
  EXPECT_EQ(zelk::test::read_i32(full, 0), 1);  // operation_mode
  zelk::test::write_i32(full, 0, 0);
  EXPECT_TRUE(load("part/user.bin") == full);
}

// --strict refuses a document that lacks a key. The complete document is the
// dump of the example's images, which holds every key the records declare,
// the example's and any that a later field adds.
TEST_F(LeftOutKeys, StrictRefusesAKeyLeftOutAndNothingIsWritten) {
  std::filesystem::create_directory(path("full"));
  ASSERT_EQ(zelk({"build", example(), "-o", path("full")}).status, 0);
  for (const char* kind : kKinds) {
    const Outcome dumped =
        zelk({"dump", path(std::string("full/") + kind + ".bin"), "-o", path(std::string(kind) + ".json")});
    ASSERT_EQ(dumped.status, 0) << dumped.err;
  }
  const Outcome joined = bash(
      "jq -s '{version: .[0].version, kind: \"machine\", user: .[0].user, trajectories: .[1].trajectories, "
      "cams: .[2].cams}' user.json trajectory.json cam.json > whole.json");
  ASSERT_EQ(joined.status, 0) << joined.err;
  std::filesystem::create_directory(path("whole"));
  const Outcome whole = zelk({"build", path("whole.json"), "-o", path("whole"), "--strict"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  for (const char* kind : kKinds) {
    const std::string name = std::string(kind) + ".bin";
    EXPECT_TRUE(load("whole/" + name) == load("full/" + name)) << name;
  }

  const struct {
    const char* key;
    const char* refusal;
  } cuts[] = {
      {".user.sysSettings.ControlMode",
       "part.json: /user/sysSettings: missing key \"ControlMode\", which --strict requires"},
      {".cams[1].camPoints", "part.json: /cams/1: missing key \"camPoints\", which --strict requires"}};
  for (const auto& cut : cuts) {
    std::filesystem::remove_all(path("part"));
    std::filesystem::create_directory(path("part"));
    const Outcome cut_out = bash("jq 'del(" + std::string(cut.key) + ")' whole.json > part.json");
    ASSERT_EQ(cut_out.status, 0) << cut_out.err;
    const Outcome built = zelk({"build", path("part.json"), "-o", path("part"), "--strict"});
    EXPECT_EQ(built.status, 2) << cut.key;
    EXPECT_THAT(built.err, HasSubstr(cut.refusal));
    EXPECT_TRUE(std::filesystem::is_empty(path("part"))) << cut.key;
  }
}

// examples/machine.json describes the sample machine's user image, which the
// example and the tests make from examples/sample_machine.hpp.
TEST_F(LeftOutKeys, TheExampleDocumentIsTheSampleMachine) {
  Image factory(zelk::test::kFactoryImageSize);
  zelk::test::write_f64(factory, 32, sample_machine::kTileSize);  // tavel_size
  save("factory.bin", factory);
  const Outcome built =
      zelk({"build", example(), "-o", "user=" + path("user.bin"), "-o", "trajectory=" + path("t.bin"), "-o",
            "cam=" + path("c.bin"), "--factory", path("factory.bin"), "--finalize"});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_TRUE(load("user.bin") == zelk::test::machine_user_image());
}

// A key the document does not know is still refused, with or without --base.
TEST_F(LeftOutKeys, AnUnknownKeyIsStillRefused) {
  std::filesystem::create_directory(path("full"));
  ASSERT_EQ(zelk({"build", example(), "-o", path("full")}).status, 0);
  ASSERT_EQ(bash("jq '.user.sysSettings.NewMode = 1' " + shell_quoted(example()) + " > new.json").status, 0);
  const Outcome built = zelk({"build", path("new.json"), "-o", path("out"), "--base", path("full/user.bin")});
  EXPECT_EQ(built.status, 2);
  EXPECT_THAT(built.err, HasSubstr("/user/sysSettings/NewMode: unknown key \"NewMode\""));
}

}  // namespace
