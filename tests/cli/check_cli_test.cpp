// zelk check: the library's findings as lines or JSON, and its exit status.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>
#include <zelk/zelk.hpp>

#include "cli/cli_fixture.hpp"
#include "cli/cli_images.hpp"
#include "support/image_bytes.hpp"

namespace {

using testing::HasSubstr;
using zelk::test::Image;

// Stores small images in the test's temporary directory, runs the check command on them as a
// separate process, and compares its exit status and printed text. The tests expect status 0 when
// nothing is found, 1 when a finding fails the run, and 2 when the arguments cannot be checked.
// save_machine writes user.bin and cam.bin under fixed names, so it has to run before the command
// that reads them, and a second call replaces both.
class ZelkCheck : public zelk::test::Cli {
 protected:
  // A finalized user image of the given address, a cam table of zeros.
  void save_machine(std::int32_t octet) {
    Image user(zelk::test::kUserImageSize, 0);
    zelk::ZelkSysConfig system;
    // The octet is an int32, so a value such as 300, which no byte holds, reaches the image and is
    // left for check to find.
    system.EIPAddress = {192, 168, 1, octet};
    const zelk::Logic logic;
    logic.UpdateSystemSettings(user, system);
    logic.FinalizeUserSettings(user, 0.24);
    save("user.bin", user);
    save("cam.bin", Image(zelk::test::kCamImageSize, 0));
  }
};

TEST_F(ZelkCheck, PrintsEachFindingAndFailsOnAnError) {
  save_machine(300);
  const zelk::test::Outcome failing = zelk({"check", path("user.bin"), path("cam.bin")});
  EXPECT_EQ(failing.status, 1) << failing.err;
  EXPECT_THAT(failing.out, HasSubstr(path("user.bin") + ": address-octet: eip_address[3]: "));
  EXPECT_THAT(failing.out, HasSubstr("300"));

  // The same two names are written again, so this run sees only the address ending in 20. The
  // empty output shows that the zeroed cam table gives no finding either.
  save_machine(20);
  const zelk::test::Outcome passing = zelk({"check", path("user.bin"), path("cam.bin")});
  EXPECT_EQ(passing.status, 0) << passing.out << passing.err;
  EXPECT_EQ(passing.out, "");
}

TEST_F(ZelkCheck, JsonGivesNumbersAndNullsAndTheSkippedChecks) {
  save_machine(300);
  const zelk::test::Outcome outcome = zelk({"check", path("user.bin"), "--json"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_THAT(outcome.out, HasSubstr("\"rule\": \"address-octet\""));
  EXPECT_THAT(outcome.out, HasSubstr("\"entry\": 3"));
  EXPECT_THAT(outcome.out, HasSubstr("\"id\": null"));
  EXPECT_THAT(outcome.out, HasSubstr("\"related\": []"));
  EXPECT_THAT(outcome.out, HasSubstr("\"skipped\""));
}

TEST_F(ZelkCheck, CannotRunIsStatusTwo) {
  save_machine(20);
  // The address ends in 20, which passes above, so status 2 comes from the arguments: the user
  // image given twice, a cam image as the factory image, an --error-on word that is refused, and a
  // missing file.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"check", path("user.bin"), path("user.bin")},
        {"check", path("user.bin"), "--factory", path("cam.bin")},
        {"check", path("user.bin"), "--error-on", "note"},
        {"check", path("missing.bin")}}) {
    const zelk::test::Outcome outcome = zelk(args);
    EXPECT_EQ(outcome.status, 2) << args.back();
    EXPECT_THAT(outcome.err, HasSubstr("zelk check")) << args.back();
  }
}

// The pool-run rules' examples of the check page's rule table, each named at the
// field that holds the run's first block.
TEST_F(ZelkCheck, FindsRunsThatShareABlockOrLeaveThePool) {
  // One active axis with five points needs one block, so the table gives the two runs blocks 0 and
  // 1. Storing 0 for the second puts both in block 0.
  const std::array<bool, 7> x{true, false, false, false, false, false, false};
  Image table =
      zelk::test::trajectory_image({zelk::test::trajectory(1, 5, x), zelk::test::trajectory(2, 5, x)});
  zelk::write_field(table, zelk::find_field(zelk::ImageKind::trajectory, "traj_desc[1].axis_start_block[0]"),
                    std::int32_t{0});
  save("traj.bin", table);
  // Two values fill part of one block, so start block 256 alone puts the run outside, one past the
  // last block, 255.
  Image cams =
      zelk::test::cam_image({zelk::test::cam(1, {0.0, 1.0}, {}), zelk::test::cam(2, {0.0, 1.0}, {})});
  zelk::write_field(cams, zelk::find_field(zelk::ImageKind::cam, "cam_desc[1].start_block"),
                    std::int32_t{256});
  save("cam.bin", cams);

  const zelk::test::Outcome outcome = zelk({"check", path("traj.bin"), path("cam.bin")});
  EXPECT_EQ(outcome.status, 1) << outcome.err;
  EXPECT_EQ(
      outcome.out,
      path("traj.bin") +
          ": run-overlap: traj_desc[1].axis_start_block[0] (id 2): trajectory 2 (traj_desc[1]) axis X: its "
          "run, "
          "blocks 0 to 0, shares blocks with the run of trajectory 1 (traj_desc[0]) axis X (blocks 0 to "
          "0)\n" +
          path("cam.bin") +
          ": run-outside-pool: cam_desc[1].start_block (id 2): cam 2 (cam_desc[1]): its run of 2 points, "
          "blocks 256 "
          "to 256, reaches outside blocks 0 to 255 of point_pool\n");
}

}  // namespace
