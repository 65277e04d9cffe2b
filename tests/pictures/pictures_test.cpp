// `zelk report` and `zelk plot` as a person looks at them: the page that
// headless Chromium built from the report, its screenshot, and the SVG
// pictures through a real XML parser. Expected positions, zones and sizes come
// from the example document and the layout's own numbers, not from the tool.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <simdjson.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <zelk/zelk.hpp>

#include "cli/cli_fixture.hpp"
#include "pictures/browser.hpp"

namespace {

using testing::HasSubstr;
using testing::Not;
using zelk::test::Element;
using zelk::test::Image;
using zelk::test::Outcome;

const zelk::Logic kLogic;

constexpr double kTileSize = 0.24;
constexpr std::size_t kTavelSizeOffset = 32;  // of the factory image, float64
// The built-in mover shape 1 is 0.12 m by 0.12 m.
constexpr double kShape1Size = 0.12;

struct TileExpectation {
  std::int64_t grid_x;
  std::int64_t grid_y;
  std::int64_t zone;
  bool master;
};

class Pictures : public zelk::test::Cli {
 protected:
  void SetUp() override {
    Cli::SetUp();
    chromium_ = zelk::test::find_chromium();
  }

  void require_chromium() {
    ASSERT_FALSE(chromium_.empty()) << "no chromium on PATH: scripts/install-deps.sh installs it, or set "
                                       "ZELK_CHROMIUM to a Chromium executable";
  }

  // The example machine, built and finalized with 0.24 m tiles.
  void build_example() {
    Image factory(zelk::test::kFactoryImageSize);
    zelk::test::write_f64(factory, kTavelSizeOffset, kTileSize);
    save("factory.bin", factory);
    std::filesystem::create_directories(path("machine"));
    const std::string example = ZELK_SOURCE_DIR "/examples/machine.json";
    const Outcome built =
        zelk({"build", example, "-o", path("machine"), "--factory", path("factory.bin"), "--finalize"});
    ASSERT_EQ(built.status, 0) << built.err;
  }

  // The page as Chromium built it.
  std::string rendered(const std::string& name) {
    const int status =
        zelk::test::run_chromium(chromium_, "--dump-dom", path(name), path(""), path("dom.html"));
    EXPECT_EQ(status, 0) << read_text(path("chromium.err"));
    return read_text(path("dom.html"));
  }

  std::string chromium_;
};

std::vector<Element> with_class(const std::vector<Element>& elements, std::string_view cls) {
  std::vector<Element> out;
  std::copy_if(elements.begin(), elements.end(), std::back_inserter(out),
               [&](const Element& e) { return e.has_class(cls); });
  return out;
}

// The tiles of examples/machine.json, read from the document itself.
std::vector<TileExpectation> example_tiles() {
  simdjson::dom::parser parser;
  const simdjson::dom::element doc = parser.load(ZELK_SOURCE_DIR "/examples/machine.json");
  std::vector<TileExpectation> tiles;
  for (const simdjson::dom::element tile : doc["user"]["layoutInfo"].get_array()) {
    tiles.push_back({tile["TavelXGridPosition"].get_int64(), tile["TavelYGridPosition"].get_int64(),
                     tile["ZoneXID"].get_int64(), tile["IsMasterNode"].get_bool()});
  }
  return tiles;
}

std::int64_t example_mover_count() {
  simdjson::dom::parser parser;
  const simdjson::dom::element doc = parser.load(ZELK_SOURCE_DIR "/examples/machine.json");
  return doc["user"]["glidonSettings"]["GlidonCount"].get_int64();
}

int xmllint(const std::string& file) {
  const std::string command = "xmllint --noout " + zelk::test::shell_quoted(file) + " 2>&1";
  return std::system(command.c_str());
}

// A finding as the page lists it: its rule, then what was found as a sentence.
std::string listed(const std::string& rule, const std::string& sentence, bool warning = false) {
  return "<li data-rule=\"" + rule + "\"><code class=\"rule\">" + rule + "</code>" +
         (warning ? " (warning)" : "") + ": " + sentence + "</li>";
}

// The lines of `zelk check` as the page lists them: the rule past the file,
// and the message past the place, as a sentence.
std::vector<std::string> listed_findings(const std::string& check_out) {
  std::istringstream lines(check_out);
  std::vector<std::string> items;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t rule_at = line.find(": ") + 2;
    const std::string rule = line.substr(rule_at, line.find(": ", rule_at) - rule_at);
    std::size_t at = 0;
    for (int part = 0; part < 3; ++part) at = line.find(": ", at) + 2;
    std::string message = line.substr(at);
    const bool warning = message.starts_with("warning: ");
    if (warning) message = message.substr(9);
    message[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(message[0])));
    items.push_back(listed(rule, message + ".", warning));
  }
  return items;
}

// ---------------------------------------------------------------------------
// The floor map

TEST_F(Pictures, ExampleFloorShowsEveryTileAndMoverWhereTheLayoutPutsThem) {
  require_chromium();
  build_example();
  const Outcome made =
      zelk({"report", path("machine/user.bin"), path("machine/trajectory.bin"), path("machine/cam.bin"),
            "--factory", path("factory.bin"), "-o", path("report.html")});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string dom = rendered("report.html");
  const std::vector<Element> elements = zelk::test::start_tags(dom);

  // Each tile once, at its grid position times the tile size, with its zone;
  // the document marks tile 1 as the master node and its link record (node 0)
  // agrees.
  const std::vector<TileExpectation> expected = example_tiles();
  ASSERT_EQ(expected.size(), 12U);
  const std::vector<Element> tiles = with_class(elements, "tile");
  ASSERT_EQ(tiles.size(), expected.size());
  std::set<int> seen;
  for (const Element& tile : tiles) {
    const int number = std::stoi(tile.get("data-tile"));
    ASSERT_TRUE(number >= 1 && number <= 12) << number;
    EXPECT_TRUE(seen.insert(number).second) << "tile " << number << " drawn twice";
    const TileExpectation& t = expected[static_cast<std::size_t>(number - 1)];
    EXPECT_DOUBLE_EQ(tile.number("x"), static_cast<double>(t.grid_x) * kTileSize) << number;
    EXPECT_DOUBLE_EQ(tile.number("y"), static_cast<double>(t.grid_y) * kTileSize) << number;
    EXPECT_DOUBLE_EQ(tile.number("width"), kTileSize);
    EXPECT_DOUBLE_EQ(tile.number("height"), kTileSize);
    EXPECT_EQ(tile.get("data-zone"), std::to_string(t.zone)) << number;
    EXPECT_EQ(tile.has_class("master"), t.master) << number;
    EXPECT_EQ(tile.get("data-master"), t.master ? "true" : "false");
  }
  // Zones are told apart by colour: the same zone, the same fill.
  std::map<std::string, std::set<std::string>> fills;
  for (const Element& tile : tiles) fills[tile.get("data-zone")].insert(tile.get("fill"));
  ASSERT_EQ(fills.size(), 2U);
  EXPECT_EQ(fills["1"].size(), 1U);
  EXPECT_EQ(fills["2"].size(), 1U);
  EXPECT_NE(*fills["1"].begin(), *fills["2"].begin());
  EXPECT_THAT(dom, HasSubstr(">tile 1 (master)</text>"));

  // One mover per tile (operation mode 1, type 1): mover i at the centre of
  // tile i, with the size of shape 1.
  const std::vector<Element> movers = with_class(elements, "mover");
  ASSERT_EQ(static_cast<std::int64_t>(movers.size()), example_mover_count());
  for (const Element& mover : movers) {
    const int number = std::stoi(mover.get("data-mover"));
    const TileExpectation& t = expected[static_cast<std::size_t>(number - 1)];
    const double x = static_cast<double>(t.grid_x) * kTileSize + kTileSize * 0.5;
    const double y = static_cast<double>(t.grid_y) * kTileSize + kTileSize * 0.5;
    EXPECT_DOUBLE_EQ(mover.number("data-x"), x) << number;
    EXPECT_DOUBLE_EQ(mover.number("data-y"), y) << number;
    EXPECT_NEAR(mover.number("x"), x - kShape1Size / 2, 1e-12) << number;
    EXPECT_NEAR(mover.number("y"), y - kShape1Size / 2, 1e-12) << number;
    EXPECT_DOUBLE_EQ(mover.number("width"), kShape1Size);
    EXPECT_DOUBLE_EQ(mover.number("height"), kShape1Size);
    EXPECT_FALSE(mover.has_class("warning")) << number;
  }
  EXPECT_THAT(dom, Not(HasSubstr("class=\"warnings\"")));

  // The pool bars: trajectory 0 has 3 axes, trajectory 1 two, each one block.
  const std::vector<Element> runs = with_class(elements, "run");
  std::vector<std::string> trajectory_runs;
  for (const Element& run : runs) {
    if (!run.get("data-axis").empty())
      trajectory_runs.push_back(run.get("data-entry") + ":" + run.get("data-axis") + "@" +
                                run.get("data-start-block"));
  }
  EXPECT_THAT(trajectory_runs, testing::ElementsAre("0:X@0", "0:Y@1", "0:RZ@2", "1:X@3", "1:Y@4"));
  // Few points are drawn as they are: 12 and 8 points, 10 and 5 values.
  std::map<std::string, std::string> vertices;
  for (const Element& e : with_class(elements, "series")) vertices[e.get("id")] = e.get("data-vertices");
  EXPECT_EQ(vertices["image-2-trajectory-0-X"], "12");
  EXPECT_EQ(vertices["image-2-trajectory-1-Y"], "8");
  EXPECT_EQ(vertices["image-2-trajectory-1-xy-path"], "8");
  EXPECT_EQ(vertices["image-3-cam-0-value"], "10");
  EXPECT_EQ(vertices["image-3-cam-1-value"], "5");
  EXPECT_EQ(vertices.count("image-2-trajectory-0-Z"), 0U);  // an inactive axis has no line
}

TEST_F(Pictures, ScreenshotOfTheExampleIsARealPicture) {
  require_chromium();
  build_example();
  // Named as the user names them, so that the picture shows no machine's paths.
  ASSERT_EQ(bash("$ZELK report machine/user.bin --factory factory.bin -o report.html").status, 0);
  EXPECT_THAT(read_text(path("report.html")), Not(HasSubstr(path(""))));
  const std::string shot = path("report.png");
  ASSERT_EQ(zelk::test::run_chromium(chromium_, "--screenshot=" + shot, path("report.html"), path(""),
                                     path("shot.out"), "1000,680"),
            0)
      << read_text(path("chromium.err"));
  const zelk::test::Picture picture = zelk::test::read_png(shot);
  ASSERT_EQ(picture.width, 1000U);
  ASSERT_EQ(picture.height, 680U);
  // The floor map fills the top of the page: its zone colours, borders,
  // labels and movers make many distinct colours.
  std::set<std::uint32_t> colours;
  for (std::uint32_t y = 120; y < 640; ++y) {
    for (std::uint32_t x = 0; x < 880; ++x) colours.insert(picture.colour(x, y));
  }
  EXPECT_GT(colours.size(), 20U);
  EXPECT_EQ(colours.count(0x56B4E9), 1U) << "zone 1's sky blue";
  EXPECT_EQ(colours.count(0xE69F00), 1U) << "zone 2's orange";
  std::filesystem::create_directories(ZELK_ARTIFACT_DIR);
  std::filesystem::copy_file(shot, ZELK_ARTIFACT_DIR "/example-report.png",
                             std::filesystem::copy_options::overwrite_existing);
}

// The floor map alone, which Chromium draws at the top left of the window:
// each tile's free corner shows its zone's fill, each mover's middle the
// mover's light fill, at the places that the picture's own mapping from
// metres gives.
TEST_F(Pictures, FloorMapPixelsShowTheZonesAndTheMoversWhereTheyAre) {
  require_chromium();
  build_example();
  ASSERT_EQ(
      zelk({"plot", path("machine/user.bin"), "--factory", path("factory.bin"), "-o", path("floor.svg")})
          .status,
      0);
  const std::vector<Element> elements = zelk::test::start_tags(read_text(path("floor.svg")));
  const auto group =
      std::find_if(elements.begin(), elements.end(), [](const Element& e) { return e.has_class("tiles"); });
  ASSERT_NE(group, elements.end());
  double a = 0;
  double b = 0;
  double c = 0;
  double d = 0;
  double e = 0;
  double f = 0;
  ASSERT_EQ(
      std::sscanf(group->get("transform").c_str(), "matrix(%lf %lf %lf %lf %lf %lf)", &a, &b, &c, &d, &e, &f),
      6);
  EXPECT_EQ(b, 0.0);
  EXPECT_EQ(c, 0.0);
  EXPECT_GT(a, 0.0);
  EXPECT_DOUBLE_EQ(d, -a);  // one scale for both axes, Y upwards
  const auto pixel = [&](double x, double y) {
    return std::pair{static_cast<std::uint32_t>(std::lround(a * x + e)),
                     static_cast<std::uint32_t>(std::lround(d * y + f))};
  };

  const std::string shot = path("floor.png");
  ASSERT_EQ(zelk::test::run_chromium(chromium_, "--screenshot=" + shot, path("floor.svg"), path(""),
                                     path("shot.out"), "1000,680"),
            0)
      << read_text(path("chromium.err"));
  const zelk::test::Picture picture = zelk::test::read_png(shot);
  ASSERT_EQ(picture.width, 1000U);
  const std::map<std::int64_t, std::uint32_t> zone_fill = {{1, 0x56B4E9}, {2, 0xE69F00}};
  const std::vector<TileExpectation> tiles = example_tiles();
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    const double x0 = static_cast<double>(tiles[i].grid_x) * kTileSize;
    const double y0 = static_cast<double>(tiles[i].grid_y) * kTileSize;
    // Right of the mover, clear of the labels at the tile's left.
    const auto [px, py] = pixel(x0 + 0.9 * kTileSize, y0 + 0.5 * kTileSize);
    ASSERT_LT(px, picture.width);
    ASSERT_LT(py, picture.height);
    EXPECT_EQ(picture.colour(px, py), zone_fill.at(tiles[i].zone)) << "tile " << i + 1;
    if (static_cast<std::int64_t>(i) < example_mover_count()) {
      // Beside the mover's number, inside its 0.12 m square.
      const auto [mx, my] = pixel(x0 + 0.5 * kTileSize + 0.04, y0 + 0.5 * kTileSize + 0.04);
      const std::uint32_t colour = picture.colour(mx, my);
      EXPECT_NE(colour, zone_fill.at(tiles[i].zone)) << "mover " << i + 1;
      EXPECT_GT((colour >> 16) + ((colour >> 8) & 0xFF) + (colour & 0xFF), 600U) << "mover " << i + 1;
    }
  }
  // Outside the floor, beyond its last tile: the white background.
  const auto [ox, oy] = pixel(4.5 * kTileSize, 1.5 * kTileSize);
  EXPECT_EQ(picture.colour(ox, oy), 0xFFFFFFU);
}

TEST_F(Pictures, OverlappingAndStrayMoversAreHighlightedAndListed) {
  require_chromium();
  build_example();
  // Mover 2 moved onto mover 1; mover 4 moved to touch mover 3, which is no
  // overlap; mover 8 moved off the floor.
  const Outcome set = zelk({"set", path("machine/user.bin"), "glidon_init_x[1]=0.2", "glidon_init_x[3]=0.72",
                            "glidon_init_y[7]=-1", "-o", path("moved.bin")});
  ASSERT_EQ(set.status, 0) << set.err;
  ASSERT_EQ(
      zelk({"report", path("moved.bin"), "--factory", path("factory.bin"), "-o", path("report.html")}).status,
      0);
  const std::string dom = rendered("report.html");
  std::map<int, Element> movers;
  for (const Element& e : with_class(zelk::test::start_tags(dom), "mover"))
    movers[std::stoi(e.get("data-mover"))] = e;
  ASSERT_EQ(movers.size(), 8U);
  for (const auto& [number, mover] : movers) {
    const bool warned = number == 1 || number == 2 || number == 8;
    EXPECT_EQ(mover.has_class("warning"), warned) << number;
  }
  EXPECT_EQ(movers[1].get("data-overlaps"), "2");
  EXPECT_EQ(movers[2].get("data-overlaps"), "1");
  EXPECT_EQ(movers[3].get("data-overlaps"), "");
  EXPECT_EQ(movers[8].get("data-outside"), "true");
  EXPECT_DOUBLE_EQ(movers[8].number("data-y"), -1.0);
  // The list is the check's, finding for finding.
  EXPECT_THAT(dom, HasSubstr(listed("mover-overlap",
                                    "Mover 2 at (0.2, 0.12) m overlaps mover 1 at (0.12, 0.12) m; movers of "
                                    "shape 1 are 0.12 x 0.12 m.")));
  EXPECT_THAT(dom, HasSubstr(listed("mover-off-floor",
                                    "Mover 8 at (0.84, -1) m lies on none of the 12 tiles of 0.24 m.")));
  EXPECT_THAT(dom, Not(HasSubstr("overlaps mover 4")));
  const Outcome check = zelk({"check", path("moved.bin"), "--factory", path("factory.bin")});
  ASSERT_EQ(check.status, 1) << check.err;
  const std::vector<std::string> listed = listed_findings(check.out);
  ASSERT_EQ(listed.size(), 5U) << check.out;
  for (const std::string& item : listed) EXPECT_THAT(dom, HasSubstr(item));

  // The same picture on its own, as an SVG document.
  ASSERT_EQ(
      zelk({"plot", path("moved.bin"), "--factory", path("factory.bin"), "-o", path("floor.svg")}).status, 0);
  EXPECT_EQ(xmllint(path("floor.svg")), 0);
  const std::string svg = read_text(path("floor.svg"));
  EXPECT_THAT(svg, HasSubstr("mover 2 at (0.2, 0.12) m overlaps mover 1"));
  EXPECT_THAT(svg, HasSubstr("mover 8 at (0.84, -1) m lies on none of the 12 tiles"));
}

// A motion table's section lists the check's findings on it, checked with
// the report's user image.
TEST_F(Pictures, ATableSectionListsTheChecksFindingsOnTheTable) {
  build_example();
  ASSERT_EQ(zelk({"set", path("machine/trajectory.bin"), "traj_desc[0].time_interval=0", "-o", path("t.bin")})
                .status,
            0);
  ASSERT_EQ(zelk({"report", path("machine/user.bin"), path("t.bin"), "--factory", path("factory.bin"), "-o",
                  path("report.html")})
                .status,
            0);
  const std::string page = read_text(path("report.html"));
  EXPECT_THAT(page, HasSubstr("<ul class=\"warnings\" id=\"image-2-warnings\">\n" +
                              listed("interval-not-positive",
                                     "Trajectory 1 (traj_desc[0]): time_interval is 0 s; "
                                     "consecutive points lie a positive interval apart.") +
                              "\n</ul>"));
  EXPECT_THAT(page, Not(HasSubstr("image-1-warnings")));
}

// An image whose content a Get refuses is still reported: the part that
// cannot be read gives way to a note with the Get's reason, the rest is
// shown, and the check's findings are listed as for any image. The page is
// written, so the status is 0, as for a report with any findings.
TEST_F(Pictures, WhatAGetRefusesGivesWayToANoteAndTheChecksFindings) {
  build_example();
  struct Case {
    const char* image;
    const char* assignment;
    const char* rule;
    const char* missing;  // the element that is not drawn
    const char* kept;     // an element still there
    const char* note;
  };
  const Case cases[] = {
      {"machine/trajectory.bin", "traj_desc[1].axis_start_block[0]=0", "run-overlap",
       "image-1-trajectory-pool", "image-1-warnings",
       "<p class=\"note unreadable\">The entries cannot be drawn: GetTrajectorySettings: the run of "
       "trajectory 1 "
       "axis 0 (blocks 0 to 0) overlaps the run of trajectory 0 axis 0 (blocks 0 to 0): runs of point_pool "
       "share no block.</p>"},
      {"machine/user.bin", "tavel_count=201", "count-over-limit", "image-1-floor-map",
       "image-1-system-settings",
       "<p class=\"note\">The floor cannot be drawn: GetTavelLayout: stored tavel_count 201 exceeds the 200 "
       "tile slots.</p>"},
      // The other table of a v1.13 image is still drawn.
      {"v113.bin", "traj_block.traj_count=-1", "count-negative", "image-1-trajectory-pool",
       "image-1-cam-pool",
       "<p class=\"note unreadable\">The entries cannot be drawn: GetTrajectorySettingsV113: stored "
       "traj_count -1 "
       "is negative: a sequence&#39;s length must be at least 0.</p>"},
  };
  ASSERT_EQ(zelk({"migrate", "--to-v113", "--traj", path("machine/trajectory.bin"), "--cam",
                  path("machine/cam.bin"), "-o", path("v113.bin")})
                .status,
            0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assignment);
    ASSERT_EQ(zelk({"set", path(c.image), c.assignment, "-o", path("broken.bin")}).status, 0);
    const Outcome check = zelk({"check", path("broken.bin"), "--factory", path("factory.bin")});
    ASSERT_EQ(check.status, 1);
    ASSERT_THAT(check.out, HasSubstr(std::string(": ") + c.rule + ": "));
    const Outcome made =
        zelk({"report", path("broken.bin"), "--factory", path("factory.bin"), "-o", path("report.html")});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.err, "");
    const std::string page = read_text(path("report.html"));
    EXPECT_THAT(page, HasSubstr(c.note));
    EXPECT_THAT(page, Not(HasSubstr(c.missing)));
    EXPECT_THAT(page, HasSubstr(c.kept));
    const std::vector<std::string> listed = listed_findings(check.out);
    ASSERT_EQ(listed.size(), 1U) << check.out;
    EXPECT_THAT(page, HasSubstr("<ul class=\"warnings\" id=\"image-1-warnings\">\n" + listed[0] + "\n</ul>"));

    // The picture alone is a note with the same findings.
    const Outcome plotted =
        zelk({"plot", path("broken.bin"), "--factory", path("factory.bin"), "-o", path("p.svg")});
    EXPECT_EQ(plotted.status, 0) << plotted.err;
    EXPECT_EQ(xmllint(path("p.svg")), 0);
    EXPECT_THAT(read_text(path("p.svg")), HasSubstr("cannot be drawn: "));
    std::filesystem::remove(path("report.html"));
    std::filesystem::remove(path("p.svg"));
  }
}

TEST_F(Pictures, WithoutATileSizeTheFloorIsInGridStepsAndTheMoversAreLeftOut) {
  build_example();
  ASSERT_EQ(zelk({"plot", path("machine/user.bin"), "-o", path("floor.svg")}).status, 0);
  EXPECT_EQ(xmllint(path("floor.svg")), 0);
  const std::string svg = read_text(path("floor.svg"));
  const std::vector<Element> elements = zelk::test::start_tags(svg);
  const std::vector<TileExpectation> expected = example_tiles();
  for (const Element& tile : with_class(elements, "tile")) {
    const TileExpectation& t = expected[static_cast<std::size_t>(std::stoi(tile.get("data-tile")) - 1)];
    EXPECT_EQ(tile.number("x"), static_cast<double>(t.grid_x));
    EXPECT_EQ(tile.number("width"), 1.0);
  }
  EXPECT_TRUE(with_class(elements, "mover").empty());
  EXPECT_THAT(svg, HasSubstr("No factory image gives the tile size"));
  EXPECT_THAT(svg, HasSubstr(">X (grid steps)</text>"));
}

// ---------------------------------------------------------------------------
// Motion tables

// 64 trajectories on all 7 axes, 4096 points each: the whole pool of 1792
// blocks. Trajectory 5 has one spike on Z at point 2001; every other Z is 0.
Image full_pool() {
  std::vector<zelk::ZelkTrajectoryData> records(64);
  for (std::size_t i = 0; i < records.size(); ++i) {
    zelk::ZelkTrajectoryData& t = records[i];
    t.trajID = static_cast<std::int32_t>(100 + i);
    t.timeIntervalSecs = 0.001;
    t.activeAxis.fill(true);
    t.trajPoints.resize(4096);
    for (std::size_t p = 0; p < t.trajPoints.size(); ++p) {
      const double phase = 2.0 * 3.141592653589793 * static_cast<double>(p) / 4096.0;
      t.trajPoints[p].posData = {0.1 * std::cos(phase),
                                 0.1 * std::sin(phase),
                                 0.0,
                                 0.01 * std::sin(7 * phase),
                                 0.02,
                                 -0.01 * static_cast<double>(p % 97),
                                 static_cast<double>(i)};
    }
  }
  records[5].trajPoints[2001].posData[2] = 10.0;
  Image image(zelk::test::kTrajImageSize);
  kLogic.UpdateTrajectorySettings(image, 64, records);
  return image;
}

TEST_F(Pictures, AFullPoolStaysSmallWithAtMostTwoVerticesPerColumnAndKeepsASpike) {
  require_chromium();
  save("full.bin", full_pool());
  ASSERT_EQ(zelk({"report", path("full.bin"), "-o", path("report.html")}).status, 0);
  EXPECT_LT(std::filesystem::file_size(path("report.html")), 2'000'000U);
  const std::string dom = rendered("report.html");
  const std::vector<Element> elements = zelk::test::start_tags(dom);

  // Every block is in use, each trajectory's axes in consecutive runs of 4.
  const std::vector<Element> runs = with_class(elements, "run");
  ASSERT_EQ(runs.size(), 64U * 7U);
  for (std::size_t r = 0; r < runs.size(); ++r) {
    EXPECT_EQ(runs[r].get("data-start-block"), std::to_string(4 * r));
    EXPECT_EQ(runs[r].get("data-blocks"), "4");
  }

  // Each plot area's width in pixels bounds its lines' vertices.
  std::size_t lines = 0;
  const Element* area = nullptr;
  for (const Element& e : elements) {
    if (e.has_class("plot-area")) area = &e;
    if (!e.has_class("series")) continue;
    ASSERT_NE(area, nullptr);
    ++lines;
    const std::vector<zelk::test::Point> points = zelk::test::path_vertices(e.get("d"), 0.1);
    EXPECT_LE(points.size(), static_cast<std::size_t>(2 * area->number("width"))) << e.get("id");
    EXPECT_EQ(e.get("data-vertices"), std::to_string(points.size()));
    for (const zelk::test::Point& p : points) {
      EXPECT_GE(p.y, area->number("y") - 0.05) << e.get("id");
      EXPECT_LE(p.y, area->number("y") + area->number("height") + 0.05) << e.get("id");
    }
    if (e.get("id") == "image-1-trajectory-5-Z") {
      // The one point of 10 among zeros still reaches the top of the plot.
      const auto top = std::min_element(points.begin(), points.end(),
                                        [](const auto& a, const auto& b) { return a.y < b.y; });
      EXPECT_NEAR(top->y, area->number("y"), 0.05);
    }
  }
  EXPECT_EQ(lines, 64U * 8U);  // 7 axes and the X-Y path of each

  // One entry as its own picture: valid SVG, the spike kept at full width.
  ASSERT_EQ(zelk({"plot", path("full.bin"), "--entry", "5", "-o", path("t5.svg")}).status, 0);
  EXPECT_EQ(xmllint(path("t5.svg")), 0);
  const std::vector<Element> picture = zelk::test::start_tags(read_text(path("t5.svg")));
  const auto z = std::find_if(picture.begin(), picture.end(),
                              [](const Element& e) { return e.get("id") == "trajectory-5-Z"; });
  const auto plot_area =
      std::find_if(picture.begin(), picture.end(), [](const Element& e) { return e.has_class("plot-area"); });
  ASSERT_NE(z, picture.end());
  ASSERT_NE(plot_area, picture.end());
  const std::vector<zelk::test::Point> points = zelk::test::path_vertices(z->get("d"), 0.1);
  EXPECT_LE(points.size(), static_cast<std::size_t>(2 * plot_area->number("width")));
  EXPECT_GT(points.size(), 4096U / 10);
  EXPECT_NEAR(
      std::min_element(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.y < b.y; })
          ->y,
      plot_area->number("y"), 0.05);
}

TEST_F(Pictures, AV113ImageShowsBothTablesAndDescriptionsStayText) {
  require_chromium();
  build_example();
  // A description with markup, quotes, a control byte and a byte above 0x7F.
  zelk::ZelkCamData cam;
  cam.camID = 9;
  cam.posIntervalm = 0.5;
  cam.description = {'<', 'b', '>', '&', '"', 'x', 0x01, 0xE9};
  cam.camPoints = {1.0, std::nan(""), 3.0};
  Image cams(zelk::test::kCamImageSize);
  kLogic.UpdateCamSettings(cams, 1, std::vector<zelk::ZelkCamData>{cam});
  save("cams.bin", cams);
  ASSERT_EQ(zelk({"migrate", "--to-v113", "--traj", path("machine/trajectory.bin"), "--cam", path("cams.bin"),
                  "-o", path("v113.bin")})
                .status,
            0);
  ASSERT_EQ(zelk({"report", path("v113.bin"), "-o", path("report.html")}).status, 0);
  EXPECT_EQ(xmllint(path("report.html")), 0);
  const std::string dom = rendered("report.html");
  const std::vector<Element> elements = zelk::test::start_tags(dom);
  std::vector<std::string> plots;
  for (const Element& e : elements) {
    if (e.tag == "svg" && e.has_class("plot") && !e.has_class("xy-path")) plots.push_back(e.get("id"));
  }
  EXPECT_THAT(plots, testing::ElementsAre("image-1-trajectory-0", "image-1-trajectory-1", "image-1-cam-0"));
  EXPECT_EQ(std::count_if(elements.begin(), elements.end(), [](const Element& e) { return e.tag == "b"; }),
            0);
  EXPECT_THAT(dom, HasSubstr("(id 9) \"&lt;b&gt;&amp;\\\"x\\u0001\xC3\xA9\""));
  // The NaN leaves a gap: two pieces of one point each.
  const auto line = std::find_if(elements.begin(), elements.end(),
                                 [](const Element& e) { return e.get("id") == "image-1-cam-0-value"; });
  ASSERT_NE(line, elements.end());
  const std::string d = line->get("d");
  EXPECT_EQ(std::count(d.begin(), d.end(), 'M'), 2);

  ASSERT_EQ(zelk({"plot", path("v113.bin"), "--table", "cam", "-o", path("cam.svg")}).status, 0);
  EXPECT_EQ(xmllint(path("cam.svg")), 0);
  EXPECT_THAT(read_text(path("cam.svg")), HasSubstr("id=\"cam-0-value\""));
  // A trajectory's picture (its plot and X-Y path) has the description in
  // its accessible name and tooltip: an XML parser reads it back as the tool
  // prints it, the markup escaped once.
  ASSERT_EQ(zelk({"set", path("machine/trajectory.bin"),
                  "trajectories[0].description=\"<b>&\\\"x\\u0001\xC3\xA9\"", "-o", path("t.bin")})
                .status,
            0);
  ASSERT_EQ(zelk({"plot", path("t.bin"), "--entry", "0", "-o", path("t.svg")}).status, 0);
  for (const char* query : {"string(/*[local-name()='svg']/@aria-label)",
                            "string(/*[local-name()='svg']/*[local-name()='title'])"}) {
    const Outcome read = bash("xmllint --xpath \"" + std::string(query) + "\" t.svg");
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out, "trajectory 0 (id 1) \"<b>&\\\"x\\u0001\xC3\xA9\"\n") << query;
  }
}

// ---------------------------------------------------------------------------
// Refusals

TEST_F(Pictures, RefusalsNameTheCauseAndWriteNothing) {
  build_example();
  save("short.bin", Image(1000));
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"plot", path("machine/trajectory.bin"), "--entry", "2"},
       "'" + path("machine/trajectory.bin") + "': --entry 2: the table holds 2 trajectories (0 to 1)"},
      {{"plot", path("machine/cam.bin"), "--entry", "-1"}, "holds 2 cams"},
      {{"plot", path("machine/user.bin"), "--entry", "0"}, "--entry goes with a motion table"},
      {{"plot", path("factory.bin")}, "a factory image has no picture"},
      {{"plot", path("machine/cam.bin"), "--table", "trajectory"},
       "--table chooses a table of a v1.13 image"},
      {{"plot", path("machine/user.bin"), "--factory", path("machine/user.bin")},
       "--factory takes a factory image (469704 bytes), not a user image"},
      {{"report", path("machine/user.bin"), path("short.bin")}, "1000 bytes is no known image length"},
      {{"report", path("machine/user.bin"), path("missing.bin")}, "missing.bin"},
  };
  const auto before = listing();
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", path("out.file")});
    const Outcome run = zelk(args);
    EXPECT_EQ(run.status, 2) << c.args[0] << " " << c.message;
    EXPECT_THAT(run.err, HasSubstr(c.message));
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  EXPECT_EQ(listing(), before);

  // An output that names an input is refused before the input is touched.
  const Image user = load("machine/user.bin");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"report", path("machine/user.bin"), "-o",
                                 path("machine/../machine/user.bin")},
        std::vector<std::string>{"plot", path("machine/user.bin"), "--factory", path("factory.bin"), "-o",
                                 path("factory.bin")}}) {
    const Outcome overwrite = zelk(args);
    EXPECT_EQ(overwrite.status, 2);
    EXPECT_THAT(overwrite.err, HasSubstr("the output would replace the input"));
  }
  EXPECT_TRUE(load("machine/user.bin") == user);
  EXPECT_EQ(listing(), before);

  // A stored table that breaks its layout is content, not a failure: the
  // report is written and says why the entries are not drawn.
  Image broken(zelk::test::kTrajImageSize);
  zelk::test::write_i32(broken, 0, 65);  // traj_count
  save("broken.bin", broken);
  const Outcome run = zelk({"report", path("broken.bin"), "-o", path("out.file")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(read_text(path("out.file")),
              HasSubstr("The entries cannot be drawn: GetTrajectorySettings: stored traj_count 65"));
}

}  // namespace

namespace {

// The settings tables hold every field of the system, mover and floor records
// that a dump of the image holds, in its order, with the dump's value.
TEST_F(Pictures, TheSettingsTablesHoldEveryFieldThatTheDumpHolds) {
  build_example();
  ASSERT_EQ(
      zelk({"dump", path("machine/user.bin"), "--factory", path("factory.bin"), "-o", path("u.json")}).status,
      0);
  ASSERT_EQ(
      zelk({"report", path("machine/user.bin"), "--factory", path("factory.bin"), "-o", path("report.html")})
          .status,
      0);
  const std::string page = read_text(path("report.html"));
  simdjson::dom::parser parser;
  const simdjson::dom::element doc = parser.load(path("u.json"));
  for (const auto& [section, table] :
       {std::pair{"sysSettings", "image-1-system-settings"},
        std::pair{"glidonSettings", "image-1-mover-settings"}, std::pair{"basicInfo", "image-1-layout"}}) {
    const std::size_t begin = page.find("<table id=\"" + std::string(table) + "\">");
    ASSERT_NE(begin, std::string::npos) << table;
    const std::string rows = page.substr(begin, page.find("</table>", begin) - begin);
    std::size_t at = 0;
    for (const auto field : doc["user"][section].get_object()) {
      SCOPED_TRACE(std::string(section) + "." + std::string(field.key));
      const std::size_t row = rows.find("<tr><td>" + std::string(field.key) + "</td>", at);
      ASSERT_NE(row, std::string::npos);
      EXPECT_GT(row, at);
      at = row;
      // A number, as the dump writes it; a list, entry by entry.
      if (field.value.is_int64() || field.value.is_double()) {
        std::ostringstream dumped;
        dumped << simdjson::to_string(field.value);
        EXPECT_THAT(rows.substr(row, rows.find("</tr>", row) - row),
                    HasSubstr("<td class=\"number\">" + dumped.str() + "</td>"));
      }
    }
  }
  EXPECT_THAT(page, HasSubstr("<tr><td>XScanMode</td><td class=\"number\">3</td>"));
}

}  // namespace
