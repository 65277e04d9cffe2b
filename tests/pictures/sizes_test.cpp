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
    const std::string example = ZELK_SOURCE_DIR "/examples/machine.json";
    const Outcome built =
        zelk({"build", example, "-o", path("machine"), "--factory", path("factory.bin"), "--finalize"});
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
      EXPECT_EQ(picture["tickOverlaps"].get_int64().value(), 0)
          << what << " " << id << ": ticks that overlap";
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
  for (const char* file : {"example.html", "floor.html", "trajectory.html"})
    EXPECT_THAT(read_text(path(file)), Not(HasSubstr(path("")))) << file;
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
  // The example's floor moved to grid (2147483000, -2147483000), whose
  // coordinates take a dozen digits.
  std::string far_off = "$ZELK set machine/user.bin -o far.bin";
  for (int i = 0; i < 12; ++i) {
    far_off += " tavel_grid_x[" + std::to_string(i) + "]=" + std::to_string(2147483000 + i % 4) +
               " tavel_grid_y[" + std::to_string(i) + "]=" + std::to_string(-2147483000 + i / 4);
  }
  ASSERT_EQ(bash(far_off + " && $ZELK plot far.bin --factory factory.bin -o far.svg").status, 0);
  ASSERT_EQ(bash("$ZELK plot floor.bin --factory factory.bin -o floor.svg && $ZELK plot broken.bin -o "
                 "broken.svg && $ZELK plot described.bin -o described.svg")
                .status,
            0);
  for (const char* file : {"floor.svg", "broken.svg", "described.svg", "far.svg"}) {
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
    // Each swatch's pixels inside its border, from its corner, where the
    // zone's pattern begins.
    constexpr std::uint32_t kInset = 2;
    std::map<std::string, std::vector<std::uint32_t>> swatches;
    std::uint32_t columns = 0;
    for (const simdjson::dom::element swatch : m["swatches"].get_array()) {
      const auto x0 = static_cast<std::uint32_t>(std::ceil(swatch["left"].get_double().value())) + kInset;
      const auto y0 = static_cast<std::uint32_t>(std::ceil(swatch["top"].get_double().value())) + kInset;
      columns = static_cast<std::uint32_t>(swatch["width"].get_double().value()) - 2 * kInset;
      const auto rows = static_cast<std::uint32_t>(swatch["height"].get_double().value()) - 2 * kInset;
      ASSERT_LT(x0 + columns, shot.width);
      ASSERT_LT(y0 + rows, shot.height);
      std::vector<std::uint32_t>& pixels = swatches[std::string(swatch["zone"].get_string().value())];
      for (std::uint32_t y = y0; y < y0 + rows; ++y) {
        for (std::uint32_t x = x0; x < x0 + columns; ++x) pixels.push_back(shot.colour(x, y));
      }
    }
    ASSERT_EQ(swatches.size(), 20U) << json_;
    // Two swatches differ where a tenth of their pixels, place for place,
    // differ in colour as the eye sees it.
    const auto differ = [](std::uint32_t a, std::uint32_t b) {
      int most = 0;
      for (const int shift : {0, 8, 16})
        most = std::max(most, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
      return most > 40;
    };
    for (auto a = swatches.begin(); a != swatches.end(); ++a) {
      for (auto b = std::next(a); b != swatches.end(); ++b) {
        const std::size_t n = std::min(a->second.size(), b->second.size());
        std::size_t different = 0;
        for (std::size_t i = 0; i < n; ++i) different += differ(a->second[i], b->second[i]) ? 1 : 0;
        EXPECT_GT(static_cast<double>(different), 0.1 * static_cast<double>(n))
            << "zones " << a->first << " and " << b->first << " look alike in the legend at " << width
            << " px";
      }
    }
  }
}

// What the pages say of the check: its count in the title, each finding with
// its rule, "No findings." where it found none and the rules it could not
// run; and every count in the singular where it is one.
TEST_F(PicturesAtEveryWidth, ThePagesCountAndNameTheChecksFindings) {
  build_floors();
  // One trajectory of one point on one axis, and one cam of one value.
  zelk::ZelkTrajectoryData t;
  t.trajID = 1;
  t.timeIntervalSecs = 0.01;
  t.activeAxis = {true, false, false, false, false, false, false};
  t.trajPoints.resize(1);
  Image trajectory(zelk::test::kTrajImageSize);
  kLogic.UpdateTrajectorySettings(trajectory, 1, std::vector<zelk::ZelkTrajectoryData>{t});
  save("one.bin", trajectory);
  zelk::ZelkCamData one_cam;
  one_cam.camID = 1;
  one_cam.posIntervalm = 0.01;
  one_cam.camPoints = {0.5};
  Image cam(zelk::test::kCamImageSize);
  kLogic.UpdateCamSettings(cam, 1, std::vector<zelk::ZelkCamData>{one_cam});
  save("onecam.bin", cam);
  ASSERT_EQ(zelk({"set", path("machine/user.bin"), "glidon_count=3", "-o", path("three.bin")}).status, 0);

  struct Case {
    const char* what;
    std::string command;
    std::vector<std::string> said;
    std::vector<std::string> not_said;
  };
  const std::vector<Case> cases = {
      {"movers taken away without finalizing",
       "$ZELK report three.bin --factory factory.bin -o page.html",
       {"aria-label=\"Floor: 12 tiles, 3 movers, 5 findings\"",
        "<li data-rule=\"positions-stale\"><code class=\"rule\">positions-stale</code>: Mover slot 3, past "
        "glidon_count 3, holds (0.84, 0.12) m",
        "(and 4 more positions-stale findings).</li>", ">a finding: see below</text>"},
       {"No findings", "Not checked"}},
      {"a finalized floor with its factory image",
       "$ZELK report machine/user.bin --factory factory.bin -o page.html",
       {"aria-label=\"Floor: 12 tiles, 8 movers, no findings\"",
        "<p class=\"no-findings\" id=\"image-1-no-findings\">No findings.</p>", ">No findings.</text>"},
       {"a finding: see below", "Not checked", "class=\"warnings\""}},
      {"a floor without its factory image",
       "$ZELK report machine/user.bin -o page.html",
       {"<p class=\"skipped\">Not checked: positions-stale, mover-off-floor, mover-overlap (no factory image "
        "gives the tile size and the mover sizes).</p>",
        ">Not checked: positions-stale, mover-off-floor, mover-overlap (no factory image gives the tile "
        "size"},
       {"a finding: see below"}},
      {"tables of one entry each",
       "$ZELK report one.bin onecam.bin machine/user.bin -o page.html",
       {"<h3>1 trajectory</h3>", "1 point every 0.01 s, duration 0 s, 1 block</p>", "<h3>1 cam</h3>",
        "1 value every 0.01 m", "Point pool: 1 of 1792 blocks used"},
       {}},
  };
  // A count of one with a plural noun.
  const std::regex plural_of_one(
      "[^0-9.,]1 (blocks|points|values|findings|tiles|movers|zones|trajectories|cams|entries)\\b");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(bash(c.command).status, 0);
    const std::string page = read_text(path("page.html"));
    for (const std::string& text : c.said) EXPECT_THAT(page, HasSubstr(text));
    for (const std::string& text : c.not_said) EXPECT_THAT(page, Not(HasSubstr(text)));
    std::smatch found;
    EXPECT_FALSE(std::regex_search(page, found, plural_of_one)) << found.str();
  }
  // The title's count is the check's.
  const Outcome check = zelk({"check", "--json", path("three.bin"), "--factory", path("factory.bin")});
  simdjson::dom::parser parser;
  EXPECT_EQ(parser.parse(check.out)["findings"].get_array().size(), 5U) << check.out;
}

// Movers crowded along the floor's bottom rows, each 2 cm from the next: as
// many labels as keep apart are drawn, and no two touch, by their boxes in
// Chromium.
TEST_F(PicturesAtEveryWidth, ADenseFloorThinsItsLabelsSoThatNoneTouch) {
  build_floors();
  Image floor = zelk::test::large_floor();
  for (std::size_t i = 0; i < 150; ++i) {
    const std::string slot = "[" + std::to_string(i) + "]";
    zelk::write_field(floor, zelk::find_field(zelk::ImageKind::user, "glidon_init_x" + slot),
                      0.06 + 0.02 * static_cast<double>(i % 120));
    zelk::write_field(floor, zelk::find_field(zelk::ImageKind::user, "glidon_init_y" + slot),
                      i < 120 ? 0.12 : 0.36);
  }
  save("crowded.bin", floor);
  ASSERT_EQ(bash("$ZELK report crowded.bin --factory factory.bin -o crowded.html").status, 0);
  const simdjson::dom::element m = measure("crowded.html", 1100);
  expect_fitting(m, "the crowded floor");
  const std::int64_t labels = m["pictures"].at(0)["labels"].get_int64().value();
  EXPECT_GT(labels, 200) << "the tiles' labels are kept";
  EXPECT_LT(labels, 200 + 150 + 20) << "some of the movers' labels are left out";
}

}  // namespace
