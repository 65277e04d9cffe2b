// The tile layout: header, grid and link records written at their offsets, the
// master node and zone ids derived on read, and the refused counts that must
// leave the image and the caller's records as they were.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>
#include <zelk/zelk.hpp>

#include "support/image_bytes.hpp"
#include "support/messages.hpp"
#include "user_image/layout_fixtures.hpp"

namespace {

using zelk::test::message_of;

namespace at = zelk::test::at;
using ::testing::AllOf;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using zelk::test::changed_outside;
using zelk::test::Floor;
using zelk::test::Image;
using zelk::test::kUserImageSize;
using zelk::test::patterned;
using zelk::test::read_f32;
using zelk::test::read_i32;
using zelk::test::read_u32;
using zelk::test::write_f32;
using zelk::test::write_i32;

// Runs the tile layout store and read on byte images and compares raw bytes and returned records
// with expected values. The store tests start from a patterned buffer, so an uncleared slot or a
// stray write shows against a copy taken before the call. The read tests put fields at their
// offsets with the write helpers, so they do not depend on the store being right. The refusal
// tests check the exception first and then that the image or the caller's records are unchanged.
// The last group stores and reads on one image and shows what does not come back: the gap, cluster
// ids, master flags and ids outside slot order.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// tavel_count, layout_x_size to the end of tavel_grid_y, tavel_link, gap_pair.
constexpr std::initializer_list<zelk::test::ByteRange> kLayoutBytes{
    {8, 11}, {22384, 23991}, {24000, 129599}, {129632, 129639}};

// Offsets of the nonzero bytes in [first, last].
std::vector<std::size_t> nonzero_bytes(const Image& image, std::size_t first, std::size_t last) {
  // Both ends are included, so callers pass the next offset minus one. When first is last + 1, as
  // it is for the slots past a count of 200, the loop does not run and the result is empty, which
  // the IsEmpty checks accept.
  std::vector<std::size_t> found;
  for (std::size_t i = first; i <= last; ++i) {
    if (image[i] != 0) found.push_back(i);
  }
  return found;
}

using TileFields = std::tuple<std::int32_t, std::int32_t, bool, std::int32_t, std::int32_t, std::int32_t>;

// Tuples compare member by member, so one matcher checks a whole tile. The order here is x, y,
// master, cluster, id, zone, and the expected lists further down must follow it.
std::vector<TileFields> fields(const std::vector<zelk::ZelkTavelGridPosition>& tiles) {
  std::vector<TileFields> out;
  out.reserve(tiles.size());
  for (const auto& t : tiles) {
    out.emplace_back(t.TavelXGridPosition, t.TavelYGridPosition, t.IsMasterNode, t.ClusterID, t.Logic_ID,
                     t.ZoneXID);
  }
  return out;
}

std::tuple<std::int32_t, std::int32_t, std::int32_t, std::uint64_t> fields(
    const zelk::ZelkTavelLayoutBase& b) {
  // The gap goes in as its bit pattern, so equality is exact: 0.0 and -0.0 differ, and a NaN
  // equals itself when the bits match.
  return {b.tavelCount, b.layoutXSize, b.layoutYSize, std::bit_cast<std::uint64_t>(b.gapXPosition)};
}

// GoogleTest appends this to the test name, so each case name must be unique in its suite and made
// of letters, digits and underscores.
template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& param_info) {
  return param_info.param.name;
}

// ---------------------------------------------------------------------------
// UpdateTavelLayout

class TavelLayoutStore : public ::testing::TestWithParam<std::int32_t> {};

// The patterned buffer stands for an image that held a larger layout: every
// slot and record past n must come out as zero bytes.
TEST_P(TavelLayoutStore, WritesEveryFieldAtItsOffsetAndNothingElse) {
  const std::int32_t n = GetParam();
  const auto count = static_cast<std::size_t>(n);
  const Floor floor(n);
  Image image = patterned(kUserImageSize);
  // A copy taken before the call; the last two checks need it to tell bytes that were kept from
  // bytes that were written.
  const Image before = image;

  EXPECT_EQ(zelk::Logic{}.UpdateTavelLayout(image, floor.base, floor.tiles, floor.links), 0);

  EXPECT_EQ(read_i32(image, at::tavel_count), n);
  EXPECT_EQ(read_i32(image, at::layout_x_size), 4100 + n);
  EXPECT_EQ(read_i32(image, at::layout_y_size), -4200 - n);
  EXPECT_EQ(read_f32(image, at::gap_pair_0), 0.5F);
  EXPECT_EQ(read_f32(image, at::gap_pair_1), 0.5F);
  for (std::size_t i = 0; i < count; ++i) {
    SCOPED_TRACE("tile " + std::to_string(i));
    const auto s = static_cast<std::int32_t>(i);
    EXPECT_EQ(read_i32(image, at::tavel_grid_x(i)), 10 + s);
    EXPECT_EQ(read_i32(image, at::tavel_grid_y(i)), 300 + s);
    EXPECT_EQ(read_i32(image, at::tvl_id(i)), s + 1);
    EXPECT_EQ(read_i32(image, at::cluster_id(i)), 1000 + s);
    // Node ids run backwards, from n - 1 in record 0 to 0 in the last one, so a store that wrote
    // the slot index instead would fail for n above 1.
    EXPECT_EQ(read_i32(image, at::node_id(i)), n - 1 - s);
    EXPECT_EQ(read_i32(image, at::step_num(i)), 2000 + s);
    // A record is 528 bytes, four int32 fields and then 128 words. Words 0 to 126 are copied as
    // given; the last word is the zone and is checked separately below. ASSERT stops at the first
    // wrong word instead of reporting up to 127 of them.
    for (std::size_t w = 0; w < 127; ++w) {
      ASSERT_EQ(read_i32(image, at::config_word(i, w)), floor.links[i].data[w]) << "word " << w;
    }
    EXPECT_EQ(read_i32(image, at::zone_id(i)), 50 + s);  // the tile's ZoneXID, not data[127]
  }
  // With n = 3 this covers x slots 3 to 199. With n = 200 the range is empty, since no slot is
  // left to clear.
  EXPECT_THAT(nonzero_bytes(image, at::tavel_grid_x(count), at::tavel_grid_x(200) - 1), IsEmpty());
  EXPECT_THAT(nonzero_bytes(image, at::tavel_grid_y(count), at::tavel_grid_y(200) - 1), IsEmpty());
  EXPECT_THAT(nonzero_bytes(image, at::link(count), at::link(200) - 1), IsEmpty());
  EXPECT_EQ(read_u32(image, at::gap_position), read_u32(before, at::gap_position));
  EXPECT_THAT(changed_outside(before, image, kLayoutBytes), IsEmpty());
}

// One tile, a partly filled layout, and the full 200 slots, where no clearing is left to do and
// the last record ends at byte 129599.
INSTANTIATE_TEST_SUITE_P(TileCounts, TavelLayoutStore, ::testing::Values(1, 3, 200));

class TavelLayoutNoTiles : public ::testing::TestWithParam<std::int32_t> {};

// A count of zero or below stores the count and the header and clears both
// blocks; sequences handed in alongside are not looked at.
TEST_P(TavelLayoutNoTiles, StoresTheCountAndClearsBothBlocks) {
  const std::int32_t n = GetParam();
  // The sequences hold three tiles while the count says none, so a store that went by sequence
  // length instead of tavelCount would write them. The expected sizes 4103 and -4203 also come
  // from this 3.
  Floor floor(3);
  floor.base.tavelCount = n;
  Image with_empty = patterned(kUserImageSize);
  const Image before = with_empty;
  Image with_tiles = before;
  const zelk::Logic logic;

  EXPECT_EQ(logic.UpdateTavelLayout(with_empty, floor.base, {}, {}), 0);
  EXPECT_EQ(logic.UpdateTavelLayout(with_tiles, floor.base, floor.tiles, floor.links), 0);

  // Both images started from the same bytes, so equality proves that the three tiles and links had
  // no effect on the result.
  EXPECT_TRUE(with_tiles == with_empty);
  EXPECT_EQ(read_i32(with_empty, at::tavel_count), n);
  EXPECT_EQ(read_i32(with_empty, at::layout_x_size), 4103);
  EXPECT_EQ(read_i32(with_empty, at::layout_y_size), -4203);
  EXPECT_EQ(read_f32(with_empty, at::gap_pair_0), 0.5F);
  EXPECT_EQ(read_f32(with_empty, at::gap_pair_1), 0.5F);
  // The grid block starts after the two int32 sizes at 22384 and 22388. Two arrays of 200 int32
  // take 1600 bytes, so it ends at 23991. The link block below is 200 records of 528 bytes, 105600
  // in all, from 24000 to 129599.
  EXPECT_THAT(nonzero_bytes(with_empty, 22392, 23991), IsEmpty());
  EXPECT_THAT(nonzero_bytes(with_empty, 24000, 129599), IsEmpty());
  EXPECT_THAT(changed_outside(before, with_empty, kLayoutBytes), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Counts, TavelLayoutNoTiles, ::testing::Values(0, -1, kMin));

struct GapCase {
  double value;
  // The expected float32 as raw bits, because comparing float values would let -0.0 pass for 0.0.
  std::uint32_t bits;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it in parameter listings
// and failure messages. Without it the struct would be printed as raw bytes.
void PrintTo(const GapCase& c, std::ostream* os) { *os << c.value; }

class GapPair : public ::testing::TestWithParam<GapCase> {};

// Both entries get float32 to nearest, ties to even; gap_position is never written.
TEST_P(GapPair, HoldsTheNearestFloatInBothEntries) {
  Image image = patterned(kUserImageSize);
  const Image before = image;
  zelk::ZelkTavelLayoutBase base;
  base.gapXPosition = GetParam().value;

  // The gap belongs to the header, which is written even when there are no tiles, so empty
  // sequences are enough here.
  zelk::Logic{}.UpdateTavelLayout(image, base, {}, {});

  EXPECT_EQ(read_u32(image, at::gap_pair_0), GetParam().bits);
  EXPECT_EQ(read_u32(image, at::gap_pair_1), GetParam().bits);
  EXPECT_EQ(read_u32(image, at::gap_position), read_u32(before, at::gap_position));
}

// 1 + 2^-24 lies midway between the floats 0x3F800000 and 0x3F800001 and goes to the even one,
// 0x3F800000; 1 + 3 * 2^-24 lies midway between ...01 and ...02 and goes up to ...02. The 1e40
// values exceed the largest float, about 3.4e38, and become infinities. The 1e-46 values are under
// half the smallest subnormal, about 1.4e-45, so they become zeros that keep their sign.
INSTANTIATE_TEST_SUITE_P(
    Values, GapPair,
    ::testing::Values(GapCase{0.1, 0x3DCCCCCDU},  // truncation would give ...CC
                      GapCase{0.5, 0x3F000000U}, GapCase{-2.75, 0xC0300000U}, GapCase{1e40, 0x7F800000U},
                      GapCase{-1e40, 0xFF800000U}, GapCase{1.0 + 0x1p-24, 0x3F800000U},  // tie, down to even
                      GapCase{1.0 + 3 * 0x1p-24, 0x3F800002U},                           // tie, up to even
                      GapCase{1.0 + 0x1p-24 + 0x1p-50, 0x3F800001U},                     // just above the tie
                      GapCase{1e-46, 0x00000000U}, GapCase{-1e-46, 0x80000000U}));

TEST(GapPairBytes, ZeroPointOneIsStoredAsTheBytesCdCcCc3d) {
  Image image(kUserImageSize);
  zelk::ZelkTavelLayoutBase base;
  base.gapXPosition = 0.1;

  zelk::Logic{}.UpdateTavelLayout(image, base, {}, {});

  // Pins the little-endian byte order, 0x3DCCCCCD stored low byte first, without going through the
  // read helpers. The end iterator 129640 is one past the last byte, unlike the inclusive ranges
  // used elsewhere.
  const std::vector<std::uint8_t> expected{0xCD, 0xCC, 0xCC, 0x3D, 0xCD, 0xCC, 0xCC, 0x3D};
  EXPECT_THAT(std::vector<std::uint8_t>(image.begin() + 129632, image.begin() + 129640),
              ElementsAreArray(expected));
}

TEST(GapPairBytes, NanStaysNan) {
  Image image(kUserImageSize);
  zelk::ZelkTavelLayoutBase base;
  base.gapXPosition = std::numeric_limits<double>::quiet_NaN();

  zelk::Logic{}.UpdateTavelLayout(image, base, {}, {});

  // Only NaN-ness is checked, not the payload bits. An equality check could not work, since NaN
  // compares unequal to itself.
  EXPECT_TRUE(std::isnan(read_f32(image, at::gap_pair_0)));
  EXPECT_TRUE(std::isnan(read_f32(image, at::gap_pair_1)));
}

// Grid positions with Logic_ID 7, 5, 7, 6 and link records naming 7, 5, 8, 7:
// each record takes the zone of the first position with its id, and only the
// first n positions are searched.
TEST(TavelLayoutZones, EachRecordTakesTheZoneOfTheFirstTileWithItsId) {
  // Five tiles and links are supplied but the count is 4, so the fifth pair is valid input that
  // must be ignored. Its id 8 and zone 77 are bait for record 2, which also names id 8.
  Floor floor(5);
  floor.base.tavelCount = 4;
  const std::int32_t logic_ids[] = {7, 5, 7, 6, 8};
  const std::int32_t zones[] = {3, 4, 9, 11, 77};
  const std::int32_t tvl_ids[] = {7, 5, 8, 7, 8};
  for (std::size_t i = 0; i < 5; ++i) {
    floor.tiles[i].Logic_ID = logic_ids[i];
    floor.tiles[i].ZoneXID = zones[i];
    floor.links[i].tvlID = tvl_ids[i];
  }
  Image image = patterned(kUserImageSize);

  zelk::Logic{}.UpdateTavelLayout(image, floor.base, floor.tiles, floor.links);

  EXPECT_EQ(read_i32(image, at::zone_id(0)), 3);  // the first position with id 7, not the third
  EXPECT_EQ(read_i32(image, at::zone_id(1)), 4);
  EXPECT_EQ(read_i32(image, at::zone_id(2)), floor.links[2].data[127]);  // id 8 is only past n
  EXPECT_EQ(read_i32(image, at::zone_id(3)), 3);                         // the same position as record 0
  // The word just before the zone still comes from the record's own data, so the zone lookup
  // replaces one word and no more.
  EXPECT_EQ(read_i32(image, at::config_word(2, 126)), floor.links[2].data[126]);
  // Slot 4 must be zero although a fifth link was passed in, because the count decides what is
  // stored, not the length of the sequence.
  EXPECT_THAT(nonzero_bytes(image, at::link(4), at::link(5) - 1), IsEmpty());
}

struct RefusedStore {
  const char* name;
  // The count claimed in the base record; the two sizes below are the real lengths of the
  // sequences. A store is refused when the count is above 200 or when either length is below the
  // count.
  std::int32_t n;
  std::size_t tiles;
  std::size_t links;
};

void PrintTo(const RefusedStore& c, std::ostream* os) { *os << c.name; }

class TavelLayoutRefused : public ::testing::TestWithParam<RefusedStore> {};

TEST_P(TavelLayoutRefused, RaisesOutOfRangeAndChangesNoByte) {
  const RefusedStore& c = GetParam();
  // Built with 201 entries so that the resizes below only cut the sequences down or leave them
  // alone, and every remaining entry holds fixture values.
  Floor floor(201);
  floor.base.tavelCount = c.n;
  floor.tiles.resize(c.tiles);
  floor.links.resize(c.links);
  Image image = patterned(kUserImageSize);
  const Image before = image;

  EXPECT_THROW(zelk::Logic{}.UpdateTavelLayout(image, floor.base, floor.tiles, floor.links),
               zelk::out_of_range);

  // The whole image is compared, so even a header written before the refusal would fail. A store
  // must therefore finish its checks before its first write.
  EXPECT_TRUE(image == before);
}

// The first two cases pass 201 entries. For count201 that covers the count, so the slot limit
// alone can refuse it. In fullFloorLinksShort just the last link is missing, which would catch a
// store that noticed the gap only on reaching record 199.
INSTANTIATE_TEST_SUITE_P(
    Cases, TavelLayoutRefused,
    ::testing::Values(RefusedStore{"count201", 201, 201, 201}, RefusedStore{"countMax", kMax, 201, 201},
                      RefusedStore{"layoutInfoShort", 3, 2, 3}, RefusedStore{"tavelLinkInfoShort", 3, 3, 2},
                      RefusedStore{"bothEmpty", 1, 0, 0}, RefusedStore{"fullFloorLinksShort", 200, 200, 199}),
    case_name<RefusedStore>);

TEST(TavelLayoutRefusal, MessagesNameOperationParameterValueAndLimit) {
  Image image(kUserImageSize);
  const zelk::Logic logic;
  const auto message_of_update = [&](const Floor& floor) {
    return message_of<zelk::out_of_range>(
        [&] { logic.UpdateTavelLayout(image, floor.base, floor.tiles, floor.links); });
  };

  Floor too_many(201);
  EXPECT_EQ(message_of_update(too_many), "UpdateTavelLayout: tavelCount 201 exceeds the 200 tile slots");

  Floor short_tiles(3);
  short_tiles.tiles.pop_back();
  const std::string tiles_message = message_of_update(short_tiles);
  EXPECT_THAT(tiles_message, HasSubstr("UpdateTavelLayout"));
  EXPECT_THAT(tiles_message, HasSubstr("layoutInfo"));
  // The spaces make the number stand alone, so a 2 inside a longer number such as 200 does not
  // match. Here 2 is the length given and 3 the count.
  EXPECT_THAT(tiles_message, HasSubstr(" 2 "));
  EXPECT_THAT(tiles_message, HasSubstr(" 3 "));

  Floor short_links(3);
  short_links.links.pop_back();
  EXPECT_THAT(message_of_update(short_links), HasSubstr("tavelLinkInfo"));
}

// ---------------------------------------------------------------------------
// GetTavelLayout

// A patterned image holding a three-tile layout written field by field. The
// pattern never gives a link word of 0 or an id from 1 to 200, so records past
// the count cannot pose as a master or a zone.
Image stored_three_tiles() {
  Image image = patterned(kUserImageSize);
  write_i32(image, at::tavel_count, 3);
  write_i32(image, at::layout_x_size, -17);
  write_i32(image, at::layout_y_size, 23);
  // The three gap floats all differ, so a read that used either entry of the pair instead of
  // gap_position would return 8 or 9 and fail.
  write_f32(image, at::gap_position, 0.1F);
  write_f32(image, at::gap_pair_0, 8.0F);
  write_f32(image, at::gap_pair_1, 9.0F);
  zelk::test::write_tile(image, 0, 4, -5);
  // The extreme int32 values show that grid positions pass through without a range check or any
  // arithmetic on them.
  zelk::test::write_tile(image, 1, kMin, kMax);
  zelk::test::write_tile(image, 2, 0, 6);
  for (std::size_t r = 0; r < 3; ++r) {
    const auto id = static_cast<std::int32_t>(r) + 1;
    write_i32(image, at::tvl_id(r), id);
    // No record within the count has node id 0, which leads the read to its default of tile 1 as
    // master.
    write_i32(image, at::node_id(r), 5);
    // The records hold clusters 41 to 43, yet the read is expected to give ClusterID 1 for each
    // tile, so these values reveal a read that copies them.
    write_i32(image, at::cluster_id(r), 40 + id);
    write_i32(image, at::zone_id(r), 60 + id);
  }
  // Past the count: a master node claim and a zone for tile 1.
  write_i32(image, at::tvl_id(3), 1);
  write_i32(image, at::node_id(3), 0);
  write_i32(image, at::zone_id(3), 99);
  return image;
}

TEST(TavelLayoutGet, ReadsHeaderAndGridAndNumbersTheTilesInSlotOrder) {
  const Image image = stored_three_tiles();
  zelk::ZelkTavelLayoutBase base{9, 9, 9, 9.0};
  // Five elements for a count of 3: the read must replace the vector's contents and size, not
  // append to it or leave old entries at the end. The nines in base serve the same purpose for the
  // header.
  std::vector<zelk::ZelkTavelGridPosition> tiles(5);

  EXPECT_EQ(zelk::Logic{}.GetTavelLayout(image, base, tiles), 0);

  EXPECT_EQ(base.tavelCount, 3);
  EXPECT_EQ(base.layoutXSize, -17);
  EXPECT_EQ(base.layoutYSize, 23);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(base.gapXPosition),
            std::bit_cast<std::uint64_t>(static_cast<double>(0.1F)));  // gap_position widened, not gap_pair
  // No node id 0 among the first three records: tile 1 is the master.
  EXPECT_THAT(fields(tiles),
              ElementsAreArray(std::vector<TileFields>{
                  {4, -5, true, 1, 1, 61}, {kMin, kMax, false, 1, 2, 62}, {0, 6, false, 1, 3, 63}}));
  // The builder gives the same bytes on each call, so a second build serves as the untouched copy.
  EXPECT_TRUE(image == stored_three_tiles());
}

TEST(TavelLayoutGet, FullCountReadsTheLastSlotAndRecord) {
  Image image = patterned(kUserImageSize);
  write_i32(image, at::tavel_count, 200);
  zelk::test::write_tile(image, 199, 31, 32);
  // Tile ids count from 1, so 200 names element 199. The other records keep their pattern words,
  // which hold neither a node id of 0 nor an id from 1 to 200, so no other tile may get a mark or
  // a zone.
  write_i32(image, at::tvl_id(199), 200);
  write_i32(image, at::node_id(199), 0);
  write_i32(image, at::zone_id(199), 42);
  zelk::ZelkTavelLayoutBase base;
  std::vector<zelk::ZelkTavelGridPosition> tiles;

  zelk::Logic{}.GetTavelLayout(image, base, tiles);

  ASSERT_EQ(tiles.size(), 200U);
  EXPECT_EQ(fields(tiles).back(), TileFields(31, 32, true, 1, 200, 42));
  for (std::size_t i = 0; i < 199; ++i) {
    ASSERT_FALSE(tiles[i].IsMasterNode) << i;
    ASSERT_EQ(tiles[i].ZoneXID, 0) << i;
  }
}

struct MasterCase {
  const char* name;
  std::int32_t count;
  std::vector<std::int32_t> node_ids;  // records 0, 1, ...; may run past the count
  std::vector<std::int32_t> tvl_ids;
  // Counted from 0 while tvl_ids count from 1, so id 3 corresponds to master 2.
  int master;  // element index, -1 for none
};

void PrintTo(const MasterCase& c, std::ostream* os) { *os << c.name; }

class MasterNode : public ::testing::TestWithParam<MasterCase> {};

TEST_P(MasterNode, IsTheTileNamedByTheFirstRecordWithNodeIdZero) {
  const MasterCase& c = GetParam();
  Image image = patterned(kUserImageSize);
  write_i32(image, at::tavel_count, c.count);
  // Both vectors are indexed by the same r, so a case must give as many tvl_ids as node_ids.
  for (std::size_t r = 0; r < c.node_ids.size(); ++r) {
    write_i32(image, at::node_id(r), c.node_ids[r]);
    write_i32(image, at::tvl_id(r), c.tvl_ids[r]);
  }
  zelk::ZelkTavelLayoutBase base;
  std::vector<zelk::ZelkTavelGridPosition> tiles;

  zelk::Logic{}.GetTavelLayout(image, base, tiles);

  // Must be an ASSERT: with a wrong size, the index c.master below could fall outside the vector.
  ASSERT_EQ(tiles.size(), static_cast<std::size_t>(c.count));
  std::vector<bool> expected(tiles.size(), false);
  if (c.master >= 0) expected[static_cast<std::size_t>(c.master)] = true;
  std::vector<bool> marked;
  marked.reserve(tiles.size());
  for (const auto& t : tiles) marked.push_back(t.IsMasterNode);
  // Comparing the full list also catches a second tile marked as master, which checking the
  // expected one alone would miss.
  EXPECT_EQ(marked, expected);
}

// In firstZeroWins, record 1 is the first with node id 0 and names tile 3, so element 2 is the
// master. The search ends at that record even if its id is unusable: in zeroIdNamesNoTile record 1
// names id 0, and record 2 with id 2 is not tried. The fallback to tile 1 applies when no record
// within the count has node id 0, not when the first such record names no tile.
INSTANTIATE_TEST_SUITE_P(
    Cases, MasterNode,
    ::testing::Values(MasterCase{"firstZeroWins", 3, {2, 0, 0}, {1, 3, 2}, 2},
                      MasterCase{"noZeroGivesTileOne", 3, {1, 2, 3}, {3, 2, 1}, 0},
                      MasterCase{"zeroIdNamesNoTile", 3, {5, 0, 0}, {1, 0, 2}, -1},
                      MasterCase{"idAboveCountNamesNoTile", 3, {0, 0, 1}, {4, 2, 3}, -1},
                      MasterCase{"negativeIdNamesNoTile", 3, {0, 0, 1}, {-1, 2, 3}, -1},
                      MasterCase{"idEqualToCount", 3, {1, 0, 2}, {1, 3, 2}, 2},
                      MasterCase{"recordPastCountIgnored", 3, {1, 1, 1, 0}, {1, 2, 3, 2}, 0},
                      MasterCase{"singleTile", 1, {0}, {1}, 0}, MasterCase{"noTiles", 0, {0}, {1}, -1}),
    case_name<MasterCase>);

struct ZoneCase {
  const char* name;
  std::vector<std::int32_t> tvl_ids;  // records 0, 1, ...; the count is 3
  std::vector<std::int32_t> zones;
  // One zone per tile in slot order, with 0 for a tile that no record names.
  std::vector<std::int32_t> expected;
};

void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.name; }

class ZoneRead : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(ZoneRead, EachRecordGivesItsZoneToTheTileItNames) {
  const ZoneCase& c = GetParam();
  Image image = patterned(kUserImageSize);
  write_i32(image, at::tavel_count, 3);
  for (std::size_t r = 0; r < c.tvl_ids.size(); ++r) {
    write_i32(image, at::tvl_id(r), c.tvl_ids[r]);
    write_i32(image, at::zone_id(r), c.zones[r]);
  }
  zelk::ZelkTavelLayoutBase base;
  std::vector<zelk::ZelkTavelGridPosition> tiles;

  zelk::Logic{}.GetTavelLayout(image, base, tiles);

  std::vector<std::int32_t> read;
  read.reserve(tiles.size());
  for (const auto& t : tiles) read.push_back(t.ZoneXID);
  EXPECT_EQ(read, c.expected);
}

// In laterRecordWins records 0 and 2 both name tile 2, so it ends with 6, and id 9 is skipped as
// above the count. The rule is the reverse of the store, where the first tile with a matching id
// supplies the zone. Negative zones such as -12 come back as they are.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZoneRead,
    ::testing::Values(ZoneCase{"laterRecordWins", {2, 9, 2}, {5, 7, 6}, {0, 6, 0}},
                      ZoneCase{"idsInSlotOrder", {1, 2, 3}, {11, -12, 13}, {11, -12, 13}},
                      ZoneCase{"idsOutsideOneToCount", {0, -1, 4}, {1, 2, 3}, {0, 0, 0}},
                      ZoneCase{"recordPastCountIgnored", {3, 3, 3, 1}, {7, 8, 9, 99}, {0, 0, 9}}),
    case_name<ZoneCase>);

struct CorruptCount {
  std::int32_t stored;
  // Selects the expected exception: negative_length for a count below zero, out_of_range for one
  // above 200.
  bool negative;
};

void PrintTo(const CorruptCount& c, std::ostream* os) { *os << "stored tavel_count " << c.stored; }

class TavelLayoutCorruptCount : public ::testing::TestWithParam<CorruptCount> {};

TEST_P(TavelLayoutCorruptCount, RaisesAndLeavesTheCallerRecords) {
  Image image = stored_three_tiles();
  write_i32(image, at::tavel_count, GetParam().stored);
  const Image before = image;
  const zelk::ZelkTavelLayoutBase held_base{7, 8, 9, 0.1};
  // Two marked entries, so a read that cleared, resized or partly filled the vector before raising
  // would be noticed.
  std::vector<zelk::ZelkTavelGridPosition> held_tiles(2);
  held_tiles[0].Logic_ID = 44;
  held_tiles[1].IsMasterNode = true;
  zelk::ZelkTavelLayoutBase base = held_base;
  std::vector<zelk::ZelkTavelGridPosition> tiles = held_tiles;

  // EXPECT_THROW takes the exception type at compile time, so the two types need separate
  // branches.
  if (GetParam().negative) {
    EXPECT_THROW(zelk::Logic{}.GetTavelLayout(image, base, tiles), zelk::negative_length);
  } else {
    EXPECT_THROW(zelk::Logic{}.GetTavelLayout(image, base, tiles), zelk::out_of_range);
  }

  EXPECT_EQ(fields(base), fields(held_base));
  EXPECT_EQ(fields(tiles), fields(held_tiles));
  EXPECT_TRUE(image == before);
}

INSTANTIATE_TEST_SUITE_P(StoredCounts, TavelLayoutCorruptCount,
                         ::testing::Values(CorruptCount{-1, true}, CorruptCount{kMin, true},
                                           CorruptCount{201, false}, CorruptCount{kMax, false}));

TEST(TavelLayoutCorruptCountMessage, NamesOperationFieldValueAndLimit) {
  Image image(kUserImageSize);
  zelk::ZelkTavelLayoutBase base;
  std::vector<zelk::ZelkTavelGridPosition> tiles;
  const zelk::Logic logic;

  write_i32(image, at::tavel_count, -1);
  EXPECT_THAT(message_of<zelk::negative_length>([&] { logic.GetTavelLayout(image, base, tiles); }),
              AllOf(HasSubstr("GetTavelLayout"), HasSubstr("tavel_count"), HasSubstr(" -1 ")));

  write_i32(image, at::tavel_count, 201);
  EXPECT_THAT(
      message_of<zelk::out_of_range>([&] { logic.GetTavelLayout(image, base, tiles); }),
      AllOf(HasSubstr("GetTavelLayout"), HasSubstr("tavel_count"), HasSubstr(" 201 "), HasSubstr(" 200 ")));
}

// ---------------------------------------------------------------------------
// Writing and reading back

// Ids that follow slot order bring the zones back on their tiles; the master is
// the tile whose link carries the first node id 0, whatever IsMasterNode said;
// the gap read back is what gap_position held, not what was stored.
TEST(TavelLayoutRoundTrip, IdsInSlotOrderReturnZonesAndMaster) {
  Floor floor(4);
  // The first 0 is in record 1, whose id is 2, so tile 2 must come back as master although the
  // loop below sets IsMasterNode on tile 1. ClusterID is set to 7 and is read back as 1.
  const std::int32_t node_ids[] = {3, 0, 0, 2};
  for (std::size_t i = 0; i < 4; ++i) {
    floor.links[i].nodeID = node_ids[i];
    floor.tiles[i].ClusterID = 7;
    floor.tiles[i].IsMasterNode = i == 0;
  }
  Image image = patterned(kUserImageSize);
  // Taken before the store, because the read must return this old value, not the 0.5 that goes to
  // the gap pair.
  const float gap_position = read_f32(image, at::gap_position);
  const zelk::Logic logic;
  logic.UpdateTavelLayout(image, floor.base, floor.tiles, floor.links);

  zelk::ZelkTavelLayoutBase base;
  std::vector<zelk::ZelkTavelGridPosition> tiles;
  logic.GetTavelLayout(image, base, tiles);

  EXPECT_EQ(base.tavelCount, 4);
  EXPECT_EQ(base.layoutXSize, 4104);
  EXPECT_EQ(base.layoutYSize, -4204);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(base.gapXPosition),
            std::bit_cast<std::uint64_t>(static_cast<double>(gap_position)));
  EXPECT_THAT(fields(tiles), ElementsAreArray(std::vector<TileFields>{{10, 300, false, 1, 1, 50},
                                                                      {11, 301, true, 1, 2, 51},
                                                                      {12, 302, false, 1, 3, 52},
                                                                      {13, 303, false, 1, 4, 53}}));
}

TEST(TavelLayoutRoundTrip, IdsOutsideSlotOrderAreStoredButNotReadBack) {
  Floor floor(2);
  // Ids 10 and 20 match between tiles and links, so the store finds both zones. The read numbers
  // the two tiles 1 and 2, and neither stored id falls in that range, so both zones come back as 0
  // and the record with node id 0 marks no master.
  floor.tiles[0].Logic_ID = 10;
  floor.tiles[1].Logic_ID = 20;
  floor.tiles[0].ZoneXID = 3;
  floor.tiles[1].ZoneXID = 4;
  floor.links[0].tvlID = 10;
  floor.links[1].tvlID = 20;
  floor.links[0].nodeID = 0;
  floor.links[1].nodeID = 1;
  Image image(kUserImageSize);
  const zelk::Logic logic;
  logic.UpdateTavelLayout(image, floor.base, floor.tiles, floor.links);

  EXPECT_EQ(read_i32(image, at::zone_id(0)), 3);
  EXPECT_EQ(read_i32(image, at::zone_id(1)), 4);

  zelk::ZelkTavelLayoutBase base;
  std::vector<zelk::ZelkTavelGridPosition> tiles;
  logic.GetTavelLayout(image, base, tiles);

  EXPECT_THAT(fields(tiles), ElementsAreArray(std::vector<TileFields>{{10, 300, false, 1, 1, 0},
                                                                      {11, 301, false, 1, 2, 0}}));
  EXPECT_EQ(base.gapXPosition, 0.0);  // a zero buffer's gap_position, not the 0.5 stored
}

TEST(TavelLayoutRoundTrip, NegativeCountIsStoredAndRefusedOnRead) {
  Image image = patterned(kUserImageSize);
  zelk::ZelkTavelLayoutBase stored;
  stored.tavelCount = -1;
  const zelk::Logic logic;

  // The store accepts any count of zero or below, while the read raises for one below zero, so a
  // successful store does not guarantee a readable layout.
  EXPECT_EQ(logic.UpdateTavelLayout(image, stored, {}, {}), 0);

  zelk::ZelkTavelLayoutBase base;
  std::vector<zelk::ZelkTavelGridPosition> tiles;
  EXPECT_THROW(logic.GetTavelLayout(image, base, tiles), zelk::negative_length);
}

}  // namespace
