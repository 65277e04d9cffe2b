// The pictures at any size: an X-Y path that keeps its geometry however
// many points it has, a floor of 200 tiles that stays readable, plots with
// round ticks, units and panels, and a page that fits a phone and a desktop
// in headless Chromium. Expected shapes come from the curves themselves.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <simdjson.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>
#include <zelk/zelk.hpp>

#include "cli/cli_fixture.hpp"
#include "pictures/browser.hpp"
#include "pictures/floors.hpp"
#include "support/address_cap.hpp"

namespace {

using testing::HasSubstr;
using testing::Not;
using zelk::test::Element;
using zelk::test::factory_image;
using zelk::test::Image;
using zelk::test::kTavelSizeOffset;
using zelk::test::kTileSize;
using zelk::test::large_floor;
using zelk::test::Outcome;
using zelk::test::Point;

const zelk::Logic kLogic;
constexpr double kPi = 3.141592653589793;
// One trajectory on X and Y whose points follow `curve` from t = 0 to 1.
template <class Curve>
Image xy_trajectory(std::size_t points, Curve curve) {
  zelk::ZelkTrajectoryData t;
  t.trajID = 1;
  t.timeIntervalSecs = 0.001;
  t.activeAxis = {true, true, false, false, false, false, false};
  t.trajPoints.resize(points);
  for (std::size_t p = 0; p < points; ++p) {
    const auto [x, y] = curve(static_cast<double>(p) / static_cast<double>(points));
    t.trajPoints[p].posData[0] = x;
    t.trajPoints[p].posData[1] = y;
  }
  Image image(zelk::test::kTrajImageSize);
  kLogic.UpdateTrajectorySettings(image, 1, std::vector<zelk::ZelkTrajectoryData>{t});
  return image;
}

double segment_distance(const Point& p, const Point& a, const Point& b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length = dx * dx + dy * dy;
  const double t = length > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length, 0.0, 1.0) : 0.0;
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

class PicturesAtScale : public zelk::test::Cli {
 protected:
  void SetUp() override {
    Cli::SetUp();
    chromium_ = zelk::test::find_chromium();
  }
  void require_chromium() {
    ASSERT_FALSE(chromium_.empty()) << "no chromium on PATH: scripts/install-deps.sh installs it, or set "
                                       "ZELK_CHROMIUM to a Chromium executable";
  }

  // The X-Y path of `image`'s entry 0, in pixels, with the picture's mapping
  // from metres.
  struct XyPath {
    std::vector<Point> vertices;
    double a, b, c, d;  // pixel = (a x + b, c y + d)
    double side;
  };
  XyPath xy_path(const Image& image) {
    save("t.bin", image);
    const Outcome made = zelk({"plot", path("t.bin"), "-o", path("t.svg")});
    EXPECT_EQ(made.status, 0) << made.err;
    const std::vector<Element> elements = zelk::test::start_tags(read_text(path("t.svg")));
    XyPath out{};
    bool in_xy = false;
    for (const Element& e : elements) {
      if (e.tag == "svg" && e.has_class("xy-path")) in_xy = true;
      if (in_xy && e.has_class("plot-area")) out.side = e.number("width");
      if (e.get("id") == "trajectory-0-xy-path") {
        out.vertices = zelk::test::path_vertices(e.get("d"), 0.1);
        std::sscanf(e.get("data-map").c_str(), "%lf %lf %lf %lf", &out.a, &out.b, &out.c, &out.d);
      }
    }
    return out;
  }

  std::string chromium_;
};

// The path keeps its geometry: every point of the curve lies within a pixel
// of what is drawn, and what is drawn within a pixel of the curve; a circle
// stays round, with one scale for both axes.
TEST_F(PicturesAtScale, TheXyPathStaysWithinAPixelOfTheTrueCurve) {
  struct Case {
    const char* what;
    std::size_t points;
    std::function<std::pair<double, double>(double)> curve;
  };
  const std::vector<Case> cases = {
      {"a circle of 640 points", 640,
       [](double t) {
         return std::pair{0.1 * std::cos(2 * kPi * t), 0.1 * std::sin(2 * kPi * t)};
       }},
      {"a figure eight of 262144 points", 262144,
       [](double t) {
         return std::pair{0.3 * std::sin(2 * kPi * t), 0.15 * std::sin(4 * kPi * t)};
       }},
  };
  for (const Case& c : cases) {
    const XyPath drawn = xy_path(xy_trajectory(c.points, c.curve));
    ASSERT_GE(drawn.vertices.size(), 20U) << c.what;
    EXPECT_LE(drawn.vertices.size(), static_cast<std::size_t>(2 * drawn.side)) << c.what;
    EXPECT_DOUBLE_EQ(drawn.c, -drawn.a) << c.what;
    // The curve, as float32 values, in pixels.
    std::vector<Point> curve(c.points);
    for (std::size_t p = 0; p < c.points; ++p) {
      const auto [x, y] = c.curve(static_cast<double>(p) / static_cast<double>(c.points));
      curve[p] = {drawn.a * static_cast<float>(x) + drawn.b, drawn.c * static_cast<float>(y) + drawn.d};
    }
    double worst_point = 0.0;
    for (const Point& p : curve) {
      double best = std::numeric_limits<double>::infinity();
      for (std::size_t s = 0; s + 1 < drawn.vertices.size() && best > 1.0; ++s) {
        best = std::min(best, segment_distance(p, drawn.vertices[s], drawn.vertices[s + 1]));
      }
      worst_point = std::max(worst_point, best);
    }
    EXPECT_LE(worst_point, 1.0) << c.what << ": a point of the curve lies off the drawn path";
    // Each drawn segment's middle lies on the curve, not across it.
    double worst_segment = 0.0;
    for (std::size_t s = 0; s + 1 < drawn.vertices.size(); ++s) {
      const Point mid{(drawn.vertices[s].x + drawn.vertices[s + 1].x) / 2,
                      (drawn.vertices[s].y + drawn.vertices[s + 1].y) / 2};
      double best = std::numeric_limits<double>::infinity();
      for (const Point& p : curve) best = std::min(best, std::hypot(p.x - mid.x, p.y - mid.y));
      worst_segment = std::max(worst_segment, best);
    }
    EXPECT_LE(worst_segment, 1.0) << c.what << ": a drawn segment cuts across the curve";
  }
}

// Ticks at round numbers, the time in its convenient unit, a panel per
// quantity with its unit, a lone point as a dot, start and end marked.
TEST_F(PicturesAtScale, PlotsHaveRoundTicksUnitsPanelsAndVisiblePoints) {
  zelk::ZelkTrajectoryData t;
  t.trajID = 3;
  t.timeIntervalSecs = 0.0005;
  t.activeAxis = {true, true, false, false, false, true, false};
  t.trajPoints.resize(37);
  for (std::size_t p = 0; p < t.trajPoints.size(); ++p) {
    t.trajPoints[p].posData = {0.013 * static_cast<double>(p),
                               0.2 - 0.007 * static_cast<double>(p),
                               0,
                               0,
                               0,
                               0.05 * static_cast<double>(p),
                               0};
  }
  t.trajPoints[20].posData[5] = std::nan("");  // point 21 of RZ stands alone between two gaps
  t.trajPoints[22].posData[5] = std::nan("");
  zelk::ZelkTrajectoryData single;
  single.trajID = 4;
  single.timeIntervalSecs = 0.1;
  single.activeAxis = {true, true, false, false, false, false, false};
  single.trajPoints.resize(1);
  Image image(zelk::test::kTrajImageSize);
  kLogic.UpdateTrajectorySettings(image, 2, std::vector<zelk::ZelkTrajectoryData>{t, single});
  save("t.bin", image);
  ASSERT_EQ(zelk({"report", path("t.bin"), "-o", path("report.html")}).status, 0);
  const std::string page = read_text(path("report.html"));

  // The first plot: 36 x 0.5 ms = 18 ms, in milliseconds.
  const std::size_t start = page.find("id=\"image-1-trajectory-0\"");
  const std::string plot = page.substr(start, page.find("</svg>", start) - start);
  EXPECT_THAT(plot, HasSubstr("data-time-unit=\"ms\""));
  EXPECT_THAT(plot, HasSubstr(">time (ms)</text>"));
  EXPECT_THAT(plot, HasSubstr(">position (m)</text>"));
  EXPECT_THAT(plot, HasSubstr(">rotation (rad)</text>"));
  const std::vector<Element> elements = zelk::test::start_tags(plot);
  EXPECT_EQ(
      std::count_if(elements.begin(), elements.end(), [](const Element& e) { return e.has_class("panel"); }),
      2);
  // Every group of tick labels is a run of round numbers: one step, which
  // is 1, 2 or 5 times a power of ten.
  const std::regex tick("class=\"tick\" text-anchor=\"(middle|end)\">([^<]*)</text>");
  std::vector<std::vector<double>> groups(1);
  std::string last_anchor;
  for (std::sregex_iterator it(plot.begin(), plot.end(), tick), end; it != end; ++it) {
    if ((*it)[1] != last_anchor && !groups.back().empty()) groups.emplace_back();
    last_anchor = (*it)[1];
    groups.back().push_back(std::stod((*it)[2]));
  }
  ASSERT_GE(groups.size(), 4U);
  for (const std::vector<double>& values : groups) {
    ASSERT_GE(values.size(), 3U);
    const double step = std::abs(values[1] - values[0]);
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    EXPECT_TRUE(std::abs(mantissa - 1) < 1e-6 || std::abs(mantissa - 2) < 1e-6 ||
                std::abs(mantissa - 5) < 1e-6)
        << "step " << step;
    for (std::size_t i = 1; i < values.size(); ++i) {
      EXPECT_NEAR(std::abs(values[i] - values[i - 1]), step, step * 1e-6);
      EXPECT_NEAR(values[i] / step, std::round(values[i] / step), 1e-6) << values[i];
    }
  }
  // The lone point of RZ is a dot.
  EXPECT_EQ(
      std::count_if(elements.begin(), elements.end(),
                    [](const Element& e) { return e.has_class("point") && e.get("data-axis") == "RZ"; }),
      1);
  // A trajectory of one point: a dot per axis, and its X-Y path's start and end.
  const std::vector<Element> all = zelk::test::start_tags(page);
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const Element& e) { return e.has_class("start"); }), 2);
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const Element& e) { return e.has_class("end"); }), 2);
  EXPECT_THAT(page, HasSubstr("trajectory 1 (id 4) &quot;&quot;: 1 point every 0.1 s"));
  EXPECT_THAT(page, HasSubstr("<h3>2 trajectories</h3>"));
  // Every picture has an accessible name; the page fits its viewport.
  for (const Element& e : all) {
    if (e.tag != "svg") continue;
    EXPECT_EQ(e.get("role"), "img") << e.get("id");
    EXPECT_FALSE(e.get("aria-label").empty()) << e.get("id");
  }
  EXPECT_THAT(page, HasSubstr("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>"));
}

// 200 tiles in 20 zones: every tile and mover drawn, the zones told apart
// past seven by pattern, one label per zone, the master node marked, and in
// Chromium at a desktop's and a phone's width nothing overflows the page and
// no two labels overlap (sizes_test.cpp takes its screenshots).
TEST_F(PicturesAtScale, AFloorOf200TilesStaysReadableOnADesktopAndAPhone) {
  require_chromium();
  save("floor.bin", large_floor());
  save("factory.bin", factory_image());
  const Outcome made = bash("$ZELK report floor.bin --factory factory.bin -o floor.html");
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string page = read_text(path("floor.html"));
  const std::vector<Element> elements = zelk::test::start_tags(page);
  std::map<std::string, std::set<std::string>> fills;
  std::size_t tiles = 0;
  for (const Element& e : elements) {
    if (!e.has_class("tile")) continue;
    ++tiles;
    fills[e.get("data-zone")].insert(e.get("fill"));
  }
  EXPECT_EQ(tiles, 200U);
  ASSERT_EQ(fills.size(), 20U);
  std::set<std::string> distinct;
  for (const auto& [zone, fill] : fills) {
    EXPECT_EQ(fill.size(), 1U) << "zone " << zone;
    distinct.insert(*fill.begin());
  }
  EXPECT_EQ(distinct.size(), 20U) << "two zones look alike";
  EXPECT_EQ(std::count_if(elements.begin(), elements.end(),
                          [](const Element& e) { return e.has_class("zone-label"); }),
            20);
  EXPECT_EQ(std::count_if(elements.begin(), elements.end(),
                          [](const Element& e) { return e.has_class("master-mark"); }),
            2);  // on the map and in the legend

  for (const int width : {1100, 390}) {
    const std::string json = zelk::test::measured(chromium_, path("floor.html"), width, path(""));
    ASSERT_FALSE(json.empty()) << "Chromium measured nothing at " << width << " px\n"
                               << read_text(path("chromium.err"));
    simdjson::dom::parser parser;
    const simdjson::dom::element m = parser.parse(json);
    EXPECT_EQ(m["width"].get_int64().value(), width);
    EXPECT_LE(m["scrollWidth"].get_int64().value(), width) << json;
    EXPECT_EQ(m["tiles"].get_int64().value(), 200) << json;
    EXPECT_EQ(m["movers"].get_int64().value(), 150) << json;
    EXPECT_EQ(m["tileLabels"].get_int64().value(), 200) << json;
    EXPECT_EQ(m["tileLabelOverlaps"].get_int64().value(), 0) << json;
    EXPECT_EQ(m["zoneOverTileLabels"].get_int64().value(), 0) << json;
    EXPECT_EQ(m["unnamedPictures"].get_int64().value(), 0) << json;
  }
}

// Tiles outside the declared layout and two tiles on one cell are findings,
// drawn on the map and listed under it; movers on one place are one finding.
TEST_F(PicturesAtScale, TileFindingsAreDrawnAndMoversOnOnePlaceGrouped) {
  Image image(zelk::test::kUserImageSize);
  zelk::ZelkGlidonConfig movers;
  movers.GlidonType = 1;
  movers.GlidonCount = 150;
  kLogic.UpdateGlidonSettings(image, movers);
  std::vector<zelk::ZelkTavelGridPosition> tiles = {
      {0, 0, true, 1, 1, 1}, {1, 0, false, 1, 2, 1}, {1, 0, false, 1, 3, 1}, {5, 0, false, 1, 4, 1}};
  std::vector<zelk::ZelkTavelLinkParams> links(4);
  for (std::int32_t i = 0; i < 4; ++i) {
    links[static_cast<std::size_t>(i)].tvlID = i + 1;
    links[static_cast<std::size_t>(i)].nodeID = i;
    links[static_cast<std::size_t>(i)].data.back() = 1;
  }
  kLogic.UpdateTavelLayout(image, {4, 2, 1, 0.0}, tiles, links);
  // Finalized, then all 150 movers put back at (0, 0): on tile 1's corner,
  // and on one another.
  kLogic.FinalizeUserSettings(image, kTileSize);
  for (const char* axis : {"glidon_init_x", "glidon_init_y"}) {
    for (std::size_t i = 0; i < 150; ++i) {
      zelk::write_field(
          image, zelk::find_field(zelk::ImageKind::user, std::string(axis) + "[" + std::to_string(i) + "]"),
          0.0);
    }
  }
  save("u.bin", image);
  save("factory.bin", factory_image());
  ASSERT_EQ(zelk({"report", path("u.bin"), "--factory", path("factory.bin"), "-o", path("r.html")}).status,
            0);
  const std::string page = read_text(path("r.html"));
  EXPECT_THAT(page, HasSubstr("<code class=\"rule\">tile-outside-layout</code>: Tile 4 at grid (5, 0) lies "
                              "outside the layout of layoutXSize 2 x layoutYSize 1 "
                              "tiles.</li>"));
  EXPECT_THAT(page, HasSubstr("<code class=\"rule\">tile-cell-taken</code>: Tile 3 at grid (1, 0) lies on "
                              "the cell of tile 2.</li>"));
  EXPECT_THAT(
      page,
      HasSubstr("<code class=\"rule\">mover-overlap</code>: 150 movers at (0, 0) overlap each other.</li>"));
  // The other movers' findings, one line for each rule.
  EXPECT_THAT(page, HasSubstr("(and 149 more positions-stale findings).</li>"));
  const std::vector<Element> elements = zelk::test::start_tags(page);
  std::map<std::string, Element> drawn;
  for (const Element& e : elements) {
    if (e.has_class("tile")) drawn[e.get("data-tile")] = e;
  }
  EXPECT_TRUE(drawn["4"].has_class("outside"));
  EXPECT_TRUE(drawn["2"].has_class("shared") && drawn["3"].has_class("shared"));
  EXPECT_FALSE(drawn["1"].has_class("outside") || drawn["1"].has_class("shared"));
  EXPECT_LT(std::count(page.begin(), page.end(), '\n'), 2000);  // not 11175 lines of overlaps
}

}  // namespace

// A tile or mover far from the rest of the floor (the farthest a grid
// position or a float64 can name) is marked at the edge of a drawn area of
// the usual size and named in the notes, in work and memory in proportion to
// the tiles: a tick per tile across 2^31 tiles once took 2 GB and 20 s.
TEST_F(PicturesAtScale, FarTilesAndMoversAreMarkedAtTheEdgeOfAFloorOfTheUsualSize) {
  Image factory(zelk::test::kFactoryImageSize);
  zelk::test::write_f64(factory, kTavelSizeOffset, kTileSize);
  save("factory.bin", factory);
  const std::string example = ZELK_SOURCE_DIR "/examples/machine.json";
  std::filesystem::create_directories(path("machine"));
  const Outcome built =
      zelk({"build", example, "-o", path("machine"), "--factory", path("factory.bin"), "--finalize"});
  ASSERT_EQ(built.status, 0) << built.err;
  const Image example_user = load("machine/user.bin");
  save("tiny.bin", [] {
    Image f(zelk::test::kFactoryImageSize);
    zelk::test::write_f64(f, kTavelSizeOffset, 1e-320);
    return f;
  }());
  save("huge.bin", [] {
    Image f(zelk::test::kFactoryImageSize);
    zelk::test::write_f64(f, kTavelSizeOffset, 1e300);
    return f;
  }());

  constexpr std::size_t kGridX = 22392;  // tavel_grid_x[0]
  constexpr std::size_t kGridY = kGridX + 800;
  constexpr std::size_t kInitX = 19792;  // glidon_init_x[0], float64
  constexpr std::size_t kInitY = 20992;
  constexpr double kMax = std::numeric_limits<double>::max();
  struct Case {
    const char* what;
    std::function<void(Image&)> change;
    const char* factory;
    std::vector<std::string> named;  // in the notes and as marks
  };
  const std::vector<Case> cases = {
      {"a tile at grid x 2147483647",
       [](Image& u) { zelk::test::write_i32(u, kGridX, 2147483647); },
       "factory.bin",
       {"tile 1 at grid (2147483647, 0)"}},
      {"every tile but one far off, each on a cell of its own",
       [](Image& u) {
         for (std::size_t i = 1; i < 12; ++i)
           zelk::test::write_i32(u, kGridX + 4 * i, 1000 * static_cast<std::int32_t>(i));
       },
       "factory.bin",
       {"tile 2 at grid (1000, 0)", "tile 6 at grid (5000, 1)", "And 5 more tiles and movers"}},
      {"tiles at the four corners of the grid",
       [](Image& u) {
         const std::int32_t corners[4][2] = {{-2147483647 - 1, -2147483647 - 1},
                                             {2147483647, -2147483647 - 1},
                                             {-2147483647 - 1, 2147483647},
                                             {2147483647, 2147483647}};
         for (std::size_t i = 0; i < 4; ++i) {
           zelk::test::write_i32(u, kGridX + 4 * i, corners[i][0]);
           zelk::test::write_i32(u, kGridY + 4 * i, corners[i][1]);
         }
       },
       "factory.bin",
       {"tile 1 at grid (-2147483648, -2147483648)", "tile 2 at grid (2147483647, -2147483648)",
        "tile 4 at grid (2147483647, 2147483647)"}},
      {"a mover at y -1e308",
       [](Image& u) { zelk::test::write_f64(u, kInitY, -1e308); },
       "factory.bin",
       {"mover 1 at (0.12, -1e+308) m"}},
      {"movers at both ends of the float64 range",
       [](Image& u) {
         zelk::test::write_f64(u, kInitX, kMax);
         zelk::test::write_f64(u, kInitY + 8, -kMax);
       },
       "factory.bin",
       {"mover 1 at (1.7976931348623157e+308, 0.12) m", "mover 2 at"}},
      {"a tile far off and a tile size of 1e-320 m",
       [](Image& u) { zelk::test::write_i32(u, kGridX, 2147483647); },
       "tiny.bin",
       {"tile 1 at grid (2147483647, 0)"}},
      {"a tile size of 1e300 m", [](Image& u) { zelk::test::write_i32(u, kGridX, 3); }, "huge.bin", {}},
  };
  const std::string cap = zelk::test::address_cap("400000");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image user = example_user;
    c.change(user);
    save("u.bin", user);
    const Outcome run = bash(cap + "$ZELK plot u.bin --factory " + c.factory +
                             " -o floor.svg && $ZELK report u.bin --factory " + c.factory + " -o floor.html");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(std::system(("xmllint --noout " + shell_quoted(path("floor.svg"))).c_str()), 0);
    const std::string svg = read_text(path("floor.svg"));
    EXPECT_LT(svg.size(), 60000U);
    EXPECT_LT(read_text(path("floor.html")).size(), 120000U);
    std::size_t ticks = 0;
    for (const Element& e : zelk::test::start_tags(svg)) {
      if (e.tag == "svg") {
        EXPECT_LT(e.number("width"), 2000.0);
        EXPECT_LT(e.number("height"), 2000.0);
      }
      if (e.tag == "line" && e.has_class("axis")) ++ticks;
      // Every coordinate a number that a renderer reads.
      for (const char* name : {"x", "y", "width", "height", "cx", "cy", "r", "x1", "y1", "x2", "y2"}) {
        const std::string value = e.get(name);
        if (value.empty()) continue;
        EXPECT_TRUE(std::isfinite(std::stod(value))) << e.tag << " " << name << "=" << value;
      }
    }
    EXPECT_LT(ticks, 60U);
    for (std::string name : c.named) {
      if (name.starts_with("And")) {
        EXPECT_THAT(svg, HasSubstr(name + " outside the drawn area"));
        continue;
      }
      EXPECT_THAT(svg, HasSubstr("<title>" + name));
      name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
      EXPECT_THAT(svg, HasSubstr(">" + name));  // a note of its own
    }
    if (!c.named.empty()) {
      EXPECT_THAT(svg, HasSubstr(" lies outside the drawn area, far from the floor: marked at its edge."));
      EXPECT_THAT(svg, HasSubstr("class=\"far-mark\""));
    } else {
      EXPECT_THAT(svg, Not(HasSubstr("far-mark")));
    }
  }
}
