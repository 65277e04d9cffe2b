// The configuration check on user and factory images: each case breaks the
// samples' machine (which breaks no rule) through the Updates, or through
// the field catalogue where no Update writes, and gets exactly its findings.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "check/check_fixtures.hpp"
#include "support/image_bytes.hpp"

namespace {

using testing::ElementsAre;
using zelk::ImageKind;
using zelk::test::check::Floor;
using zelk::test::check::lines;
using zelk::test::check::Machine;
using zelk::test::check::sample_floor;

// Put into speed limits and sizes to show that the rules refuse it. Each ordered comparison with
// NaN is false, so a test such as "value < 0" alone would let it through.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using Case = zelk::test::check::RuleCase;

// Carries one RuleCase per test. The whole test body lives in expect_exactly_its_findings, which
// builds a fresh Machine for each case, so no edit reaches the next case.
class UserImageRule : public testing::TestWithParam<Case> {};

TEST_P(UserImageRule, GivesExactlyItsFindings) { zelk::test::check::expect_exactly_its_findings(GetParam()); }

// Edits of the samples' floor: 12 tiles on a 4 x 3 layout, tile i at grid
// (i % 4, i / 4) with Logic_ID and tvl_id i + 1, link record 2 the master node.
std::function<void(Machine&)> floor_edit(const std::function<void(Floor&)>& edit, bool finalize = true) {
  // The edit is captured by value: the returned function is kept in kCases and runs long after the
  // lambda passed in here is gone, so a reference would dangle.
  return [edit, finalize](Machine& m) {
    Floor f = sample_floor();
    edit(f);
    m.store(f);
    // The movers' initial positions follow from the tiles, so they are computed again after the
    // store; otherwise an edit that moves an occupied tile would add positions-stale findings to
    // those its case expects. Passing false keeps the positions of the old floor on purpose, as
    // LayoutEditedAfterFinalizing needs.
    if (finalize) m.finalize();
  };
}

// The counterpart of floor_edit for the mover settings. It starts from the settings read back from
// the images, so a case changes the fields it names and keeps the samples' values in the others.
std::function<void(Machine&)> mover_edit(const std::function<void(zelk::ZelkGlidonConfig&)>& edit) {
  return [edit](Machine& m) {
    zelk::ZelkGlidonConfig g = m.movers();
    edit(g);
    m.store(g);
    // Mover count and positions must agree when the check runs: a count raised without finalizing
    // would leave the added movers at positions nobody computed for them.
    m.finalize();
  };
}

// The expected lines are compared as a whole and in order, so a case also states the findings that
// follow from its edit, and a new rule that fires on one of these machines has to be added to that
// case's list.
const Case kCases[] = {
    // Counts the Gets refuse, read raw; the rules that need those Gets stay unrun.
    {"MoverCountOverLimit",
     [](Machine& m) { m.set(ImageKind::user, "glidon_count", 151); },
     {"count-over-limit user glidon_count"},
     "glidon_count 151 exceeds the 150 mover slots (MAXMOVER)"},
    {"MoverCountNegative",
     [](Machine& m) { m.set(ImageKind::user, "glidon_count", -1); },
     {"count-negative user glidon_count"},
     "glidon_count -1 is negative"},
    {"TileCountOverLimit",
     [](Machine& m) { m.set(ImageKind::user, "tavel_count", 201); },
     {"count-over-limit user tavel_count"},
     "tavel_count 201 exceeds the 200 tile slots (MAXTILE)"},
    {"TileCountNegative",
     [](Machine& m) { m.set(ImageKind::user, "tavel_count", -5); },
     {"count-negative user tavel_count"}},
    {"FeedbackCountOverLimit",
     [](Machine& m) { m.set(ImageKind::user, "feedback_count", 8); },
     {"count-over-limit user feedback_count"},
     "feedback_count 8 exceeds the 7 feedback slots (MAXERRCODEBATCH)"},
    {"FeedbackCountNegative",
     [](Machine& m) { m.set(ImageKind::user, "feedback_count", -1); },
     {"count-negative user feedback_count"}},

    {"AddressOctets",
     [](Machine& m) {
       // Entries 1 and 3 leave the octet's range at opposite ends, 300 above and -1 below, while
       // 192 and 1 pass, so the findings carry #1 and #3. Finalizing again is not needed, since no
       // position depends on the address.
       zelk::ZelkSysConfig s = m.system();
       s.EIPAddress = {192, 300, 1, -1};
       m.store(s);
     },
     {"address-octet user eip_address[1] #1", "address-octet user eip_address[3] #3"},
     "EIPAddress entry 1 is 300, outside the octet's 0 to 255"},

    {"MoverTypeBeyondTheShapes",
     mover_edit([](zelk::ZelkGlidonConfig& g) { g.GlidonType = 26; }),
     {"mover-type-unknown user glidon_type[0]"},
     "GlidonType 26 names none of the 26 mover shapes 0 to 25"},
    {"MoverTypeNegative",
     mover_edit([](zelk::ZelkGlidonConfig& g) { g.GlidonType = -1; }),
     {"mover-type-unknown user glidon_type[0]"}},
    {"SpeedLimitNegative",
     mover_edit([](zelk::ZelkGlidonConfig& g) { g.MaxZSpeed = -1.0; }),
     {"mover-limit-invalid user max_z_speed"},
     "MaxZSpeed (max_z_speed) is -1"},
    {"SpeedLimitNaN",
     mover_edit([](zelk::ZelkGlidonConfig& g) { g.MaxRxySpeed = kNaN; }),
     {"mover-limit-invalid user max_ry_speed"},
     "MaxRxySpeed (max_ry_speed) is NaN"},
    {"FactorySpeedLimitNegative",
     [](Machine& m) { m.set(ImageKind::factory, "max_xy_speed", -2.0); },
     {"mover-limit-invalid factory max_xy_speed"},
     "MaxXYSpeedRO (max_xy_speed) is -2"},

    // The factory image's sizes.
    {"TileSizeZero",
     [](Machine& m) { m.set(ImageKind::factory, "tavel_size", 0.0); },
     {"tile-size-invalid factory tavel_size"},
     "tavel_size is 0 m"},
    {"TileSizeNegative",
     [](Machine& m) { m.set(ImageKind::factory, "tavel_size", -0.24); },
     {"tile-size-invalid factory tavel_size"}},
    {"TileSizeNaN",
     [](Machine& m) { m.set(ImageKind::factory, "tavel_size", kNaN); },
     {"tile-size-invalid factory tavel_size"}},
    {"MoverShapeWithoutWidth",
     [](Machine& m) {
       // The size sits in the factory image, which no Update here writes, so it goes through the
       // catalogue; the mover type is then pointed at the same shape. The size finding stands
       // alone: the rules on overlap and floor add neither a finding nor a skipped entry.
       m.set(ImageKind::factory, "glidon_size_x[17]", 0.0);
       mover_edit([](zelk::ZelkGlidonConfig& g) { g.GlidonType = 17; })(m);
     },
     {"mover-size-invalid factory glidon_size_x[17]"},
     "mover shape 17 (GlidonType) is 0 x "},
    {"MoverShapeWithoutHeight",
     [](Machine& m) {
       m.set(ImageKind::factory, "glidon_size_y[17]", kNaN);
       mover_edit([](zelk::ZelkGlidonConfig& g) { g.GlidonType = 17; })(m);
     },
     {"mover-size-invalid factory glidon_size_y[17]"}},

    // Finalizing.
    {"NeverFinalized",
     [](Machine& m) { m.set(ImageKind::user, "finalize_scalar", 0.0); },
     {"not-finalized user finalize_scalar"},
     "finalize_scalar is 0 and finalize_word 0, where FinalizeUserSettings stores 10 and 0"},
    {"FinalizeWordChanged",
     [](Machine& m) { m.set(ImageKind::user, "finalize_word", 1); },
     {"not-finalized user finalize_word"}},
    {"LayoutEditedAfterFinalizing",
     floor_edit(
         [](Floor& f) {
           // Tiles 1 and 2 swap cells, so no cell is taken twice and no tile leaves the layout.
           // Movers 1 and 2 keep their stored x of 0.12 and 0.36 m where finalizing would now give
           // 0.36 and 0.12 m; y stays right, so both findings name glidon_init_x.
           f.tiles[0].TavelXGridPosition = 1;
           f.tiles[1].TavelXGridPosition = 0;
         },
         false),
     {"positions-stale user glidon_init_x[0] #0", "positions-stale user glidon_init_x[1] #1"},
     "mover 1 stands at (0.12, 0.12) m; FinalizeUserSettings computes ("},
    {"PositionLeftPastTheMoverCount",
     [](Machine& m) { m.set(ImageKind::user, "glidon_init_y[20]", 1.0); },
     {"positions-stale user glidon_init_y[20] #20"},
     "mover slot 20, past glidon_count 8, holds (0, 1) m"},

    // The movers on the floor.
    {"MoreMoversThanTilesOnePerTile",
     mover_edit([](zelk::ZelkGlidonConfig& g) { g.GlidonCount = 13; }),
     {"movers-exceed-tiles user glidon_count"},
     "13 movers, one to a tile, need 13 tiles, and tavel_count is 12: the movers from 13 on get no tile"},
    {"MoreMoversThanTilesFourPerTile",
     [](Machine& m) {
       // The mode must be stored before mover_edit, which finalizes: mode 0 puts four movers on a
       // tile, and positions computed before the change would be stale. Twelve tiles hold 48
       // movers, so 49 is the first count too many.
       zelk::ZelkSysConfig s = m.system();
       s.OperationMode = 0;
       m.store(s);
       mover_edit([](zelk::ZelkGlidonConfig& g) { g.GlidonCount = 49; })(m);
     },
     // Mover 49 takes the cleared grid slot 12, at (0, 0): mover 1's quarter.
     {"movers-exceed-tiles user glidon_count", "mover-overlap user glidon_init_x[48] #48"},
     "49 movers, four to a tile, need 13 tiles, and tavel_count is 12: the movers from 49 on are placed"},
    {"MoverOnAHoleInTheFloor",
     [](Machine& m) {
       // With two records sample_floor never reaches index 2, where it sets its master node, so
       // node_id 0 is given to record 0 below; without that, master-node-missing would join the
       // findings.
       Floor f = sample_floor(2);
       f.base.layoutXSize = 3;
       f.base.layoutYSize = 1;
       // The tiles cover cells 1 and 2 of a 3 x 1 layout and leave cell 0 empty. Mover 3 has no
       // tile and lands on that empty cell; were tile 1 still there, it would overlap mover 1
       // instead of standing off the floor.
       f.tiles[0].TavelXGridPosition = 1;
       f.tiles[1].TavelXGridPosition = 2;
       f.links[0].nodeID = 0;
       m.store(f);
       mover_edit([](zelk::ZelkGlidonConfig& g) { g.GlidonCount = 3; })(m);
     },
     {"movers-exceed-tiles user glidon_count", "mover-off-floor user glidon_init_x[2] #2"},
     ""},
    {"MoversWiderThanTheTilePitch",
     [](Machine& m) {
       // Neighbours in X stand 0.24 m apart, so movers 0.25 m wide overlap by 0.01 m. Two movers
       // keep this to one pair. Mover 1 also reaches 0.005 m past the edge of the floor, at x =
       // -0.005, and mover-off-floor does not report that.
       m.set(ImageKind::factory, "glidon_size_x[16]", 0.25);
       m.set(ImageKind::factory, "glidon_size_y[16]", 0.2);
       mover_edit([](zelk::ZelkGlidonConfig& g) {
         g.GlidonType = 16;
         g.GlidonCount = 2;
       })(m);
     },
     {"mover-overlap user glidon_init_x[1] #1"},
     "mover 2 at (0.36, 0.12) m overlaps mover 1 at (0.12, 0.12) m; movers of shape 16 are 0.25 x 0.2 m"},

    // The tile layout.
    {"LayoutNarrowerThanTheTiles",
     floor_edit([](Floor& f) { f.base.layoutXSize = 3; }),
     {"tile-outside-layout user tavel_grid_x[3] #3 id 4", "tile-outside-layout user tavel_grid_x[7] #7 id 8",
      "tile-outside-layout user tavel_grid_x[11] #11 id 12"},
     "tile 4 at grid (3, 0) lies outside the layout of layoutXSize 3 x layoutYSize 3 tiles"},
    {"TileBelowTheLayout",
     floor_edit([](Floor& f) { f.tiles[0].TavelYGridPosition = -1; }),
     {"tile-outside-layout user tavel_grid_y[0] #0 id 1"}},
    {"TwoTilesOnOneCell",
     floor_edit([](Floor& f) { f.tiles[4].TavelYGridPosition = 0; }),
     {"tile-cell-taken user tavel_grid_x[4] #4 id 5", "mover-overlap user glidon_init_x[4] #4"},
     "tile 5 at grid (0, 0) lies on the cell of tile 1"},
    {"TwoLinkRecordsForOneTile",
     floor_edit([](Floor& f) { f.links[5].tvlID = 2; }),
     {"tile-id-duplicate user tavel_link[5].tvl_id #5 id 2", "zone-id-mismatch user #5 id 6"},
     "tavel_link[5] carries tvl_id 2, as tavel_link[1] does"},
    {"LinkRecordForNoTile",
     floor_edit([](Floor& f) { f.links[4].tvlID = 40; }),
     {"zone-id-mismatch user tavel_link[4].tvl_id #4 id 40", "zone-id-mismatch user #4 id 5"},
     "tavel_link[4] carries tvl_id 40, which names none of tiles 1 to 12: its zone id 635 is read back on no "
     "tile"},
    {"ZoneOverwrittenByALaterRecord",
     [](Machine& m) {
       // The floor goes first, because storing it rewrites the link records and would undo the
       // word set below. After this edit alone records 1 and 5 agree on the zone of tile 2, as
       // TwoLinkRecordsForOneTile shows; the 99 makes record 1 differ from the later record, whose
       // zone is the one read back.
       floor_edit([](Floor& f) { f.links[5].tvlID = 2; })(m);
       m.set(ImageKind::user, "tavel_link[1].config_words[127]", 99);
     },
     {"tile-id-duplicate user tavel_link[5].tvl_id #5 id 2",
      "zone-id-mismatch user tavel_link[1].config_words[127] #1 id 2", "zone-id-mismatch user #5 id 6"},
     ""},
    {"NoMasterNode",
     floor_edit([](Floor& f) { f.links[2].nodeID = 3; }),
     {"master-node-missing user"},
     "none of the 12 link records has node_id 0: tile 1 is taken as the master node"},
    // A new ZelkTavelLinkParams carries tvl_id 0.
    {"MasterNodeNamesNoTile",
     floor_edit([](Floor& f) { f.links[2].tvlID = 0; }),
     {"zone-id-mismatch user tavel_link[2].tvl_id #2 id 0", "zone-id-mismatch user #2 id 3",
      "master-node-unknown user tavel_link[2].tvl_id #2 id 0"},
     ""},
    {"TwoMasterNodes",
     floor_edit([](Floor& f) { f.links[7].nodeID = 0; }),
     {"master-node-duplicate user tavel_link[7].node_id #7 id 8"},
     "tavel_link[7] also has node_id 0; only the first, tavel_link[2], names the master node"},
};

INSTANTIATE_TEST_SUITE_P(Check, UserImageRule, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param) {
                           // The case name becomes the last part of the test's name, so it must be
                           // unique in kCases and hold only letters, digits and underscores, as
                           // GoogleTest requires.
                           return std::string(param.param.name);
                         });

// The entries that share a finding's cause, for a picture to mark with it.
TEST(CheckUserImage, FindingsNameTheEntriesThatShareTheirCause) {
  // Tiles 5 and 6 onto tile 1's cell, so that movers 5 and 6 stand on mover
  // 1; link record 5 repeats record 1's tvl_id; record 7 is a second master node.
  Machine m;
  // Tile 5 starts at (0, 1) and needs only its Y changed; tile 6 starts at (1, 1) and needs both.
  floor_edit([](Floor& f) {
    f.tiles[4].TavelYGridPosition = 0;
    f.tiles[5].TavelXGridPosition = 0;
    f.tiles[5].TavelYGridPosition = 0;
    f.links[5].tvlID = 2;
    f.links[7].nodeID = 0;
  })(m);
  // The numbers after the colon are entry indices, not ids. Tile 6 names only the first holder of
  // its cell, 0, though tile 5 lies there too, while mover 6 names every earlier mover it
  // overlaps, 0 and 4. The mismatch of tile 6 comes from a record that is absent, so it names no
  // entry.
  EXPECT_THAT(
      zelk::test::check::related_lines(m.check()),
      ElementsAre(
          "tile-cell-taken user tavel_grid_x[4] #4 id 5: 0",
          "tile-cell-taken user tavel_grid_x[5] #5 id 6: 0",
          "tile-id-duplicate user tavel_link[5].tvl_id #5 id 2: 1",
          "zone-id-mismatch user #5 id 6:", "master-node-duplicate user tavel_link[7].node_id #7 id 8: 2",
          "mover-overlap user glidon_init_x[4] #4: 0", "mover-overlap user glidon_init_x[5] #5: 0 4"));
}

// If sample_floor drifted from sample::fill_user, every floor case would break more than its own
// edit, and its extra findings would be hard to trace.
TEST(CheckUserImage, SampleFloorRecordsAreTheSamplesOwn) {
  // The cases edit sample_floor(); stored unedited, it must change nothing.
  Machine m;
  // The whole image is compared, not just the layout, so this also shows that storing a floor
  // leaves the finalizing marks and the positions alone.
  const zelk::test::check::Image before = m.user;
  m.store(sample_floor());
  EXPECT_EQ(m.user, before);
}

// Edges of the rules that break nothing.
TEST(CheckUserImage, MoversThatOnlyTouchDoNotOverlap) {
  Machine m;
  // Centres 0.24 m apart and half widths of 0.12 m make the edges coincide, so the overlap rule
  // has to ask for more than contact.
  mover_edit([](zelk::ZelkGlidonConfig& g) { g.GlidonType = 14; })(m);  // 0.24 m movers on 0.24 m tiles
  EXPECT_THAT(lines(m.check()), ElementsAre());

  Machine four;  // four 0.12 m movers to each 0.24 m tile, side by side
  zelk::ZelkSysConfig s = four.system();
  s.OperationMode = 0;
  four.store(s);
  // 48 is exactly four to each of the 12 tiles, the largest count that movers-exceed-tiles accepts
  // in this mode.
  mover_edit([](zelk::ZelkGlidonConfig& g) { g.GlidonCount = 48; })(four);
  EXPECT_THAT(lines(four.check()), ElementsAre());
}

TEST(CheckUserImage, TileIdsThatPermuteTheTilesBreakNothing) {
  // Link record i may name any tile, as long as each tile is named once:
  // the zones and the master node read back as given.
  Machine m;
  floor_edit([](Floor& f) {
    // Record 0 names tile 12 and record 11 names tile 1, so ids run from 12 down to 1 and the
    // subtraction cannot wrap. Record 2, the master node, now names tile 10.
    for (std::size_t i = 0; i < f.links.size(); ++i) f.links[i].tvlID = static_cast<std::int32_t>(12 - i);
  })(m);
  EXPECT_THAT(lines(m.check()), ElementsAre());
}

TEST(CheckUserImage, AnImageOfZerosWasNeverFinalized) {
  const zelk::test::check::Image user(zelk::test::kUserImageSize);
  zelk::MachineImages images;
  images.user = user;
  const zelk::CheckResult result = zelk::check_configuration(images);
  // Counts of zero leave no mover or tile to judge, an address of zeros is within range, and a
  // floor without tiles is not reported for lacking a master node. Only the missing finalizing is
  // left.
  EXPECT_THAT(lines(result), ElementsAre("not-finalized user finalize_scalar"));
}

TEST(CheckUserImage, WithoutAFactoryImageTheMoversOnTheFloorAreSkippedNotFound) {
  Machine m;
  m.with_factory = false;
  // Without these tables no trajectory rule can add its own skipped entry for the absent mover
  // limit, which would fail the loop's test that each entry is about the user image.
  m.with_trajectory = false;
  m.with_cam = false;
  // Finalizing still reads the tile size from the machine's factory image: with_factory only
  // decides what images() hands to the check.
  floor_edit([](Floor& f) { f.tiles[4].TavelYGridPosition = 0; })(m);  // movers 1 and 5 overlap
  const zelk::CheckResult result = m.check();
  // A shared cell shows in the grid positions alone, so it is found without any sizes; the overlap
  // it causes needs them and appears as skipped below.
  EXPECT_THAT(lines(result), ElementsAre("tile-cell-taken user tavel_grid_x[4] #4 id 5"));
  std::vector<std::string> skipped;
  for (const zelk::SkippedCheck& s : result.skipped) {
    EXPECT_EQ(s.image, ImageKind::user);
    EXPECT_EQ(s.reason, "no factory image gives the tile size and the mover sizes");
    skipped.emplace_back(s.rule);
  }
  EXPECT_THAT(skipped, ElementsAre("positions-stale", "mover-off-floor", "mover-overlap"));
}

TEST(CheckUserImage, MessagesNameTheValuesAndThePlacesInBytesAtTheirOffsets) {
  // The places are the catalogue's names: they lead to the bytes that break
  // the rule, here at their literal offsets.
  Machine m;
  // Links start at byte 24000, each takes 528 bytes and node_id lies 8 bytes in, so record 7's is
  // at 24000 + 3696 + 8 = 27704. Record 2 already has node_id 0, which makes this the second
  // master node.
  zelk::test::write_i32(m.user, 24000 + 528 * 7 + 8, 0);  // tavel_link[7].node_id
  const zelk::CheckResult result = m.check();
  // Stops the test here when the count differs, since the next line takes the first finding by
  // index.
  ASSERT_EQ(result.findings.size(), 1U);
  const zelk::CheckFinding& f = result.findings[0];
  EXPECT_EQ(f.rule, "master-node-duplicate");
  // Stated literally here, where the cases compare a finding's severity only with the one
  // check_rules() gives.
  EXPECT_EQ(f.severity, zelk::CheckSeverity::warning);
  // Closes the circle: the field name in the finding, looked up again, leads to the byte written
  // above.
  EXPECT_EQ(zelk::find_field(ImageKind::user, f.place.field).offset, 24000U + 528 * 7 + 8);
  EXPECT_EQ(f.place.entry, 7);
  EXPECT_EQ(f.place.id, 8);
}

}  // namespace
