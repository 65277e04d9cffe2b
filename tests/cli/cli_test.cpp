// The zelk tool as an engineer runs it: each command's main path, the exit
// statuses, the error texts, the lossless round trips, and that a failing
// command leaves its output directory as it was.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>
#include <zelk/zelk.hpp>

#include "cli/cli_fixture.hpp"
#include "cli/cli_images.hpp"
#include "support/address_cap.hpp"

namespace {

using testing::HasSubstr;
using testing::Not;
using zelk::test::Image;
using zelk::test::Outcome;

using zelk::test::cam;
using zelk::test::cam_image;
using zelk::test::kLogic;
using zelk::test::machine_user_image;
using zelk::test::text_bytes;
using zelk::test::trajectory;
using zelk::test::trajectory_image;

// Runs the zelk executable on images and JSON documents in a temporary directory and compares
// statuses, messages and written bytes. The round-trip tests go from image to document and back
// through rebuilt and expect_stable; later tests build, inspect, patch and compare images, and the
// last group feeds in input that must be refused. Files in the directory are the state that
// commands share, and the helpers reuse fixed names such as doc.json and rebuilt.bin, so a later
// call replaces what an earlier one wrote. Byte offsets written out in the tests address fields of
// the image layouts directly, as an independent check on the tool's own names.
class ZelkCli : public zelk::test::Cli {
 protected:
  // dump, then build: the bytes that build writes.
  Image rebuilt(const std::string& image, std::initializer_list<std::string> build_options = {}) {
    // A nonzero status is recorded with EXPECT, since ASSERT cannot be used in a function that
    // returns a value. The image is returned as bytes read back from rebuilt.bin, so a later call,
    // which overwrites that file, leaves earlier results alone.
    const Outcome dumped = zelk({"dump", path(image), "-o", path("doc.json")});
    EXPECT_EQ(dumped.status, 0) << dumped.err;
    std::vector<std::string> args = {"build", path("doc.json"), "-o", path("rebuilt.bin")};
    // The extra options go after the document and the output, so a caller can add --base without
    // repeating the rest.
    args.insert(args.end(), build_options);
    const Outcome built = zelk(args);
    EXPECT_EQ(built.status, 0) << built.err;
    return load("rebuilt.bin");
  }

  // Build of an unedited dump of an image that build produced gives back its bytes.
  void expect_stable(const Image& original) {
    // The first rebuild is not compared with the original, because without a base some bytes may
    // legitimately change, such as fields the document does not carry. From the second generation
    // on nothing may change. When the last comparison fails, rebuilt.bin still holds the image
    // built on the base, which is what the printed diff shows, cut to 2000 characters.
    save("original.bin", original);
    const Image first = rebuilt("original.bin");
    save("first.bin", first);
    EXPECT_TRUE(rebuilt("first.bin") == first);
    // With the original as base, every image the Gets accept comes back.
    EXPECT_TRUE(rebuilt("original.bin", {"--base", path("original.bin")}) == original)
        << zelk({"diff", path("original.bin"), path("rebuilt.bin")}).out.substr(0, 2000);
  }
};

// ---------------------------------------------------------------------------
// Round trips

TEST_F(ZelkCli, RebuildsAUserImageFromItsDump) {
  // The two gap_pair values are set to 0.5 while gap_position stays 0, so the image holds
  // something the document cannot express. expect_stable still has to pass, since the base
  // supplies those bytes.
  Image image = machine_user_image();
  zelk::test::write_f32(image, 129632, 0.5F);  // gap_pair, which GetTavelLayout does not read
  zelk::test::write_f32(image, 129636, 0.5F);
  expect_stable(image);
  // Without a base the finalize fields and the gap come from the document.
  save("u.bin", image);
  // Built without a base, gap_pair follows gap_position and comes back as 0, not the 0.5 stored
  // above. Mover 3 starts at 3 * 0.24 + 0.12 = 0.84, a tile step of 0.24 and half a tile, at
  // offset 19792 + 24 = 19816.
  const Image built = rebuilt("u.bin");
  EXPECT_EQ(zelk::test::read_f64(built, 22288), 10.0);                     // finalize_scalar
  EXPECT_EQ(zelk::test::read_f64(built, 19792 + 8 * 3), 3 * 0.24 + 0.12);  // glidon_init_x[3]
  EXPECT_EQ(zelk::test::read_f32(built, 129608), 0.0F);  // gap_position, as GetTavelLayout read it
  EXPECT_EQ(zelk::test::read_f32(built, 129632), 0.0F);  // gap_pair[0]
}

// Seeded random records with what does not survive an Update and a Get
// unchanged: default poses that lose a last bit, a gap_pair unlike
// gap_position, differing rotation speeds, zone words of two records for one tile.
TEST_F(ZelkCli, RebuildsSeededRandomUserImages) {
  // The seed is fixed, so a failing round comes back when the same build of the test is run again.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> real(-1000.0, 1000.0);
  // The full int32 range is drawn, negative numbers included, so words that no real machine would
  // hold must survive the trip as well.
  std::uniform_int_distribution<std::int32_t> word(std::numeric_limits<std::int32_t>::min(),
                                                   std::numeric_limits<std::int32_t>::max());
  for (int round = 0; round < 3; ++round) {
    Image image = zelk::test::patterned(zelk::test::kUserImageSize, static_cast<std::uint8_t>(round));
    zelk::ZelkSysConfig system;
    system.OperationMode = word(rng);
    // Draws inside braces are evaluated from left to right, so the octets take the generator's
    // values in a fixed order. The same holds for the braced lists below.
    system.EIPAddress = {word(rng), word(rng), word(rng), word(rng)};
    kLogic.UpdateSystemSettings(image, system);
    zelk::ZelkGlidonConfig movers;
    movers.GlidonCount = 150;
    movers.DefaultZmm = real(rng);
    movers.DefaultRXmr = real(rng);
    movers.MaxRxySpeed = real(rng);
    kLogic.UpdateGlidonSettings(image, movers);
    // Both ends can be drawn, so a round may have no tiles at all or fill the 200 tile slots.
    const auto n = static_cast<std::size_t>(std::uniform_int_distribution<int>(0, 200)(rng));
    std::vector<zelk::ZelkTavelGridPosition> tiles(n);
    std::vector<zelk::ZelkTavelLinkParams> links(n);
    for (std::size_t i = 0; i < n; ++i) {
      // Tile ids run from 1 to n, and the link record at the same index carries the same id, so
      // records and tiles match one to one until the write after the finalize step breaks that.
      tiles[i] = {word(rng), word(rng), false, 1, static_cast<std::int32_t>(i) + 1, word(rng)};
      links[i].tvlID = static_cast<std::int32_t>(i) + 1;
      links[i].nodeID = word(rng);
      for (std::int32_t& w : links[i].data) w = word(rng);
    }
    kLogic.UpdateTavelLayout(image, {static_cast<std::int32_t>(n), word(rng), word(rng), real(rng)}, tiles,
                             links);
    const std::int32_t feedback[] = {word(rng), word(rng)};
    kLogic.UpdateFeedbackSettings(image, feedback);
    kLogic.FinalizeUserSettings(image, 0.24);
    // The mover record has a single MaxRxySpeed, so the Update call cannot store two different
    // speeds. The bytes are written directly, and only after the other calls, so that none of them
    // replaces the value.
    zelk::test::write_f64(image, 22336, real(rng));                   // max_rx_speed unlike max_ry_speed
    // Link records are 528 bytes apart, so record 1 starts at 24528. Giving it id 1 makes it share
    // a tile with record 0, which is possible only when at least two records exist.
    if (n > 1) zelk::test::write_i32(image, 24000 + 528 + 4 * 0, 1);  // record 1 names tile 1 too
    expect_stable(image);
  }
}

TEST_F(ZelkCli, RebuildsTrajectoryTablesWithEveryEdgeOfTheRecords) {
  // The three records cover the edges: no points on two active axes, 1025 points, which is one
  // more than a block of 1024 holds and so needs a second block per axis, and three points with no
  // active axis.
  std::vector<zelk::ZelkTrajectoryData> records = {
      trajectory(7, 0, {true, false, true}), trajectory(8, 1025, {false, true, false, false, false, true}),
      trajectory(9, 3, {})};
  records[0].description = {};
  // The byte 0xE9 is not valid UTF-8 on its own, so these 200 bytes survive only if the document
  // carries bytes as the characters U+0000 to U+00FF.
  records[1].description = std::vector<std::uint8_t>(200, 0xE9);
  records[2].description = std::vector<std::uint8_t>(250, 'x');
  records[2].description[3] = 0;  // a zero inside stays
  // JSON has no number for NaN or the infinities, so the document writes them as strings, and
  // build must turn them back into the same values.
  records[1].trajPoints[5].posData[1] = std::numeric_limits<double>::quiet_NaN();
  records[1].trajPoints[6].posData[1] = -std::numeric_limits<double>::infinity();
  // The shortest decimal of this float32 reads as a float64 halfway between it and its neighbour.
  records[1].trajPoints[7].posData[5] = static_cast<double>(std::bit_cast<float>(0x15AE43FDU));
  // Negative zero compares equal to zero, so a lost sign shows only in the comparison of bytes.
  records[1].trajPoints[8].posData[5] = -0.0;
  // The image holds the interval as a float32, whose exact value is slightly above 0.1. The dump
  // must still print 0.1, not the longer digits of the widened number.
  records[1].timeIntervalSecs = 0.1;
  const Image image = trajectory_image(records);
  expect_stable(image);
  // A pool with stray values, a NaN payload and a reserved word: the table is
  // left as dumped, so the base keeps them all.
  Image noisy = image;
  // Offset 4 lies between the count and the descriptors, which start at 8.
  zelk::test::write_u32(noisy, 4, 0xDEADBEEF);
  // This is the last slot of block 1, at 17928 + 4096 + 4092 = 26116, where no point of a record
  // is stored.
  zelk::test::write_u32(noisy, 17928 + 4096 * 1 + 4 * 1024 - 4, 0x7FA00001);
  // Block 1700 lies far beyond the few blocks these records take. The bits are 1.0 as a float32.
  zelk::test::write_u32(noisy, 17928 + 4096 * 1700, 0x3F800000);
  expect_stable(noisy);

  save("t.bin", image);
  ASSERT_EQ(zelk({"dump", path("t.bin"), "-o", path("t.json")}).status, 0);
  const std::string document = read_text(path("t.json"));
  EXPECT_THAT(document, HasSubstr("\"timeIntervalSecs\": 0.1,"));
  // This is point 5 of the second record: axis 1 was set to NaN, axis 5 holds 0.1 * 5 + 5 = 5.5,
  // and the inactive axes print as 0.
  EXPECT_THAT(document, HasSubstr("[0, \"NaN\", 0, 0, 0, 5.5, 0]"));
  EXPECT_THAT(document, HasSubstr("\"-Infinity\""));
  EXPECT_THAT(document, HasSubstr("7.038531e-26"));
  // The zero at index 3 is escaped and the text goes on after it, so a description does not end at
  // its first zero byte.
  EXPECT_THAT(document, HasSubstr("\"description\": \"xxx\\u0000xxxx"));
  EXPECT_THAT(document, HasSubstr("\"description\": \"\","));
}

// Seeded random tables: any count, axes, lengths and float32 values,
// non-finite ones and descriptions of any bytes among them.
TEST_F(ZelkCli, RebuildsSeededRandomTables) {
  std::mt19937 rng(11);
  // Both limits are inclusive, so pick(0, 6) can give an empty table and pick(0, 255) covers every
  // byte.
  const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  const auto value = [&] {
    const std::uint32_t bits = std::uniform_int_distribution<std::uint32_t>()(rng);
    return static_cast<double>(std::bit_cast<float>(bits));  // every float32, NaN and infinities included
  };
  const auto description = [&] {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(pick(0, 250)));
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(pick(0, 255));
    return bytes;
  };
  for (int round = 0; round < 2; ++round) {
    std::vector<zelk::ZelkTrajectoryData> trajectories(static_cast<std::size_t>(pick(0, 6)));
    for (zelk::ZelkTrajectoryData& t : trajectories) {
      // Eleven possible ids for up to six records allow negative and repeated ids, so the round
      // trip may not rely on an id being unique.
      t.trajID = pick(-5, 5);
      t.timeIntervalSecs = value();
      t.motionAxisMode = pick(0, 3);
      for (bool& active : t.activeAxis) active = pick(0, 1) == 1;
      t.description = description();
      // Up to 1500 points take at most two blocks per axis, so six trajectories on seven axes need
      // no more than 6 * 7 * 2 = 84 of the 1792 blocks and the pool cannot run out.
      t.trajPoints.resize(static_cast<std::size_t>(pick(0, 1500)));
      for (zelk::Zelk7DofData& p : t.trajPoints) {
        // Values go to active axes only; the others get 0, as in the trajectory helper.
        for (std::size_t a = 0; a < 7; ++a) p.posData[a] = t.activeAxis[a] ? value() : 0.0;
      }
    }
    expect_stable(trajectory_image(trajectories));
    std::vector<zelk::ZelkCamData> cams(static_cast<std::size_t>(pick(0, 6)));
    for (zelk::ZelkCamData& c : cams) {
      // At most 3000 values take three blocks, so six cams need no more than 18 of the 256 blocks.
      // The zeros given here and the fixed interval and factors are replaced by random values just
      // below.
      c = cam(pick(-5, 5), std::vector<double>(static_cast<std::size_t>(pick(0, 3000))), description());
      c.posIntervalm = value();
      c.velFactor = value();
      c.accelFactor = value();
      for (double& v : c.camPoints) v = value();
    }
    expect_stable(cam_image(cams));
  }
}

// A full pool: one trajectory of 262144 points on all 7 axes.
TEST_F(ZelkCli, RebuildsAFullPool) {
  // 262144 points fill 262144 / 1024 = 256 blocks per axis, and seven axes make 1792, so the last
  // value lands in the last slot of the pool.
  const Image image = trajectory_image({trajectory(1, 262144, {true, true, true, true, true, true, true})});
  save("full.bin", image);
  EXPECT_TRUE(rebuilt("full.bin") == image);
  const Outcome info = zelk({"info", path("full.bin")});
  EXPECT_THAT(info.out, HasSubstr("1792 of 1792 blocks used"));
}

TEST_F(ZelkCli, RebuildsCamTablesAndV113Images) {
  // The cams hold a value that is not a number, no values at all, and 1025 values, which is one
  // more than a block holds.
  const std::vector<zelk::ZelkCamData> cams = {cam(1, {0.25, 0.1, std::nan("")}, text_bytes("ramp")),
                                               cam(2, {}, {}), cam(3, std::vector<double>(1025, 1.5), {})};
  const Image cams_image = cam_image(cams);
  expect_stable(cams_image);
  save("c.bin", cams_image);
  ASSERT_EQ(zelk({"dump", path("c.bin"), "-o", path("c.json")}).status, 0);
  // Cam values stand one to a line in the document, and 0.1 keeps its short form although the
  // image stores it as a float32.
  EXPECT_THAT(read_text(path("c.json")),
              HasSubstr("\"camPoints\": [\n        0.25,\n        0.1,\n        \"NaN\""));

  // The image begins as patterned bytes, and the two Update calls then store the tables, so the
  // leading block still has content that only a base can bring back.
  Image v113 = zelk::test::patterned(zelk::test::kV113ImageSize);
  const std::vector<zelk::ZelkTrajectoryData> trajectories = {trajectory(4, 10, {true})};
  kLogic.UpdateTrajectorySettingsV113(v113, 1, trajectories);
  kLogic.UpdateCamSettingsV113(v113, static_cast<std::int32_t>(cams.size()), cams);
  save("v.bin", v113);
  EXPECT_TRUE(rebuilt("v.bin", {"--base", path("v.bin")}) == v113);
  // Without a base the leading block is zero.
  const Image fresh = rebuilt("v.bin");
  EXPECT_EQ(zelk::test::read_u32(fresh, 0), 0U);
  // The tables start at byte 120812. From there on the rebuilt image must match even without a
  // base, since the document describes them.
  EXPECT_TRUE(std::equal(fresh.begin() + 120812, fresh.end(), v113.begin() + 120812));
}

TEST_F(ZelkCli, MigratesThereAndBackToTheSameTables) {
  // 5000 points need five blocks per axis, as 4 * 1024 = 4096 is too few, so the runs that are
  // moved span several blocks. The second trajectory has neither points nor axes.
  const Image traj = trajectory_image({trajectory(1, 5000, {true, true}), trajectory(2, 0, {})});
  const Image cams = cam_image({cam(5, {1, 2, 3}, text_bytes("c"))});
  save("t.bin", traj);
  save("c.bin", cams);
  Image base = zelk::test::patterned(zelk::test::kV113ImageSize);
  save("base.bin", base);
  // In this direction --traj and --cam name inputs and -o the output. In the other direction,
  // further down, the same two options name the files to be written.
  ASSERT_EQ(zelk({"migrate", "--to-v113", "--traj", path("t.bin"), "--cam", path("c.bin"), "-o",
                  path("v.bin"), "--base", path("base.bin")})
                .status,
            0);
  const Image v113 = load("v.bin");
  EXPECT_TRUE(std::equal(v113.begin(), v113.begin() + 120812, base.begin()));  // the leading block is kept
  EXPECT_EQ(zelk::test::read_i32(v113, 120812), 2);                            // traj_count of the block
  EXPECT_EQ(zelk::test::read_i32(v113, 7478768), 1);                           // cam_count of the block
  // No base is given here, so the two images are made from the v1.13 image alone and must still
  // equal the originals byte for byte.
  ASSERT_EQ(zelk({"migrate", path("v.bin"), "--traj", path("t2.bin"), "--cam", path("c2.bin")}).status, 0);
  EXPECT_TRUE(load("t2.bin") == traj);
  EXPECT_TRUE(load("c2.bin") == cams);
}

// ---------------------------------------------------------------------------
// Building a machine

TEST_F(ZelkCli, BuildsAMachineIntoADirectoryAndFinalizesWithTheFactoryTileSize) {
  const Image user = machine_user_image();
  save("u.bin", user);
  ASSERT_EQ(zelk({"dump", path("u.bin"), "-o", path("u.json")}).status, 0);
  std::string document = read_text(path("u.json"));
  // Drop the finalize fields: --finalize computes them.
  const std::size_t finalize = document.find(",\n    \"finalize\"");
  // The cut runs from the comma before the finalize key up to the line that closes the user
  // section, so the remaining text is still valid JSON.
  document.erase(finalize, document.find("\n  }\n}") - finalize);
  // The section begins at the user key and is cut at its last brace, the one that closed the old
  // document. That leaves a complete user member to which the kind, the version and a cams array
  // can be added.
  const std::string user_section = document.substr(document.find("\"user\": {"));
  write_text("machine.json", "{\"kind\": \"machine\", \"version\": 1, " +
                                 user_section.substr(0, user_section.rfind('}')) +
                                 ", \"cams\": [{\"camID\": 4, \"posIntervalm\": 0.5, \"accelFactor\": 1, "
                                 "\"velFactor\": 1, \"description\": \"c\", \"camPoints\": [1, 2]}]}");
  // The other bytes of the factory image are zero. The tile size equals the 0.24 m that the sample
  // machine was finalized with, so the computed fields have to match those that were cut from the
  // document.
  Image factory(zelk::test::kFactoryImageSize);
  zelk::test::write_f64(factory, 32, 0.24);  // tavel_size
  save("factory.bin", factory);
  // This directory exists before the command runs, so its path needs no trailing slash to be taken
  // as a directory.
  std::filesystem::create_directory(path("out"));
  const Outcome built = zelk(
      {"build", path("machine.json"), "-o", path("out"), "--factory", path("factory.bin"), "--finalize"});
  ASSERT_EQ(built.status, 0) << built.err;
  // Equality with the original image shows that --finalize computed again what was removed from
  // the document.
  EXPECT_TRUE(load("out/user.bin") == user);
  EXPECT_EQ(zelk::test::read_i32(load("out/cam.bin"), 20), 4);  // cam_desc[0].cam_id

  // An output can also be given as kind=path, one -o for each image the document describes.
  const Outcome named = zelk({"build", path("machine.json"), "-o", "user=" + path("u2.bin"), "-o",
                              "cam=" + path("c2.bin"), "--factory", path("factory.bin"), "--finalize"});
  ASSERT_EQ(named.status, 0) << named.err;
  EXPECT_TRUE(load("u2.bin") == user);
  // The document describes a user and a cam image, but only one output is named, so the command is
  // refused with the missing one in its message.
  const Outcome unnamed = zelk({"build", path("machine.json"), "-o", "user=" + path("u3.bin")});
  EXPECT_EQ(unnamed.status, 2);
  EXPECT_THAT(unnamed.err, HasSubstr("no output named for the cam image"));

  // A trailing slash names a directory, made if it is not there, for one image as for several;
  // a document that is refused makes none.
  const Outcome made = zelk({"build", path("machine.json"), "-o", path("new/machine") + "/", "--factory",
                             path("factory.bin"), "--finalize"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_TRUE(load("new/machine/user.bin") == user);
  EXPECT_EQ(zelk::test::read_i32(load("new/machine/cam.bin"), 20), 4);
  // A document with no user section is enough here, because only the place of the output is
  // checked.
  write_text("user.json", "{\"kind\": \"user\", \"version\": 1}");
  ASSERT_EQ(zelk({"build", path("user.json"), "-o", path("one") + "/"}).status, 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(path("one/user.bin")));
  write_text("refused.json", "{\"kind\": \"user\", \"version\": 1, \"unknown\": 1}");
  EXPECT_EQ(zelk({"build", path("refused.json"), "-o", path("none") + "/"}).status, 2);
  // The unknown key is found before anything is made, so a refusal does not leave an empty
  // directory behind.
  EXPECT_FALSE(std::filesystem::exists(path("none")));
}

// ---------------------------------------------------------------------------
// Inspecting and patching

TEST_F(ZelkCli, InfoSummarisesEachImage) {
  save("u.bin", machine_user_image());
  // 2000 points need two blocks per axis, and two active axes make the 4 blocks expected below.
  // The duration counts intervals, not points: 1999 * 0.001 = 1.999 s.
  save("t.bin", trajectory_image({trajectory(7, 2000, {true, false, true})}));
  const Outcome info = zelk({"info", path("u.bin"), path("t.bin")});
  EXPECT_EQ(info.status, 0);
  EXPECT_THAT(info.out, HasSubstr("user image, 244016 bytes"));
  EXPECT_THAT(info.out, HasSubstr("address 192.168.1.20"));
  EXPECT_THAT(info.out, HasSubstr("movers: 8 of type 1"));
  EXPECT_THAT(info.out, HasSubstr("tiles: 12 on a 4 x 3 layout"));
  EXPECT_THAT(info.out, HasSubstr("feedback list: 3 5"));
  EXPECT_THAT(info.out, HasSubstr("finalized: yes"));
  EXPECT_THAT(info.out, HasSubstr("1 trajectory, 4 of 1792 blocks used"));
  EXPECT_THAT(info.out,
              HasSubstr("0: id 7 \"path 7\", axes 0 2, 2000 points every 0.001 s, duration 1.999 s"));
  const Outcome json = zelk({"info", "--json", path("t.bin")});
  EXPECT_THAT(json.out, HasSubstr("\"blocksUsed\": 4"));
  // The duration at the float32 interval's own digits, not the interval widened to float64.
  EXPECT_THAT(json.out, HasSubstr("\"durationSecs\": 1.999\n"));
}

TEST_F(ZelkCli, GetAndSetWorkByNameAndChangeOnlyThoseBytes) {
  const Image image = machine_user_image();
  save("u.bin", image);
  const Outcome got =
      zelk({"get", path("u.bin"), "glidon_count", "glidon_init_x[3]", "tavel_link[2].tvl_id"});
  EXPECT_EQ(got.status, 0);
  // Values come one to a line in the order they were asked for: the mover count, 3 * 0.24 + 0.12 =
  // 0.84, and the id of link record 2, which is 3.
  EXPECT_EQ(got.out, "8\n0.84\n3\n");
  ASSERT_EQ(
      zelk({"set", path("u.bin"), "glidon_init_x[3]=0.36", "glidon_type[3]=2", "-o", path("p.bin")}).status,
      0);
  const Image patched = load("p.bin");
  EXPECT_EQ(zelk::test::read_f64(patched, 19792 + 8 * 3), 0.36);
  EXPECT_EQ(zelk::test::read_i32(patched, 19192 + 4 * 3), 2);
  // The ranges include both ends. The float64 at 19792 + 24 covers bytes 19816 to 19823 and the
  // int32 at 19192 + 12 covers 19204 to 19207; a change anywhere else fails the test.
  EXPECT_TRUE(zelk::test::changed_outside(image, patched, {{19816, 19823}, {19204, 19207}}).empty());
  EXPECT_TRUE(load("u.bin") == image);  // the input is changed only in place

  // Aligned columns under a header: each row is its name, offset, type, value and document name.
  const Outcome fields = zelk({"fields", path("p.bin"), "glidon_type[?]"});
  std::vector<std::string> lines;
  std::istringstream rows(fields.out);
  for (std::string line; std::getline(rows, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 5U);
  EXPECT_THAT(lines[0], testing::MatchesRegex("FIELD +OFFSET  TYPE +VALUE +DOCUMENT NAME"));
  EXPECT_THAT(lines[4], testing::MatchesRegex("glidon_type\\[3\\] +19204  int32 +2 +GlidonType"));
  // The offset has five digits and the heading six letters, so their ends are compared instead of
  // their starts.
  EXPECT_EQ(lines[4].find("19204") + 5, lines[0].find("OFFSET") + 6);  // offsets stand right-aligned
  EXPECT_EQ(lines[4].find("int32"), lines[0].find("TYPE"));
  // The question mark stands for exactly one character, so the two-digit index 10 is not matched.
  EXPECT_THAT(fields.out, Not(HasSubstr("glidon_type[10]")));
}

// A NaN with a payload prints as NaN; setting that back keeps the payload.
// A stretch no operation reads prints as its bytes, whichever stretch the
// layout leaves spare first.
TEST_F(ZelkCli, SettingWhatGetPrintedChangesNoByte) {
  Image image = zelk::test::patterned(zelk::test::kUserImageSize);
  zelk::test::write_u32(image, 129608, 0x7FA00001);  // gap_position
  save("u.bin", image);
  const auto user = zelk::field_catalogue(zelk::ImageKind::user);
  const auto spare = std::find_if(user.begin(), user.end(), [](const auto& e) { return !e.interpreted; });
  // The iterator is dereferenced for its name below, so the test must stop if no entry is found.
  ASSERT_NE(spare, user.end());
  const std::vector<std::string> names{"gap_position", "default_z", "glidon_type[7]",
                                       std::string(spare->name), "max_estop_accel"};
  for (const std::string& name : names) {
    const Outcome got = zelk({"get", path("u.bin"), name});
    ASSERT_EQ(got.status, 0) << got.err;
    // The last character is the newline that get prints, which is not part of the value.
    const std::string value = got.out.substr(0, got.out.size() - 1);
    std::string assignment = name;
    assignment.append("=").append(value);
    // The file is changed in place and used again for the next name, so one wrong byte would also
    // show in the rounds that follow.
    ASSERT_EQ(zelk({"set", path("u.bin"), assignment, "--in-place"}).status, 0) << name;
    EXPECT_TRUE(load("u.bin") == image) << name << "=" << value;
  }
}

TEST_F(ZelkCli, DiffNamesEachDifferingFieldAndSummarisesStretches) {
  const Image image = machine_user_image();
  save("a.bin", image);
  Image changed = image;
  zelk::test::write_f64(changed, 19792 + 8 * 3, 0.36);
  // Four bytes here and one at 7000 fall in the same uninterpreted stretch, so diff reports them
  // as a single line with the total of 5 bytes.
  for (std::size_t b = 100; b < 104; ++b) changed[b] = 1;  // unused_96
  changed[7000] = 1;
  save("b.bin", changed);
  const Outcome same = zelk({"diff", path("a.bin"), path("a.bin")});
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, "");
  const Outcome differ = zelk({"diff", path("a.bin"), path("b.bin")});
  EXPECT_EQ(differ.status, 1);
  EXPECT_EQ(differ.out,
            "glidon_init_x[3]: 0.84 -> 0.36\n"
            "unused_96 (not interpreted): bytes 100-103, 7000 (5 bytes) differ\n");

  const Image traj = trajectory_image({trajectory(3, 10, {true}), trajectory(7, 2000, {true, false, true})});
  Image moved = traj;
  // Trajectory 1 takes blocks 1-2 for axis 0 and 3-4 for axis 2: point 1033 of axis 2 is block 4, slot 9.
  zelk::test::write_f32(moved, 17928 + 4096 * 4 + 4 * 9, 42.0F);
  // Block 1700 belongs to no trajectory, so there is no point to name and diff falls back on the
  // pool's own index.
  zelk::test::write_f32(moved, 17928 + 4096 * 1700, 1.0F);  // a pool value that no entry holds
  save("t1.bin", traj);
  save("t2.bin", moved);
  const Outcome pool = zelk({"diff", path("t1.bin"), path("t2.bin")});
  EXPECT_EQ(pool.status, 1);
  // The old value is 0.1 * 1033 + 2 = 105.3, and the point is found by trajectory id, not by its
  // place in the table.
  EXPECT_EQ(pool.out,
            "trajectories[id=7].trajPoints[1033][2]: 105.3 -> 42\n"
            "point_pool[1700][0]: 0 -> 1\n");
  // Each place is one that get takes, on either image.
  EXPECT_EQ(
      zelk({"get", path("t2.bin"), "trajectories[id=7].trajPoints[1033][2]", "point_pool[1700][0]"}).out,
      "42\n1\n");

  // Another id is another entry: one side's entry is absent on the other.
  Image renamed = traj;
  // Descriptors are 280 bytes apart from offset 8, so the id of the second one is at 8 + 280 + 76
  // = 364.
  zelk::test::write_i32(renamed, 8 + 280 * 1 + 76, 8);  // traj_desc[1].traj_id
  save("t3.bin", renamed);
  EXPECT_EQ(zelk({"diff", path("t1.bin"), path("t3.bin")}).out,
            "trajectories[id=7]: 2000 points, axes X Z -> absent\n"
            "trajectories[id=8]: absent -> 2000 points, axes X Z\n");
  // Images of different kinds cannot be compared, which is status 2 and not the 1 that stands for
  // a difference.
  EXPECT_EQ(zelk({"diff", path("a.bin"), path("t1.bin")}).status, 2);
}

// Entries are matched by id, not by position: the same trajectories in
// another order differ only where they stand and where their runs lie; a
// value beyond the other side's points shows as absent there.
TEST_F(ZelkCli, DiffMatchesEntriesByIdAndShowsOneSidedValuesAsAbsent) {
  zelk::ZelkTrajectoryData longer = trajectory(7, 3, {true, true});
  // The copied last point, index 2, holds 0.2 on axis 0 and 1.2 on axis 1. These are the two
  // values that the expected text shows as absent on the other side.
  longer.trajPoints.push_back(longer.trajPoints.back());
  save("a.bin", trajectory_image({trajectory(5, 2, {true}), trajectory(7, 3, {true, true})}));
  save("b.bin", trajectory_image({longer, trajectory(5, 2, {true})}));
  const Outcome run = zelk({"diff", path("a.bin"), path("b.bin")});
  EXPECT_EQ(run.status, 1);
  // In a.bin id 5 has block 0 and id 7 blocks 1 and 2; in b.bin id 7 has blocks 0 and 1 and id 5
  // block 2. The descriptor lines compare by position: descriptor 0 starts axis 0 at block 0 in
  // both files, so only its axis 1 is listed.
  EXPECT_EQ(run.out,
            "trajectories[id=5]: entry 0 -> entry 1\n"
            "trajectories[id=7]: entry 1 -> entry 0\n"
            "trajectories[id=7].trajPoints[3][0]: absent -> 0.2\n"
            "trajectories[id=7].trajPoints[3][1]: absent -> 1.2\n"
            "traj_desc[0].axis_start_block[1]: 0 -> 1\n"
            "traj_desc[1].axis_start_block[0]: 1 -> 2\n"
            "traj_desc[1].axis_start_block[1]: 2 -> 0\n");
}

// ---------------------------------------------------------------------------
// Refusals: status 2, one line naming the file or path, nothing written.

struct Refusal {
  // A label for the test report only; it takes no part in the check.
  const char* what;
  std::string document;
  // A part of the expected error text, so it need not repeat the temporary path.
  std::string message;
};

// GoogleTest finds this by the type's namespace and prints the label, where it would otherwise
// print the object's raw bytes.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.what; }

// The argument is the text between the brackets: whole cam objects, separated by commas.
std::string cams_document(const std::string& cams) {
  return "{\"kind\": \"cam\", \"version\": 1, \"cams\": [" + cams + "]}";
}

// These are the members of a cam without its braces and without camPoints, which the caller adds.
// The empty description comes last, so a test can drop the final two characters and put another
// string there.
const std::string kCam =
    "\"camID\": 1, \"posIntervalm\": 0.5, \"accelFactor\": 1, \"velFactor\": 1, \"description\": \"\"";

// n copies of `entry`, separated by commas.
std::string repeated(const std::string& entry, std::size_t n) {
  std::string out;
  // Room for one comma more than is needed is reserved, so joining millions of entries does not
  // reallocate.
  out.reserve(n * (entry.size() + 1));
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) out += ',';
    out += entry;
  }
  return out;
}

std::string zeros(std::size_t n) {
  // The count starts at one, so n must be at least 1; zeros(3) gives 0,0,0.
  std::string out = "0";
  for (std::size_t i = 1; i < n; ++i) out += ",0";
  return out;
}

// Trajectories of one active axis; the last one's points are `last_points`.
std::string trajectories_document(std::size_t count, const std::string& last_points) {
  std::string records;
  for (std::size_t i = 0; i < count; ++i) {
    records +=
        std::string(i == 0 ? "" : ", ") +
        "{\"trajID\": 1, \"timeIntervalSecs\": 0.1, \"motionAxisMode\": 0, \"activeAxis\": [true, false, "
        "false, false, false, false, false], \"description\": \"\", \"trajPoints\": " +
        (i + 1 == count ? last_points : std::string("[]")) + "}";
  }
  return "{\"kind\": \"trajectory\", \"version\": 1, \"trajectories\": [" + records + "]}";
}

std::string seventeen_points_then(const std::string& point) {
  std::string points = "[";
  // The seventeen valid points have indices 0 to 16, which puts the point under test at index 17,
  // the number the expected path contains.
  for (int i = 0; i < 17; ++i) points += "[0, 0, 0, 0, 0, 0, 0], ";
  return points + point + "]";
}

class BuildRefusals : public zelk::test::Cli, public testing::WithParamInterface<Refusal> {};

TEST_P(BuildRefusals, NameThePlaceAndWriteNothing) {
  write_text("doc.json", GetParam().document);
  // The output already exists with known bytes, so the comparison of listings also catches a file
  // that was emptied or replaced before the document was refused.
  save("out.bin", Image(10, 7));
  const auto before = listing();
  const Outcome run = zelk({"build", path("doc.json"), "-o", path("out.bin")});
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr(GetParam().message));
  // Exactly one newline means the message is a single line, even when the document spans several.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  // In this tool's words, never the parser's advice on its own API.
  EXPECT_THAT(run.err, Not(HasSubstr("The JSON")));
  EXPECT_THAT(run.err, Not(HasSubstr("get_")));
  // The listing includes hidden files, so a temporary file left behind fails the test too. The
  // captured output of the command lies outside the directory and does not disturb it.
  EXPECT_EQ(listing(), before);
}

// Line and column count from 1: a value followed by a space and 5 has 15 characters before the
// space, so the extra text is at 1:17. The entries of the 65-cam case are empty objects, yet the
// message is about their number, so the count is checked first. The UTF-16 text is built with its
// length, 6, to keep its zero bytes. In the full-pool case 262144 values fill all 256 blocks, and
// a cam without values still needs one.
INSTANTIATE_TEST_SUITE_P(
    Documents, BuildRefusals,
    testing::Values(
        Refusal{"not JSON", "{\n  \"kind\": \"cam\",\n  \"version\": 1 \"cams\": []\n}", "doc.json:3:"},
        Refusal{"nested too deeply", std::string(100000, '[') + std::string(100000, ']'), "doc.json:1:"},
        Refusal{"a string for a number",
                trajectories_document(4, seventeen_points_then("[0, 0, \"x\", 0, 0, 0, 0]")),
                "/trajectories/3/trajPoints/17/2: expected a number, got \"x\""},
        Refusal{"a point of six", trajectories_document(1, "[[0, 0, 0, 0, 0, 0]]"),
                "/trajectories/0/trajPoints/0: expected 7 entries, got 6"},
        Refusal{"an unknown key", cams_document("{" + kCam + ", \"camPoints\": [], \"camIDs\": 2}"),
                "/cams/0/camIDs: unknown key \"camIDs\""},
        Refusal{"beyond int32",
                cams_document(
                    "{\"camID\": 3000000000, \"posIntervalm\": 0.5, \"accelFactor\": 1, \"velFactor\": 1, "
                    "\"description\": \"\", \"camPoints\": []}"),
                "/cams/0/camID: 3000000000 does not fit an int32"},
        Refusal{"a repeated key", cams_document("{" + kCam + ", \"camPoints\": [], \"camID\": 5.0}"),
                "/cams/0/camID: key \"camID\" appears twice"},
        Refusal{"a real number for an int32",
                cams_document("{\"camID\": 5.0, \"posIntervalm\": 0.5, \"accelFactor\": 1, \"velFactor\": 1, "
                              "\"description\": \"\", \"camPoints\": []}"),
                "/cams/0/camID: expected an int32, got 5.0"},
        Refusal{"beyond float32", cams_document("{" + kCam + ", \"camPoints\": [1e39]}"),
                "/cams/0/camPoints/0: 1e+39 does not fit a float32"},
        Refusal{"a character beyond a byte",
                cams_document("{" + kCam.substr(0, kCam.size() - 2) + "\"\\u0100\", \"camPoints\": []}"),
                "/cams/0/description: character 0 lies beyond U+00FF"},
        Refusal{"an unknown kind", "{\"kind\": \"cams\", \"version\": 1}", "/kind: expected \"user\""},
        Refusal{"a newer version", "{\"kind\": \"cam\", \"version\": 2, \"cams\": []}",
                "doc.json: /version: version 2 is newer than this zelk reads (version 1); a newer zelk "
                "builds it"},
        Refusal{"an older version", "{\"kind\": \"cam\", \"version\": 0, \"cams\": []}",
                "/version: this zelk reads version 1, got 0"},
        Refusal{"a version in words", "{\"kind\": \"cam\", \"version\": \"1\", \"cams\": []}",
                "/version: this zelk reads version 1, got \"1\""},
        Refusal{"no version", "{\"kind\": \"cam\", \"cams\": []}", "missing required key \"version\""},
        Refusal{"65 trajectories", trajectories_document(65, "[]"),
                "/trajectories: 65 entries exceed the 64 trajectory descriptors"},
        Refusal{"65 cams", cams_document(repeated("{}", 65)),
                "/cams: 65 entries exceed the 64 cam descriptors"},
        Refusal{"an integer beyond 64 bits",
                cams_document("{\"camID\": 100000000000000000000, \"posIntervalm\": 0.5, \"accelFactor\": 1, "
                              "\"velFactor\": 1, \"description\": \"\", \"camPoints\": []}"),
                "/cams/0/camID: 100000000000000000000 does not fit an int32"},
        Refusal{"a magnitude beyond float64", cams_document("{" + kCam + ", \"camPoints\": [0, -1e400]}"),
                "/cams/0/camPoints/1: -1e400 does not fit a float32"},
        Refusal{"an integer beyond float32",
                cams_document("{" + kCam + ", \"camPoints\": [1" + std::string(39, '0') + "]}"),
                "/cams/0/camPoints/0: 1" + std::string(39, '0') + " does not fit a float32"},
        Refusal{"a version beyond 64 bits",
                "{\"kind\": \"cam\", \"version\": 18446744073709551616, \"cams\": []}",
                "/version: this zelk reads version 1, got 18446744073709551616"},
        Refusal{"UTF-16", std::string("\xFF\xFE{\0}\0", 6),
                "doc.json: the text is UTF-16 (it begins with the byte-order mark FF FE)"},
        Refusal{"not UTF-8", "{\"kind\": \"cam\",\n \"version\": \"\xE9\"}",
                "doc.json:2:14: not JSON: a byte that is not UTF-8"},
        Refusal{"a value and more", "{\"kind\": \"cam\"} 5",
                "doc.json:1:17: not JSON: more text after the value"},
        Refusal{"a number and more", "5 6", "doc.json:1:3: not JSON: more text after the value"},
        Refusal{"a comma too many", "{\"kind\": \"cam\",}",
                "doc.json:1:16: not JSON: a comma, colon, bracket or brace is missing or out of place"},
        Refusal{"a full pool",
                cams_document("{" + kCam + ", \"camPoints\": [" + zeros(262144) + "]}, {" + kCam +
                              ", \"camPoints\": []}"),
                "/cams/1: needs 1 blocks of point_pool, but the records before it take 256 of its 256"}));

// A byte-order mark is ignored, as JSON allows; numbers that JSON allows
// beyond what the parser holds are read as their field's type reads them.
TEST_F(ZelkCli, ReadsAByteOrderMarkAndNumbersBeyond64Bits) {
  // The first two numbers exceed a 64-bit integer but fit a float32. 1e-400 is smaller than any
  // float64 and is read as 0, not refused.
  const std::string document = cams_document("{" + kCam + ", \"camPoints\": [100000000000000000000, -1" +
                                             std::string(30, '0') + ", 1e-400, 1]}");
  write_text("plain.json", document);
  write_text("marked.json", "\xEF\xBB\xBF" + document);
  ASSERT_EQ(zelk({"build", path("plain.json"), "-o", path("plain.bin")}).status, 0);
  const Outcome marked = zelk({"build", path("marked.json"), "-o", path("marked.bin")});
  ASSERT_EQ(marked.status, 0) << marked.err;
  const Image image = load("marked.bin");
  // Equality with the unmarked build shows that the three leading bytes change nothing in the
  // result.
  EXPECT_TRUE(image == load("plain.bin"));
  constexpr std::size_t kCamPool = 14344;  // point_pool[0][0] of the cam image
  EXPECT_EQ(zelk::test::read_f32(image, kCamPool), 1e20F);
  EXPECT_EQ(zelk::test::read_f32(image, kCamPool + 4), -1e30F);
  EXPECT_EQ(zelk::test::read_f32(image, kCamPool + 8), 0.0F);
  EXPECT_EQ(zelk::test::read_f32(image, kCamPool + 12), 1.0F);
}

// Every array's length is checked against its limit before an entry is
// looked at or anything is kept for it: under a cap on memory that the
// parser's own share of these documents fits in, and storage sized by the
// stated lengths (37 times the text) does not.
TEST_F(ZelkCli, RefusesArraysLongerThanTheirLimitBeforeReadingThem) {
  // An image of zeros gives a dump whose arrays are empty, and user_with depends on that to find
  // the place for its entries.
  save("u.bin", Image(zelk::test::kUserImageSize));
  ASSERT_EQ(zelk({"dump", path("u.bin"), "-o", path("u.json")}).status, 0);
  const std::string user = read_text(path("u.json"));
  const auto user_with = [&](const std::string& key, const std::string& entries) {
    std::string out = user;
    const std::string empty = "\"" + key + "\": []";
    // A key that is not in the dump with an empty array would make the replace below throw, so it
    // is named here first.
    EXPECT_NE(out.find(empty), std::string::npos) << key;
    out.replace(out.find(empty), empty.size(), "\"" + key + "\": [" + entries + "]");
    return out;
  };
  // This is 10 * 1048576 = 10485760, the number in the messages; half of it is 5242880.
  const std::size_t many = std::size_t{10} << 20;
  struct Case {
    const char* what;
    std::string document;
    std::string message;
  };
  // The entries are plain zeros or empty objects, not valid records, so a message about the length
  // proves that no entry was examined first. Three cases exceed their limit by only one: 201 of
  // 200 twice, and 8 of 7. The pool limits are blocks times 1024, as in 1792 * 1024 = 1835008.
  const std::vector<Case> cases = {
      {"5 million trajectories",
       "{\"kind\": \"trajectory\", \"version\": 1, \"trajectories\": [" + repeated("{}", many / 2) + "]}",
       "/trajectories: 5242880 entries exceed the 64 trajectory descriptors"},
      {"10 million points", trajectories_document(1, "[" + repeated("0", many) + "]"),
       "/trajectories/0/trajPoints: 10485760 entries exceed the 1835008 values of point_pool"},
      {"10 million cam values", cams_document("{" + kCam + ", \"camPoints\": [" + repeated("0", many) + "]}"),
       "/cams/0/camPoints: 10485760 entries exceed the 262144 values of point_pool"},
      {"201 tiles", user_with("layoutInfo", repeated("0", 201)),
       "/user/layoutInfo: 201 entries exceed the 200 tile slots"},
      {"201 tile links", user_with("tavelLinkInfo", repeated("0", 201)),
       "/user/tavelLinkInfo: 201 entries exceed the 200 tile link records"},
      {"8 feedback codes", user_with("feedbackAry", repeated("0", 8)),
       "/user/feedbackAry: 8 entries exceed the 7 feedback slots"},
  };
  const std::string cap = zelk::test::address_cap("600000");
  for (const Case& c : cases) {
    write_text("doc.json", c.document);
    // The script runs inside the directory, so plain file names are enough. A tool killed by a
    // signal would give 128 or more, so status 2 means that it refused the document by itself
    // under the cap.
    const Outcome run = bash(cap + "$ZELK build doc.json -o out.bin");
    EXPECT_EQ(run.status, 2) << c.what;
    EXPECT_THAT(run.err, HasSubstr(c.message)) << c.what;
  }
  EXPECT_FALSE(std::filesystem::exists(path("out.bin")));
}

TEST_F(ZelkCli, RefusesTheLibrarysRefusalsWithThePathOfTheRecord) {
  save("u.bin", machine_user_image());
  ASSERT_EQ(zelk({"dump", path("u.bin"), "-o", path("u.json")}).status, 0);
  std::string document = read_text(path("u.json"));
  // The 16 characters replaced are the key, the colon, the space and the number 12. The tile array
  // keeps its 12 entries and passes the length check, so the refusal has to come from the
  // library's own check of the count.
  document.replace(document.find("\"tavelCount\": 12"), 16, "\"tavelCount\": 201");
  write_text("u.json", document);
  const Outcome run = zelk({"build", path("u.json"), "-o", path("out.bin")});
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err,
              HasSubstr("/user/basicInfo: UpdateTavelLayout: tavelCount 201 exceeds the 200 tile slots"));
}

TEST_F(ZelkCli, RefusesBadFilesAndArgumentsWithStatusTwo) {
  // The file can be read, but its length of 123 bytes matches no kind of image.
  save("odd.bin", Image(123));
  save("u.bin", machine_user_image());
  std::filesystem::create_directory(path("dir"));
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Some of these name u.bin with --in-place, and others name outputs that do not exist yet, so
  // the listing compared at the end covers both a changed input and a new file.
  const std::vector<Case> cases = {
      {{"info", path("odd.bin")}, "odd.bin': 123 bytes is no known image length (244016 user"},
      {{"info", path("missing.bin")}, "missing.bin': cannot read: No such file or directory"},
      {{"dump", path("dir")}, "dir': is a directory, not a file"},
      {{"get", path("u.bin"), "glidon_typo"}, "\"glidon_typo\" names no field of the user image"},
      {{"set", path("u.bin"), "glidon_count=3000000000", "--in-place"},
       "takes a whole number from -2147483648"},
      {{"set", path("u.bin"), "gap_pair[0]=1e39", "--in-place"},
       "gap_pair[0]=1e39: 1e39 does not fit a float32 (at most 3.4028235e+38 in magnitude)"},
      {{"set", path("u.bin"), "glidon_count=1"}, "give either -o OUT or --in-place"},
      {{"build", path("missing.json"), "-o", path("x.bin")}, "missing.json': cannot read"},
      {{"migrate", "--to-v113", "--traj", path("u.bin"), "--cam", path("u.bin"), "-o", path("v.bin")},
       "u.bin' is a user image, not a trajectory image"},
      {{"migrate", path("u.bin"), "--traj", path("t.bin"), "--cam", path("t.bin")},
       "u.bin' is a user image, not a v1.13 image"},
      {{"frobnicate"}, ""},
  };
  // Taken after the setup and before the first command, so only the commands can cause a
  // difference.
  const auto before = listing();
  for (const Case& c : cases) {
    const Outcome run = zelk(c.args);
    EXPECT_EQ(run.status, 2) << c.args[0] << " " << run.err;
    EXPECT_THAT(run.err, HasSubstr(c.message));
    // This word appears in the runtime's message when an exception escapes main, so a crash is not
    // mistaken for a refusal.
    EXPECT_THAT(run.err, Not(HasSubstr("terminate")));
  }
  EXPECT_EQ(listing(), before);
}

}  // namespace
