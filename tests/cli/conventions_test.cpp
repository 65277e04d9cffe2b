// The conventions of command-line tools, as a scripting user leans on them:
// pipes through jq, numbers that come back as the same bits, the names of
// fields in both spellings, "did you mean", messages led by their command,
// --version and help, and an install that carries the tool.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "cli/cli_fixture.hpp"
#include "cli/cli_images.hpp"
#include "support/address_cap.hpp"

namespace {

using testing::HasSubstr;
using testing::Not;
using zelk::test::Image;
using zelk::test::Outcome;

constexpr std::size_t kGlidonCount = 12;  // offset of glidon_count in the user image
constexpr std::size_t kDefaultZ = 22192;  // default_z, float64
constexpr std::size_t kGapPosition = 129608;
constexpr std::size_t kTrajPool = 17928;  // point_pool[0][0] of the trajectory image

// Values whose text jq rewrites: -0 (which jq prints as -0), a float32 whose
// shortest decimal lies halfway between two float32 values, the smallest
// subnormal, the largest float32, NaN and the infinities.
Image awkward_trajectories() {
  zelk::ZelkTrajectoryData t = zelk::test::trajectory(7, 8, {true, true});
  const float halfway = std::bit_cast<float>(0x15AE43FDU);
  const std::vector<double> values = {-0.0,
                                      static_cast<double>(halfway),
                                      static_cast<double>(std::numeric_limits<float>::denorm_min()),
                                      static_cast<double>(std::numeric_limits<float>::max()),
                                      -static_cast<double>(std::numeric_limits<float>::max()),
                                      std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::infinity(),
                                      static_cast<double>(0.1F)};
  for (std::size_t p = 0; p < values.size(); ++p) t.trajPoints[p].posData[1] = values[p];
  t.timeIntervalSecs = -0.0;
  return zelk::test::trajectory_image({t});
}

class Conventions : public zelk::test::Cli {};

TEST_F(Conventions, AnEditThroughJqBuildsOverTheOldImageChangingThatFieldAlone) {
  const Image user = zelk::test::machine_user_image();
  save("old.bin", user);
  const Outcome run = bash(
      "set -o pipefail; $ZELK dump old.bin | jq '.user.glidonSettings.GlidonCount = 3' | "
      "$ZELK build - --base old.bin -o new.bin");
  ASSERT_EQ(run.status, 0) << run.err;
  const Image edited = load("new.bin");
  EXPECT_EQ(zelk::test::read_i32(edited, kGlidonCount), 3);
  EXPECT_TRUE(zelk::test::changed_outside(user, edited, {{kGlidonCount, kGlidonCount + 3}}).empty());
  // The same through standard input and output at both ends.
  const Outcome piped = bash(
      "set -o pipefail; cat old.bin | $ZELK dump - | jq -c . | $ZELK build - --base old.bin -o - > same.bin");
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_TRUE(load("same.bin") == user);
}

// jq prints -0.0 as -0 and every number in its own shortest form: each one
// that names a float32 (or float64) reads back to the same bits.
TEST_F(Conventions, NumbersThatJqRewritesReadBackToTheSameBits) {
  const Image table = awkward_trajectories();
  save("t.bin", table);
  ASSERT_THAT(bash("$ZELK dump t.bin | jq -c . ").out, HasSubstr("\"timeIntervalSecs\":-0,"));
  for (const char* filter : {".", "-c ."}) {
    const Outcome run = bash(std::string("set -o pipefail; $ZELK dump t.bin | jq ") + filter +
                             " | $ZELK build - -o rebuilt.bin");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(load("rebuilt.bin") == table) << filter;
  }
  const Image rebuilt = load("rebuilt.bin");
  EXPECT_EQ(zelk::test::read_u32(rebuilt, 8 + 68), 0x80000000U);  // traj_desc[0].time_interval, -0
  // Axis 1 is the second run: block 1.
  EXPECT_EQ(zelk::test::read_u32(rebuilt, kTrajPool + 4096), 0x80000000U);
  EXPECT_EQ(zelk::test::read_u32(rebuilt, kTrajPool + 4096 + 4), 0x15AE43FDU);
  EXPECT_EQ(zelk::test::read_u32(rebuilt, kTrajPool + 4096 + 8), 1U);

  // Float64 fields and a float32 field of the user image, and -0 where an
  // int32 goes, which is 0.
  Image user = zelk::test::machine_user_image();
  zelk::test::write_f64(user, kDefaultZ, -0.0);
  zelk::test::write_f32(user, kGapPosition, -0.0F);
  save("u.bin", user);
  const Outcome run = bash(
      "set -o pipefail; $ZELK dump u.bin | jq -c '.user.sysSettings.ControlMode = -0' | $ZELK build - -o "
      "u2.bin "
      "--base u.bin");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(load("u2.bin") == user);
}

TEST_F(Conventions, MisspeltNamesGetTheNearestOnesAndUnknownKeysAreNamedAsSuch) {
  save("u.bin", zelk::test::machine_user_image());
  ASSERT_EQ(zelk({"dump", path("u.bin"), "-o", path("u.json")}).status, 0);
  std::string document = read_text(path("u.json"));
  document.replace(document.find("\"GlidonCount\""), 13, "\"GlidonCnt\"");
  write_text("renamed.json", document);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"build", path("renamed.json"), "-o", path("x.bin")},
       "/user/glidonSettings/GlidonCnt: unknown key \"GlidonCnt\"; did you mean \"GlidonCount\"?"},
      {{"get", path("u.bin"), "glidon_cuont"}, "did you mean \"glidon_count\"?"},
      {{"get", path("u.bin"), "GlidonCont"}, "did you mean \"GlidonCount\"?"},
      {{"get", path("u.bin"), "tavel_link[3].tvl_idd"}, "did you mean \"tavel_link[3].tvl_id\"?"},
      {{"set", path("u.bin"), "glidonCount=3", "--in-place"},
       "did you mean \"GlidonCount\" or \"glidon_count\"?"},
      {{"dmup", path("u.bin")}, "zelk: unknown command \"dmup\"; did you mean \"dump\"?"},
      {{"info", "--jsn", path("u.bin")},
       "zelk info: The following argument was not expected: --jsn; did you mean "
       "\"--json\"?"},
      {{"dump"}, "zelk dump: IMAGE is required (see zelk help dump)"},
      {{"help", "dif"}, "zelk help: unknown command \"dif\"; did you mean \"diff\"?"},
      {{"get", path("u.bin"), "find_field"}, ""},
  };
  for (const Case& c : cases) {
    const Outcome run = zelk(c.args);
    EXPECT_EQ(run.status, 2) << c.args[0];
    EXPECT_THAT(run.err, HasSubstr(c.message)) << c.args[0];
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // Messages are the tool's own: no function names of the library.
    for (const char* internal :
         {"find_field:", "field_at:", "image_kind_of_size:", "read_field:", "write_field:"}) {
      EXPECT_THAT(run.err, Not(HasSubstr(internal))) << run.err;
    }
  }
}

// Document names and layout names reach the same values; a document name
// is set as an edited dump builds it, a layout name patches its bytes.
TEST_F(Conventions, GetAndSetTakeDocumentNamesAsWellAsLayoutNames) {
  const Image user = zelk::test::machine_user_image();
  save("u.bin", user);
  EXPECT_EQ(
      zelk({"get", path("u.bin"), "GlidonCount", "glidon_count", "glidonSettings.GlidonCount", "DefaultZmm",
            "default_z", "EIPAddress[3]", "EIPAddress", "layoutInfo[6].ZoneXID", "feedbackAry[1]"})
          .out,
      "8\n8\n8\n2\n0.002\n20\n[192, 168, 1, 20]\n2\n5\n");
  ASSERT_EQ(zelk({"set", path("u.bin"), "GlidonCount=3", "EIPAddress[0]=10", "-o", path("p.bin")}).status, 0);
  const Image patched = load("p.bin");
  EXPECT_EQ(zelk::test::read_i32(patched, kGlidonCount), 3);
  EXPECT_EQ(zelk::test::read_i32(patched, 80), 10);  // eip_address[0]
  EXPECT_TRUE(
      zelk::test::changed_outside(user, patched, {{kGlidonCount, kGlidonCount + 3}, {80, 83}}).empty());
  // DefaultZmm in millimetres is default_z in metres.
  ASSERT_EQ(zelk({"set", path("u.bin"), "DefaultZmm=5", "--in-place"}).status, 0);
  EXPECT_EQ(zelk::test::read_f64(load("u.bin"), kDefaultZ), 0.005);

  const std::vector<std::pair<std::string, std::string>> refused = {
      {"XScanMode=1", "no Update stores XScanMode: never stored; a Get sets it to 3"},
      {"layoutInfo[0].ZoneXID=4", "no Update stores ZoneXID: the Get derives it"},
      {"DefaultXYSpeedRO=1", "no Update stores DefaultXYSpeedRO: the Get fills it"},
      {"GlidonCount=8.5", "GlidonCount=8.5: expected an int32, got 8.5"},
      {"layoutInfo[12].ZoneXID=4", "the image holds 12 tiles"},
  };
  for (const auto& [assignment, message] : refused) {
    const Outcome run = zelk({"set", path("u.bin"), assignment, "-o", path("x.bin")});
    EXPECT_EQ(run.status, 2) << assignment;
    EXPECT_THAT(run.err, HasSubstr(message)) << assignment;
  }
  EXPECT_FALSE(std::filesystem::exists(path("x.bin")));

  // A table's entries by position or by id; fields shows both names.
  save("t.bin", zelk::test::trajectory_image({zelk::test::trajectory(7, 3, {true, true})}));
  EXPECT_EQ(zelk({"get", path("t.bin"), "trajectories[0].trajID", "trajectories[id=7].trajPoints[2][1]",
                  "traj_desc[0].traj_id"})
                .out,
            "7\n1.2\n7\n");
  ASSERT_EQ(zelk({"set", path("t.bin"), "trajectories[id=7].description=\"moved\"", "--in-place"}).status, 0);
  EXPECT_EQ(zelk({"get", path("t.bin"), "traj_desc[0].description"}).out, "\"moved\"\n");
  EXPECT_THAT(zelk({"fields", path("t.bin"), "traj_desc[0].t*"}).out,
              testing::ContainsRegex("\ntraj_desc\\[0\\]\\.time_interval +76  float32 +0\\.001 +"
                                     "trajectories\\[0\\]\\.timeIntervalSecs\n"));
  EXPECT_THAT(zelk({"fields", path("u.bin"), "eip_address[2]"}).out,
              testing::ContainsRegex("\neip_address\\[2\\] +88  int32 +1 +EIPAddress\\[2\\]\n"));
}

TEST_F(Conventions, InfoOfSeveralFilesReportsEachAndGoesOnPastABadOne) {
  save("u.bin", zelk::test::machine_user_image());
  save("odd.bin", Image(123));
  save("c.bin", zelk::test::cam_image({zelk::test::cam(4, {1, 2}, zelk::test::text_bytes("c"))}));
  const Outcome run = zelk({"info", path("u.bin"), path("odd.bin"), path("missing.bin"), path("c.bin")});
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.out, HasSubstr("u.bin: user image"));
  EXPECT_THAT(run.out, HasSubstr("c.bin: cam image"));
  EXPECT_THAT(run.err, HasSubstr("zelk info: '" + path("odd.bin") + "': 123 bytes is no known image length"));
  EXPECT_THAT(run.err, HasSubstr("zelk info: '" + path("missing.bin") + "': cannot read"));
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2);
  const Outcome json = bash("$ZELK info --json u.bin odd.bin c.bin | jq -c '[.[].kind, .[1].file]'");
  EXPECT_EQ(json.out, "[\"user\",null,\"cam\",\"odd.bin\"]\n");
}

TEST_F(Conventions, VersionHelpAndTheInstalledTool) {
  const Outcome version = zelk({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_THAT(version.out,
              testing::MatchesRegex("zelk [0-9]+\\.[0-9]+\\.[0-9]+ \\(library [0-9.]+, documents "
                                    "version 1\\)\n"));
  const Outcome help = zelk({"help", "diff"});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, HasSubstr("Usage: zelk diff [OPTIONS] A B"));
  EXPECT_EQ(help.out, zelk({"diff", "--help"}).out);
  EXPECT_THAT(zelk({"help"}).out, HasSubstr("Usage: zelk [OPTIONS] SUBCOMMAND"));

  // cmake --install puts the tool beside the library, with the schemas, and
  // the installed tool runs.
  const std::filesystem::path build_tree =
      std::filesystem::path(ZELK_EXECUTABLE).parent_path().parent_path().parent_path();
  const Outcome install =
      bash("cmake --install " + shell_quoted(build_tree.string()) + " --prefix prefix >/dev/null");
  ASSERT_EQ(install.status, 0) << install.err;
  EXPECT_TRUE(std::filesystem::exists(path("prefix/share/zelk/zelk-user-1.schema.json")));
  const Outcome installed = bash("prefix/bin/zelk --version");
  EXPECT_EQ(installed.status, 0) << installed.err;
  EXPECT_EQ(installed.out, version.out);
}

}  // namespace

namespace {

// A message as the terminal would get it: every byte below 0x20 but the
// final newline, and DEL, is a fault.
bool has_raw_control(const std::string& message) {
  for (std::size_t i = 0; i < message.size(); ++i) {
    const auto byte = static_cast<unsigned char>(message[i]);
    if ((byte < 0x20 && !(byte == '\n' && i + 1 == message.size())) || byte == 0x7F) return true;
  }
  return false;
}

}  // namespace

// Whatever a key, name, file name or value holds, each message shows it
// through one escaping: control characters as JSON escapes (a zero byte ends
// nothing), and a long one cut to its ends and its length, in memory linear
// in it (a 24 MB key once took 2.5 GB for its "did you mean").
TEST_F(Conventions, ShownInputIsEscapedOnceAndShortenedWithItsLength) {
  save("u.bin", zelk::test::machine_user_image());
  const std::string control = std::string("a\0b\x1b[31m\x07\x7F\xC2\x9B\xE2\x80\xAEz", 14);
  const std::string escaped = "a\\u0000b\\u001b[31m\\u0007\\u007f\\u009b\\u202ez";
  write_text("key.json", "{\"a\\u0000b\\u001b[31m\\u0007\\u007f\\u009b\\u202ez\": 1}");
  std::string long_key;
  long_key.resize(24000000, 'k');
  write_text("long.json", "{\"" + long_key + "\": 1}");
  write_text(
      "k\x1b"
      "e.json",
      "{\"kind\": 1}");
  struct Case {
    const char* what;
    std::string script;
    std::vector<std::string> shown;
  };
  const std::string k32(32, 'k');
  const std::vector<Case> cases = {
      {"an unknown key",
       "$ZELK build key.json -o x.bin",
       {"key.json: /" + escaped + ": unknown key \"" + escaped + "\"\n"}},
      {"a key of 24 MB",
       "$ZELK build long.json -o x.bin",
       {"unknown key \"" + k32 + "\xE2\x80\xA6" + k32 + "\" (24000000 bytes)\n",
        "long.json: /" + std::string(31, 'k') + "\xE2\x80\xA6"}},
      {"a file name", "$ZELK build $'k\\x1be.json' -o x.bin", {"k\\u001be.json: /: missing required key"}},
      {"a field name",
       "$ZELK get u.bin $'glidon_count\\x1b[2J'",
       {"\"glidon_count\\u001b[2J\" names no field of the user image"}},
      {"a value",
       "$ZELK set u.bin $'glidon_count=1\\x07' -o x.bin",
       {"glidon_count=1\\u0007: the int32 field glidon_count takes"}},
      {"a document value",
       "$ZELK set u.bin $'GlidonCount=\"\\x07\"' -o x.bin",
       {"GlidonCount=\"\\u0007\": the value is JSON"}},
      {"an unknown command", "$ZELK $'du\\x1bmp' u.bin", {"zelk: unknown command \"du\\u001bmp\""}},
      {"an unknown option", "$ZELK info $'--js\\x1bn' u.bin", {"not expected: --js\\u001bn"}},
      {"a name of 100 kB",
       "$ZELK get u.bin " + std::string(100000, 'g'),
       {"\"" + std::string(32, 'g') + "\xE2\x80\xA6" + std::string(32, 'g') +
        "\" (100000 bytes) names no field"}},
  };
  const std::string cap = zelk::test::address_cap("600000");
  for (const Case& c : cases) {
    const Outcome run = bash(cap + c.script);
    EXPECT_EQ(run.status, 2) << c.what;
    for (const std::string& part : c.shown) EXPECT_THAT(run.err, HasSubstr(part)) << c.what;
    EXPECT_FALSE(has_raw_control(run.err)) << c.what << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.what;
    EXPECT_LT(run.err.size(), 400U) << c.what;
  }
  EXPECT_FALSE(std::filesystem::exists(path("x.bin")));
}

// A field's name whose index is no index, a count of entries and an index
// into an empty list, each in words that fit it.
TEST_F(Conventions, IndicesAndCountsAreNamedInTheirOwnWords) {
  save("t.bin", zelk::test::trajectory_image({zelk::test::trajectory(7, 0, {true, true}),
                                              zelk::test::trajectory(8, 3, {true, true})}));
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"trajectories[id=1e0].trajID",
       "\"trajectories[id=1e0].trajID\" names no field of the trajectory image: \"[id=1e0]\" is no index: an "
       "index is a whole number in brackets, [3], or a table entry's id, [id=7]\n"},
      {"trajectories[5].trajID",
       "trajectories[5].trajID: the table holds 2 trajectories, so index 5 names none\n"},
      {"trajectories[0].trajPoints[0]",
       "trajectories[0].trajPoints[0]: index 0 names no entry: the list is empty\n"},
      {"trajectories[1].trajPoints[3]",
       "trajectories[1].trajPoints[3]: index 3 names none of the 3 entries (0 to 2)\n"},
  };
  for (const auto& [name, message] : cases) {
    const Outcome run = zelk({"get", path("t.bin"), name});
    EXPECT_EQ(run.status, 2) << name;
    EXPECT_EQ(run.err, "zelk get: " + message);
  }
}

// One value for one float32 field, by its layout name or its document name:
// stored as the nearest float32 (0 or -0 for a value nearer 0 than any
// other), or refused alike beyond the largest.
TEST_F(Conventions, AFloat32FieldTakesAValueAlikeByEitherName) {
  save("u.bin", zelk::test::machine_user_image());
  const std::vector<std::pair<std::string, std::uint32_t>> stored = {
      {"1e-50", 0x00000000U}, {"-1e-50", 0x80000000U},       {"1e-400", 0x00000000U},
      {"1e-45", 0x00000001U}, {"7.038531e-26", 0x15AE43FDU}, {"3.4028235e38", 0x7F7FFFFFU}};
  for (const char* name : {"gap_position", "gapXPosition"}) {
    for (const auto& [value, bits] : stored) {
      const Outcome run = zelk({"set", path("u.bin"), std::string(name) + "=" + value, "-o", path("p.bin")});
      ASSERT_EQ(run.status, 0) << name << "=" << value << ": " << run.err;
      EXPECT_EQ(zelk::test::read_u32(load("p.bin"), kGapPosition), bits) << name << "=" << value;
    }
    for (const char* value : {"1e39", "-3.4028236e38", "1e400"}) {
      const Outcome run = zelk({"set", path("u.bin"), std::string(name) + "=" + value, "-o", path("x.bin")});
      EXPECT_EQ(run.status, 2) << name << "=" << value;
      EXPECT_THAT(run.err, HasSubstr("does not fit a float32 (at most 3.4028235e+38 in magnitude)"))
          << run.err;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(path("x.bin")));
}
