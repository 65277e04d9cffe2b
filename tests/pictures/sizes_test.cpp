// The pictures at every size, as Chromium lays them out: a page and its
// pictures at a phone's, a laptop's and a desktop's width, a picture on its
// own in a window narrower than it, the legend's swatches in a screenshot,
// the labels of a dense floor by their boxes, and the words that the pages
// say about the check.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>
#include <zelk/zelk.hpp>

#include "cli/cli_fixture.hpp"
#include "pictures/browser.hpp"
#include "pictures/floors.hpp"

namespace {

using testing::HasSubstr;
using testing::Not;
using zelk::test::Image;
using zelk::test::Outcome;

const zelk::Logic kLogic;
constexpr int kWidths[] = {390, 1100, 1920};

class PicturesAtEveryWidth : public zelk::test::Cli {
 protected:
  void SetUp() override {
    Cli::SetUp();
    chromium_ = zelk::test::find_chromium();
    ASSERT_FALSE(chromium_.empty()) << "no chromium on PATH: scripts/install-deps.sh installs it, or set "
                                       "ZELK_CHROMIUM to a Chromium executable";
  }

  // The example machine, built and finalized with 0.24 m tiles, and the
  // large floor, named as a user names them so that no machine's paths show.
  void build_floors() {
    save("factory.bin", zelk::test::factory_image());
    save("floor.bin", zelk::test::large_floor());
    std::filesystem::create_directories(path("machine"));
    const Outcome built = zelk({"build", ZELK_SOURCE_DIR "/examples/machine.json", "-o", path("machine"),
                                "--factory", path("factory.bin"), "--finalize"});
    ASSERT_EQ(built.status, 0) << built.err;
  }

  // What kPictureScript measures of `file` at `width` pixels.
  simdjson::dom::element measure(const std::string& file, int width) {
    json_ = zelk::test::measured(chromium_, path(file), width, path(""), zelk::test::kPictureScript);
    EXPECT_FALSE(json_.empty()) << "Chromium measured nothing of " << file << " at " << width << " px\n"
                                << read_text(path("chromium.err"));
    return parser_.parse(json_.empty() ? std::string("{}") : json_).value();
  }

  // A screenshot of `file` at `width` x `height`, kept among the artifacts as `name`.
  zelk::test::Picture screenshot(const std::string& file, int width, int height, const std::string& name) {
    const auto [opened, window] = zelk::test::at_width(path(file), width, path(""));
    const std::string shot = path(name);
    EXPECT_EQ(zelk::test::run_chromium(chromium_, "--screenshot=" + shot, opened, path(""), path("shot.out"),
                                       std::to_string(window) + "," + std::to_string(height)),
              0)
        << read_text(path("chromium.err"));
    std::filesystem::create_directories(ZELK_ARTIFACT_DIR);
    std::filesystem::copy_file(shot, std::string(ZELK_ARTIFACT_DIR "/") + name,
                               std::filesystem::copy_options::overwrite_existing);
    return zelk::test::read_png(shot);
  }

  // Every picture of the measurement within its container and at most its
  // natural size, its texts inside it and its labels apart.
  static void expect_fitting(const simdjson::dom::element& m, const std::string& what) {
    EXPECT_LE(m["scrollWidth"].get_int64().value(), m["width"].get_int64().value()) << what;
    for (const simdjson::dom::element picture : m["pictures"].get_array()) {
      const std::string id(picture["id"].get_string().value());
      const double width = picture["width"].get_double().value();
      EXPECT_GT(width, 0.0) << what << " " << id;
      EXPECT_LE(width, picture["container"].get_double().value() + 0.5) << what << " " << id;
      EXPECT_LE(width, picture["natural"].get_double().value() + 0.5) << what << " " << id;
      EXPECT_EQ(picture["outside"].get_array().size(), 0U)
          << what << " " << id << ": texts outside the picture " << simdjson::to_string(picture["outside"]);
      EXPECT_EQ(picture["touching"].get_array().size(), 0U)
          << what << " " << id << ": labels that touch " << simdjson::to_string(picture["touching"]);
    }
  }

  std::string chromium_;
  simdjson::dom::parser parser_;
  std::string json_;
};

// The example's report, the large floor's and the trajectory table's at each
// width: nothing wider than the window, every picture within its container
// (scaled down, never up), its texts inside it and no two labels touching.
// The screenshots are kept, those at 1100 px for the README.
TEST_F(PicturesAtEveryWidth, PagesFitAPhoneALaptopAndADesktop) {
  build_floors();
  ASSERT_EQ(bash("$ZELK report machine/user.bin --factory factory.bin -o example.html && "
                 "$ZELK report floor.bin --factory factory.bin -o floor.html && "
                 "$ZELK report machine/trajectory.bin -o trajectory.html")
                .status,
            0);
  struct Page {
    const char* file;
    const char* shot;  // the screenshot's name, with its width
    int height;
  };
  for (const Page page : {Page{"example.html", "floor-map", 760}, Page{"floor.html", "floor-map-large", 1000},
                          Page{"trajectory.html", "trajectory-report", 1250}}) {
    for (const int width : kWidths) {
      const std::string what = std::string(page.file) + " at " + std::to_string(width) + " px";
      const simdjson::dom::element m = measure(page.file, width);
      expect_fitting(m, what);
      const zelk::test::Picture shot = screenshot(
          page.file, width, page.height, std::string(page.shot) + "-" + std::to_string(width) + ".png");
      EXPECT_EQ(shot.width, static_cast<std::uint32_t>(width)) << what;
      if (width == 1100) {
        std::filesystem::copy_file(path(std::string(page.shot) + "-1100.png"),
                                   std::string(ZELK_ARTIFACT_DIR "/") + page.shot + ".png",
                                   std::filesystem::copy_options::overwrite_existing);
      }
    }
  }
}

// A picture on its own, opened in a window narrower than it: it fits the
// window, and so do its texts: the floor of 200 tiles, a table's note with
// the check's long findings, and a plot whose title is a description of
// 200 bytes.
TEST_F(PicturesAtEveryWidth, AStandalonePictureFitsItsWindowAndWrapsItsTexts) {
  build_floors();
  ASSERT_EQ(zelk({"set", path("machine/trajectory.bin"), "traj_desc[1].axis_start_block[0]=0", "-o",
                  path("broken.bin")})
                .status,
            0);
  zelk::ZelkTrajectoryData t;
  t.trajID = 7;
  t.timeIntervalSecs = 0.01;
  t.activeAxis = {true, true, false, false, false, false, false};
  t.trajPoints.resize(3);
  for (std::size_t i = 0; i < 200; ++i)
    t.description.push_back(static_cast<std::uint8_t>(i % 9 == 8 ? 0x20 : 0x61 + i % 26));
  Image described(zelk::test::kTrajImageSize);
  kLogic.UpdateTrajectorySettings(described, 1, std::vector<zelk::ZelkTrajectoryData>{t});
  save("described.bin", described);
  ASSERT_EQ(bash("$ZELK plot floor.bin --factory factory.bin -o floor.svg && $ZELK plot broken.bin -o "
                 "broken.svg && $ZELK plot described.bin -o described.svg")
                .status,
            0);
  for (const char* file : {"floor.svg", "broken.svg", "described.svg"}) {
    const simdjson::dom::element m = measure(file, 1000);
    ASSERT_EQ(m["pictures"].get_array().size(), 1U) << json_;
    EXPECT_LE(m["pictures"].at(0)["width"].get_double().value(), 1000.5) << file << ": " << json_;
    expect_fitting(m, file);
  }
  // The note and the title in several lines.
  const std::string broken = read_text(path("broken.svg"));
  EXPECT_GE(std::count(broken.begin(), broken.end(), '\n'), 8);
  EXPECT_THAT(read_text(path("described.svg")), HasSubstr(">trajectory 0 (id 7) &quot;abcdefgh"));
}

// The legend's swatch of each of the 20 zones, in a screenshot of the large
// floor, differs from every other one as the tiles do: by colour, or by a
// pattern drawn at the legend's scale.
TEST_F(PicturesAtEveryWidth, TheLegendTellsEveryZoneApart) {
  build_floors();
  ASSERT_EQ(bash("$ZELK report floor.bin --factory factory.bin -o floor.html").status, 0);
  for (const int width : {1100, 1920}) {
    const simdjson::dom::element m = measure("floor.html", width);
    const zelk::test::Picture shot =
        screenshot("floor.html", width, 800, "floor-legend-" + std::to_string(width) + ".png");
    ASSERT_EQ(shot.width, static_cast<std::uint32_t>(width));
    // Each swatch's colours inside its border, counted in coarse bins.
    std::map<std::string, std::map<std::uint32_t, double>> colours;
    for (const simdjson::dom::element swatch : m["swatches"].get_array()) {
      const double left = swatch["left"].get_double().value();
      const double top = swatch["top"].get_double().value();
      const auto x0 = static_cast<std::uint32_t>(std::ceil(left + 1.5));
      const auto x1 =
          static_cast<std::uint32_t>(std::floor(left + swatch["width"].get_double().value() - 1.5));
      const auto y0 = static_cast<std::uint32_t>(std::ceil(top + 1.5));
      const auto y1 =
          static_cast<std::uint32_t>(std::floor(top + swatch["height"].get_double().value() - 1.5));
      ASSERT_LT(x1, shot.width);
      ASSERT_LT(y1, shot.height);
      std::map<std::uint32_t, double>& bins = colours[std::string(swatch["zone"].get_string().value())];
      const double pixels = static_cast<double>((x1 - x0) * (y1 - y0));
      for (std::uint32_t y = y0; y < y1; ++y) {
        for (std::uint32_t x = x0; x < x1; ++x) bins[shot.colour(x, y) >> 5 & 0x070707] += 1.0 / pixels;
      }
    }
    ASSERT_EQ(colours.size(), 20U) << json_;
    // Two swatches differ where a tenth of their pixels fall into other bins.
    for (auto a = colours.begin(); a != colours.end(); ++a) {
      for (auto b = std::next(a); b != colours.end(); ++b) {
        double apart = 0.0;
        std::map<std::uint32_t, double> both = a->second;
        for (const auto& [bin, share] : b->second) both[bin] -= share;
        for (const auto& [bin, difference] : both) apart += std::abs(difference) / 2.0;
        EXPECT_GT(apart, 0.1) << "zones " << a->first << " and " << b->first
                              << " look alike in the legend at " << width << " px";
      }
    }
  }
}

}  // namespace
