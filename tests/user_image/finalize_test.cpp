// Finalizing the user image: initial mover positions from the tile grid, one
// mover per tile or four per tile, computed as a product and then a sum, and
// the two fixed fields.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>
#include <zelk/zelk.hpp>

#include "support/image_bytes.hpp"
#include "support/messages.hpp"
#include "user_image/layout_fixtures.hpp"

namespace {

using zelk::test::message_of;

namespace at = zelk::test::at;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using zelk::test::changed_outside;
using zelk::test::Image;
using zelk::test::kUserImageSize;
using zelk::test::patterned;
using zelk::test::read_f64;
using zelk::test::read_i32;
using zelk::test::read_u64;
using zelk::test::write_f64;
using zelk::test::write_i32;
using zelk::test::write_movers;
using zelk::test::write_tile;

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// finalize_word, glidon_init_x and glidon_init_y, finalize_scalar.
constexpr std::initializer_list<zelk::test::ByteRange> kFinalizeBytes{
    {7308, 7311}, {19792, 22191}, {22288, 22295}};

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

std::pair<double, double> position(const Image& image, std::size_t i) {
  return {read_f64(image, at::glidon_init_x(i)), read_f64(image, at::glidon_init_y(i))};
}

bool at_origin_bytes(const Image& image, std::size_t i) {
  return read_u64(image, at::glidon_init_x(i)) == 0 && read_u64(image, at::glidon_init_y(i)) == 0;
}

// A patterned image with the finalize step's inputs set; every grid slot and
// every position slot holds pattern bytes until a test writes it.
Image movers_image(std::int32_t operation_mode, std::int32_t glidon_type0, std::int32_t glidon_count,
                   std::int32_t tavel_count) {
  Image image = patterned(kUserImageSize);
  write_movers(image, operation_mode, glidon_type0, glidon_count);
  write_i32(image, at::tavel_count, tavel_count);
  return image;
}

// ---------------------------------------------------------------------------

struct NoMovers {
  std::int32_t count;
  std::int32_t glidon_type0;
};

void PrintTo(const NoMovers& c, std::ostream* os) {
  *os << "glidon_count " << c.count << ", glidon_type " << c.glidon_type0;
}

class FinalizeNoMovers : public ::testing::TestWithParam<NoMovers> {};

TEST_P(FinalizeNoMovers, ClearsEveryPositionAndSetsTheFixedFields) {
  Image image = movers_image(1, GetParam().glidon_type0, GetParam().count, 5);
  write_f64(image, at::finalize_scalar, -3.0);
  write_i32(image, at::finalize_word, 77);
  const Image before = image;

  EXPECT_EQ(zelk::Logic{}.FinalizeUserSettings(image, 1.0), 0);

  for (std::size_t i = 0; i < 150; ++i) EXPECT_TRUE(at_origin_bytes(image, i)) << "mover " << i;
  EXPECT_EQ(bits(read_f64(image, at::finalize_scalar)), bits(10.0));
  EXPECT_EQ(read_i32(image, at::finalize_word), 0);
  EXPECT_THAT(changed_outside(before, image, kFinalizeBytes), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Counts, FinalizeNoMovers,
                         ::testing::Values(NoMovers{0, 1}, NoMovers{0, 0}, NoMovers{-1, 1}, NoMovers{-1, 0},
                                           NoMovers{kMin, 1}, NoMovers{kMin, 0}));

// Tiles 0 to 2 at (2, 3), (5, 0), (1, 4); tile t from 3 on at (10 + t, 20 + t).
void write_numbered_tiles(Image& image) {
  write_tile(image, 0, 2, 3);
  write_tile(image, 1, 5, 0);
  write_tile(image, 2, 1, 4);
  for (std::int32_t t = 3; t < 200; ++t) write_tile(image, static_cast<std::size_t>(t), 10 + t, 20 + t);
}

struct OnePerTile {
  std::int32_t movers;
  std::int32_t tiles;
  std::size_t placed;
};

void PrintTo(const OnePerTile& c, std::ostream* os) {
  *os << "glidon_count " << c.movers << ", tavel_count " << c.tiles;
}

class FinalizeOnePerTile : public ::testing::TestWithParam<OnePerTile> {};

// Mover i at the centre of tile i while i is below both counts; the rest of
// the 150 slots end at (0.0, 0.0) whatever they held.
TEST_P(FinalizeOnePerTile, PlacesMoversUpToTheTileCount) {
  const OnePerTile& c = GetParam();
  Image image = movers_image(1, 1, c.movers, c.tiles);
  write_numbered_tiles(image);
  const Image before = image;

  zelk::Logic{}.FinalizeUserSettings(image, 1.0);

  const std::vector<std::pair<double, double>> first{{2.5, 3.5}, {5.5, 0.5}, {1.5, 4.5}};
  for (std::size_t i = 0; i < 150; ++i) {
    if (i >= c.placed) {
      EXPECT_TRUE(at_origin_bytes(image, i)) << "mover " << i;
      continue;
    }
    const auto t = static_cast<double>(i);
    const auto expected = i < 3 ? first[i] : std::pair{10.5 + t, 20.5 + t};
    EXPECT_EQ(position(image, i), expected) << "mover " << i;
  }
  EXPECT_THAT(changed_outside(before, image, kFinalizeBytes), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Counts, FinalizeOnePerTile,
                         ::testing::Values(OnePerTile{1, 1, 1}, OnePerTile{5, 3, 3}, OnePerTile{3, 5, 3},
                                           OnePerTile{5, 0, 0}, OnePerTile{5, -1, 0}, OnePerTile{5, kMin, 0},
                                           OnePerTile{150, 149, 149}, OnePerTile{150, 200, 150},
                                           OnePerTile{150, kMax, 150}));

struct Selection {
  std::int32_t operation_mode;
  std::int32_t glidon_type0;
  bool one_per_tile;
};

void PrintTo(const Selection& c, std::ostream* os) {
  *os << "operation_mode " << c.operation_mode << ", glidon_type " << c.glidon_type0;
}

class FinalizePlacement : public ::testing::TestWithParam<Selection> {};

// One per tile only when both operation_mode and glidon_type slot 0 are
// nonzero; the other type slots hold the opposite and must not matter.
TEST_P(FinalizePlacement, IsChosenByOperationModeAndTypeSlotZero) {
  const Selection& c = GetParam();
  Image image = movers_image(c.operation_mode, c.glidon_type0, 4, 4);
  for (std::size_t k = 1; k < 150; ++k) write_i32(image, at::glidon_type(k), c.glidon_type0 == 0 ? 5 : 0);
  write_tile(image, 0, 2, 3);
  write_tile(image, 1, 6, 7);
  write_tile(image, 2, 8, 9);
  write_tile(image, 3, -4, -5);

  zelk::Logic{}.FinalizeUserSettings(image, 1.0);

  const std::vector<std::pair<double, double>> one{{2.5, 3.5}, {6.5, 7.5}, {8.5, 9.5}, {-3.5, -4.5}};
  const std::vector<std::pair<double, double>> four{{2.25, 3.25}, {2.75, 3.75}, {2.75, 3.25}, {2.25, 3.75}};
  const auto& expected = c.one_per_tile ? one : four;
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(position(image, i), expected[i]) << "mover " << i;
}

INSTANTIATE_TEST_SUITE_P(Modes, FinalizePlacement,
                         ::testing::Values(Selection{1, 1, true}, Selection{-1, -1, true},
                                           Selection{kMin, 7, true}, Selection{1, 0, false},
                                           Selection{0, 1, false}, Selection{0, 0, false}));

// The four-per-tile placement takes tile i / 4 without looking at tavel_count:
// after a one-tile layout, movers 4 to 7 sit on the cleared slot 1 at (0, 0).
TEST(FinalizeFourPerTile, UsesTilesPastTheTileCount) {
  Image image = patterned(kUserImageSize);
  zelk::test::Floor floor(1);
  floor.tiles[0].TavelXGridPosition = 2;
  floor.tiles[0].TavelYGridPosition = 3;
  const zelk::Logic logic;
  logic.UpdateTavelLayout(image, floor.base, floor.tiles, floor.links);
  write_movers(image, 1, 0, 8);

  logic.FinalizeUserSettings(image, 1.0);

  const std::vector<std::pair<double, double>> expected{{2.25, 3.25}, {2.75, 3.75}, {2.75, 3.25},
                                                        {2.25, 3.75}, {0.25, 0.25}, {0.75, 0.75},
                                                        {0.75, 0.25}, {0.25, 0.75}};
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(position(image, i), expected[i]) << "mover " << i;
  for (std::size_t i = 8; i < 150; ++i) EXPECT_TRUE(at_origin_bytes(image, i)) << "mover " << i;
}

// All 150 slots filled: the last two movers share tile 37, and no tile past it
// is read (slot 38 on holds pattern bytes). tavel_count 0 changes nothing.
TEST(FinalizeFourPerTile, FullMoverCountReachesTile37) {
  Image image = movers_image(0, 0, 150, 0);
  for (std::int32_t t = 0; t < 38; ++t) write_tile(image, static_cast<std::size_t>(t), t - 5, 100 - 2 * t);
  const Image before = image;

  zelk::Logic{}.FinalizeUserSettings(image, 0.5);

  const double dx[] = {0.125, 0.375, 0.375, 0.125};
  const double dy[] = {0.125, 0.375, 0.125, 0.375};
  for (std::size_t i = 0; i < 150; ++i) {
    const std::size_t tile = i / 4;  // four movers per tile
    const auto t = static_cast<double>(tile);
    const std::pair<double, double> expected{(t - 5) * 0.5 + dx[i % 4], (100 - 2 * t) * 0.5 + dy[i % 4]};
    EXPECT_EQ(position(image, i), expected) << "mover " << i;
  }
  EXPECT_EQ(position(image, 149), (std::pair{16.375, 13.375}));
  EXPECT_THAT(changed_outside(before, image, kFinalizeBytes), IsEmpty());
}

struct Coordinates {
  const char* name;
  std::int32_t glidon_type0;
  double tavel_size;
  std::int32_t grid_x;
  std::int32_t grid_y;
  std::vector<std::pair<double, double>> movers;  // from mover 0
};

void PrintTo(const Coordinates& c, std::ostream* os) { *os << c.name; }

class FinalizeCoordinates : public ::testing::TestWithParam<Coordinates> {};

// Exact results for tile sizes and grid values that catch a wrong conversion,
// a wrong sign or a lost term.
TEST_P(FinalizeCoordinates, AreTheGridTimesTheTileSizePlusTheOffset) {
  const Coordinates& c = GetParam();
  Image image = movers_image(1, c.glidon_type0, static_cast<std::int32_t>(c.movers.size()), 1);
  write_tile(image, 0, c.grid_x, c.grid_y);

  zelk::Logic{}.FinalizeUserSettings(image, c.tavel_size);

  for (std::size_t i = 0; i < c.movers.size(); ++i) {
    const auto [x, y] = position(image, i);
    EXPECT_EQ(bits(x), bits(c.movers[i].first)) << "mover " << i << " x " << x;
    EXPECT_EQ(bits(y), bits(c.movers[i].second)) << "mover " << i << " y " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FinalizeCoordinates,
    ::testing::Values(
        Coordinates{"halfTile", 1, 0.5, 2, 3, {{1.25, 1.75}}},
        Coordinates{"negativeAndExtremeGrid", 1, 1.0, -2, kMin, {{-1.5, -2147483647.5}}},
        Coordinates{"negativeTileSize", 1, -1.0, 2, 3, {{-2.5, -3.5}}},
        Coordinates{"zeroTileSizeOnePerTile", 1, 0.0, -3, 5, {{0.0, 0.0}}},
        Coordinates{
            "zeroTileSizeFourPerTile", 0, 0.0, -3, 5, {{0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}}},
        Coordinates{"quartersOfAQuarterMetre",
                    0,
                    0.25,
                    kMax,
                    -8,
                    {{536870911.8125, -1.9375},
                     {536870911.9375, -1.8125},
                     {536870911.9375, -1.9375},
                     {536870911.8125, -1.8125}}}),
    [](const ::testing::TestParamInfo<Coordinates>& param_info) {
      return std::string(param_info.param.name);
    });

// ---------------------------------------------------------------------------
// Floating point: a product, then a sum, never one fused operation.

// The reference keeps the product in a variable of its own so that no
// compiler setting can fuse it with the sum.
double unfused(std::int32_t grid, double tavel_size, double offset) {
  volatile double product = static_cast<double>(grid) * tavel_size;
  return product + offset;
}

double fused(std::int32_t grid, double tavel_size, double offset) {
  return std::fma(static_cast<double>(grid), tavel_size, offset);
}

// A grid value in [-1000, 1000] for which fusing changes the result.
std::optional<std::int32_t> grid_where_fusing_differs(double tavel_size, double offset) {
  for (std::int32_t g = 1; g <= 1000; ++g) {
    for (const std::int32_t candidate : {g, -g}) {
      if (bits(unfused(candidate, tavel_size, offset)) != bits(fused(candidate, tavel_size, offset))) {
        return candidate;
      }
    }
  }
  return std::nullopt;
}

class FinalizeUnfused : public ::testing::TestWithParam<double> {};

TEST_P(FinalizeUnfused, OnePerTileCentreIsRoundedProductPlusHalf) {
  const double s = GetParam();
  const double h = s * 0.5;
  const auto g = grid_where_fusing_differs(s, h);
  ASSERT_TRUE(g.has_value()) << "no grid value tells the two apart for tile size " << s;
  Image image = movers_image(1, 1, 1, 1);
  write_tile(image, 0, *g, -*g);

  zelk::Logic{}.FinalizeUserSettings(image, s);

  const auto [x, y] = position(image, 0);
  EXPECT_EQ(bits(x), bits(unfused(*g, s, h))) << "grid " << *g;
  EXPECT_NE(bits(x), bits(fused(*g, s, h)));
  EXPECT_EQ(bits(y), bits(unfused(-*g, s, h)));
}

TEST_P(FinalizeUnfused, FourPerTileOffsetsAreRoundedProductPlusQuarters) {
  const double s = GetParam();
  const double a = s * 0.25;
  const double b = (s * 0.25) * 3.0;
  const auto gx = grid_where_fusing_differs(s, a);
  const auto gy = grid_where_fusing_differs(s, b);
  ASSERT_TRUE(gx.has_value() && gy.has_value()) << "no grid value tells the two apart for tile size " << s;
  Image image = movers_image(0, 0, 4, 1);
  write_tile(image, 0, *gx, *gy);

  zelk::Logic{}.FinalizeUserSettings(image, s);

  // (dx, dy) of movers 0 to 3: (a, a), (b, b), (b, a), (a, b).
  const double dx[] = {a, b, b, a};
  const double dy[] = {a, b, a, b};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto [x, y] = position(image, i);
    EXPECT_EQ(bits(x), bits(unfused(*gx, s, dx[i]))) << "mover " << i;
    EXPECT_EQ(bits(y), bits(unfused(*gy, s, dy[i]))) << "mover " << i;
  }
  EXPECT_NE(bits(position(image, 0).first), bits(fused(*gx, s, a))) << "grid " << *gx;
  EXPECT_NE(bits(position(image, 1).second), bits(fused(*gy, s, b))) << "grid " << *gy;
}

INSTANTIATE_TEST_SUITE_P(TileSizes, FinalizeUnfused, ::testing::Values(0.1, 0.24));

// The far offset is (tavelSize * 0.25) * 3.0. At the edges of the range that
// order is visible: the smallest subnormal tile size loses its quarter
// (s * 0.75 would not), and the largest finite one stays finite (s * 3.0
// first would overflow). On grid 0 the position is the offset itself.
TEST(FinalizeFarOffset, IsAQuarterOfTheTileSizeTimesThree) {
  struct Case {
    double s;
    double other_order;
  };
  const double tiny = std::numeric_limits<double>::denorm_min();
  const double huge = std::numeric_limits<double>::max();
  for (const Case& c : {Case{tiny, tiny * 0.75}, Case{huge, (huge * 3.0) * 0.25}}) {
    const double far = (c.s * 0.25) * 3.0;
    ASSERT_NE(bits(far), bits(c.other_order)) << c.s;
    Image image = movers_image(0, 0, 2, 1);
    write_tile(image, 0, 0, 0);

    zelk::Logic{}.FinalizeUserSettings(image, c.s);

    EXPECT_EQ(bits(position(image, 1).first), bits(far)) << "tile size " << c.s;
    EXPECT_EQ(bits(position(image, 1).second), bits(far)) << "tile size " << c.s;
  }
}

// ---------------------------------------------------------------------------

TEST(FinalizeRepeat, SecondRunGivesTheSameImage) {
  for (const std::int32_t type : {0, 1}) {
    Image image = movers_image(1, type, 9, 6);
    write_numbered_tiles(image);
    const zelk::Logic logic;

    logic.FinalizeUserSettings(image, 0.24);
    const Image once = image;
    logic.FinalizeUserSettings(image, 0.24);

    EXPECT_TRUE(image == once) << "glidon_type " << type;
  }
}

class FinalizeRefused : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(FinalizeRefused, MoverCountAboveTheSlotsChangesNoByte) {
  for (const std::int32_t type : {0, 1}) {
    Image image = movers_image(1, type, GetParam(), 200);
    const Image before = image;

    EXPECT_THROW(zelk::Logic{}.FinalizeUserSettings(image, 1.0), zelk::out_of_range);

    EXPECT_TRUE(image == before) << "glidon_type " << type;
  }
}

INSTANTIATE_TEST_SUITE_P(StoredCounts, FinalizeRefused, ::testing::Values(151, kMax));

TEST(FinalizeRefusal, MessageNamesOperationFieldValueAndLimit) {
  Image image = movers_image(1, 1, 151, 3);
  EXPECT_THAT(message_of<zelk::out_of_range>([&] { zelk::Logic{}.FinalizeUserSettings(image, 1.0); }),
              AllOf(HasSubstr("FinalizeUserSettings"), HasSubstr("glidon_count"), HasSubstr(" 151 "),
                    HasSubstr(" 150 ")));
}

}  // namespace

// is_finalized looks at exactly the two fixed fields, as the finalize step leaves them.
TEST(IsFinalized, SeesTheFixedFieldsAsTheFinalizeStepLeavesThem) {
  Image image(kUserImageSize, 0);
  EXPECT_FALSE(zelk::is_finalized(image));
  zelk::Logic{}.FinalizeUserSettings(image, 0.3);
  EXPECT_TRUE(zelk::is_finalized(image));

  struct Case {
    std::size_t offset;
    bool f64;
    double value;
  };
  for (const Case c : {Case{at::finalize_scalar, true, 10.000000000000002},
                       Case{at::finalize_scalar, true, std::numeric_limits<double>::quiet_NaN()},
                       Case{at::finalize_word, false, 1}, Case{at::finalize_word, false, kMin}}) {
    Image changed = image;
    if (c.f64) {
      write_f64(changed, c.offset, c.value);
    } else {
      write_i32(changed, c.offset, static_cast<std::int32_t>(c.value));
    }
    EXPECT_FALSE(zelk::is_finalized(changed)) << "offset " << c.offset << " holding " << c.value;
  }

  const Image short_image(kUserImageSize - 1, 0);
  EXPECT_THAT(message_of<zelk::out_of_range>([&] { (void)zelk::is_finalized(short_image); }),
              AllOf(HasSubstr("is_finalized"), HasSubstr("VornUserConfig")));
}
