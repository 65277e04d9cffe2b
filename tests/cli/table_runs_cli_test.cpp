// Every command that reads a motion table's runs accepts and refuses the
// images that the table's Get does, with the Get's message.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <zelk/zelk.hpp>

#include "cli/cli_fixture.hpp"
#include "support/image_bytes.hpp"

namespace {

using zelk::test::Image;

class ZelkTableRuns : public zelk::test::Cli {};

TEST_F(ZelkTableRuns, RunsThatShareABlockAreRefusedByEveryCommandAsByTheGet) {
  // Two cams whose runs the second's start block makes share block 0.
  Image cam(zelk::test::kCamImageSize, 0);
  std::vector<zelk::ZelkCamData> cams(2);
  cams[0].camPoints.assign(10, 1.0);
  cams[1].camPoints.assign(10, 2.0);
  zelk::Logic{}.UpdateCamSettings(cam, 2, cams);
  zelk::test::write_i32(cam, 8 + 224 + 0, 0);  // cam_desc[1].start_block
  save("cam.bin", cam);

  std::vector<zelk::ZelkCamData> read;
  std::string by_get;
  try {
    zelk::Logic{}.GetCamSettings(cam, read);
  } catch (const zelk::out_of_range& e) {
    by_get = e.what();
  }
  ASSERT_THAT(by_get, testing::HasSubstr("share no block"));

  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"info", path("cam.bin")}, {"dump", path("cam.bin")}}) {
    const zelk::test::Outcome outcome = zelk(command);
    EXPECT_EQ(outcome.status, 2) << command[0];
    EXPECT_THAT(outcome.err, testing::HasSubstr(by_get)) << command[0];
  }
  // The pictures show what they can, and say in the Get's words why the
  // entries are not drawn.
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"report", path("cam.bin"), "-o", path("report.html")},
        {"plot", path("cam.bin"), "-o", path("p.svg")}}) {
    const zelk::test::Outcome outcome = zelk(command);
    EXPECT_EQ(outcome.status, 0) << command[0] << outcome.err;
    EXPECT_THAT(read_text(command.back()), testing::HasSubstr("cannot be drawn: " + by_get)) << command[0];
  }
}

}  // namespace
