// What the user image operations promise together: a zero image reads back as
// zeros, the stretches no operation owns keep the caller's bytes through every
// Update and FinalizeUserSettings, the Gets write nothing, and a buffer of
// exactly the image's size works up to its last field.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <vector>
#include <zelk/zelk.hpp>

#include "support/declared_records.hpp"
#include "support/image_bytes.hpp"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using zelk::test::Image;
using zelk::test::kFactoryImageSize;
using zelk::test::kUserImageSize;
using zelk::test::patterned;
using zelk::test::read_i32;
using zelk::test::write_i32;

// Zero as its type holds it: a real is +0.0 (not -0.0), a list all zeros.
template <class T>
bool is_zero(const T& value) {
  if constexpr (std::is_same_v<T, double>) {
    return std::bit_cast<std::uint64_t>(value) == 0;
  } else if constexpr (requires { value.begin(); }) {
    return std::all_of(value.begin(), value.end(), [](const auto& v) { return is_zero(v); });
  } else {
    return value == T{};
  }
}

// Every field of `record` that a Get reads from the images (the constant
// one aside) holds zero, each entry of a list too; names those that do not.
template <class Record>
::testing::AssertionResult reads_zeros(const Record& record) {
  std::string nonzero;
  zelk::for_each_member(record, [&](const zelk::RecordField& field, const auto& member) {
    if (field.filled_by_get() && field.transfer != zelk::RecordTransfer::get_constant && !is_zero(member)) {
      nonzero.append(" ").append(field.name);
    }
  });
  if (nonzero.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not zero:" << nonzero;
}

TEST(UserImageContract, ZeroImageReadsBackAsZeros) {
  const Image user(kUserImageSize);
  const Image factory(kFactoryImageSize);
  const zelk::Logic logic;

  // Outputs that start with no field at its default, so that each zero is the Get's.
  auto sys = zelk::test::distinct_record<zelk::ZelkSysConfig>(1);
  logic.GetSystemSettings(user, sys);
  EXPECT_TRUE(reads_zeros(sys));
  EXPECT_EQ(sys.XScanMode, 3);
  EXPECT_THAT(sys.EIPAddress, ElementsAre(0, 0, 0, 0));

  auto glidon = zelk::test::distinct_record<zelk::ZelkGlidonConfig>(20);
  logic.GetGlidonSettings(user, factory, glidon);
  EXPECT_TRUE(reads_zeros(glidon));

  auto base = zelk::test::distinct_record<zelk::ZelkTavelLayoutBase>(40);
  std::vector<zelk::ZelkTavelGridPosition> tiles(3);
  logic.GetTavelLayout(user, base, tiles);
  EXPECT_TRUE(reads_zeros(base));
  EXPECT_THAT(tiles, IsEmpty());

  std::vector<std::int32_t> feedback{1, 2};
  logic.GetFeedbackSettings(user, feedback);
  EXPECT_THAT(feedback, IsEmpty());
}

// ---------------------------------------------------------------------------

struct Stretch {
  std::size_t offset;
  // A length, not a last byte: {20, 4} covers bytes 20 to 23.
  std::size_t size;
};

// The not-interpreted stretches of the user image, and the three fields that
// are read but never written: default_xy_accel, default_xy_speed, gap_position.
constexpr std::array<Stretch, 18> kKeptStretches{{
    {20, 4},
    {28, 28},
    {64, 8},
    {96, 7212},
    {7312, 11880},
    {22224, 8},
    {22232, 8},  // default_xy_accel
    {22240, 8},  // default_xy_speed
    {22248, 40},
    {22296, 32},
    {22360, 8},
    {22372, 4},
    {23992, 8},
    {129600, 8},
    {129608, 4},  // gap_position
    {129612, 20},
    {129640, 114088},
    {243760, 256},
}};

::testing::AssertionResult keeps_stretches(const Image& original, const Image& image) {
  for (const Stretch& s : kKeptStretches) {
    for (std::size_t i = s.offset; i < s.offset + s.size; ++i) {
      // Stops at the first difference and reports its index; the caller streams in the name of the
      // operation that had just run.
      if (original[i] != image[i]) return ::testing::AssertionFailure() << "byte " << i << " changed";
    }
  }
  return ::testing::AssertionSuccess();
}

// Inputs that fill every slot: 200 tiles with full link records, 150 movers,
// seven feedback entries.
struct FullFloor {
  zelk::ZelkSysConfig sys;
  zelk::ZelkGlidonConfig glidon;
  zelk::ZelkTavelLayoutBase base{200, 20, 10, 1.5};
  // A default member initializer cannot use the parenthesised form directly, so the size is given
  // through a full vector expression.
  std::vector<zelk::ZelkTavelGridPosition> tiles = std::vector<zelk::ZelkTavelGridPosition>(200);
  std::vector<zelk::ZelkTavelLinkParams> links = std::vector<zelk::ZelkTavelLinkParams>(200);
  std::array<std::int32_t, 7> feedback{-1, -2, -3, -4, -5, -6, -7};

  // Most fields are set to -1, which is 0xFF in every byte of an int32, to make a misplaced write
  // likely to differ from the pattern.
  FullFloor() {
    sys.OperationMode = 1;
    sys.EIPAddress = {-1, -1, -1, -1};
    glidon.GlidonType = 1;
    glidon.GlidonCount = 150;
    glidon.DefaultZmm = -1.0;
    glidon.MaxRxySpeed = -1.0;
    glidon.MaxEstopAccel = -1.0;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      // Tile i and link i are built from the same id, i + 1, so ids run from 1 to 200 in slot
      // order.
      const auto id = static_cast<std::int32_t>(i) + 1;
      tiles[i] = {id % 20, id / 20, false, 1, id, -id};
      links[i].tvlID = id;
      links[i].clusterID = -1;
      links[i].nodeID = -1;
      links[i].stepNum = -1;
      links[i].data.fill(-1);
    }
  }
};

TEST(UserImageContract, PatternOutsideTheFieldsSurvivesEveryUpdateAndFinalize) {
  const Image original = patterned(kUserImageSize);
  Image image = original;
  FullFloor in;
  const zelk::Logic logic;

  // Each step works on the result of the one before but is compared with the original, so the
  // first failing message names the operation that changed a kept byte.
  logic.UpdateSystemSettings(image, in.sys);
  EXPECT_TRUE(keeps_stretches(original, image)) << "UpdateSystemSettings";
  logic.UpdateGlidonSettings(image, in.glidon);
  EXPECT_TRUE(keeps_stretches(original, image)) << "UpdateGlidonSettings";
  logic.UpdateTavelLayout(image, in.base, in.tiles, in.links);
  EXPECT_TRUE(keeps_stretches(original, image)) << "UpdateTavelLayout";
  logic.UpdateFeedbackSettings(image, in.feedback);
  EXPECT_TRUE(keeps_stretches(original, image)) << "UpdateFeedbackSettings";
  logic.FinalizeUserSettings(image, 0.24);  // one mover per tile
  EXPECT_TRUE(keeps_stretches(original, image)) << "FinalizeUserSettings, one per tile";

  // Changing the type and storing again sends the next finalize down its four-per-tile path, which
  // is why the update has to come first.
  in.glidon.GlidonType = 0;
  logic.UpdateGlidonSettings(image, in.glidon);
  logic.FinalizeUserSettings(image, -3.0);  // four movers per tile
  EXPECT_TRUE(keeps_stretches(original, image)) << "FinalizeUserSettings, four per tile";

  // Stores that clear whole blocks.
  logic.UpdateTavelLayout(image, zelk::ZelkTavelLayoutBase{0, 0, 0, 0.0}, {}, {});
  logic.UpdateFeedbackSettings(image, {});
  logic.UpdateSystemSettings(image, zelk::ZelkSysConfig{});
  // Finalize runs here on an image with no tiles and default settings, so the kept bytes are
  // checked for an empty layout too.
  logic.FinalizeUserSettings(image, 0.24);
  EXPECT_TRUE(keeps_stretches(original, image)) << "clearing stores";
}

TEST(UserImageContract, GetsLeaveBothImagesByteIdentical) {
  Image user = patterned(kUserImageSize);
  // A pattern word is not a usable count, and the layout read raises on one outside 0 to 200, so
  // both counts are set to valid values before the copies are taken.
  write_i32(user, 8, 5);       // tavel_count
  write_i32(user, 243728, 7);  // feedback_count
  Image factory = patterned(kFactoryImageSize, 0x33);
  const Image user_before = user;
  const Image factory_before = factory;
  const zelk::Logic logic;

  zelk::ZelkSysConfig sys;
  logic.GetSystemSettings(user, sys);
  zelk::ZelkGlidonConfig glidon;
  logic.GetGlidonSettings(user, factory, glidon);
  zelk::ZelkTavelLayoutBase base;
  std::vector<zelk::ZelkTavelGridPosition> tiles;
  logic.GetTavelLayout(user, base, tiles);
  std::vector<std::int32_t> feedback;
  logic.GetFeedbackSettings(user, feedback);
  zelk::ZelkExtVars ext;
  logic.GetExtVars(user, factory, ext);

  EXPECT_TRUE(user == user_before);
  EXPECT_TRUE(factory == factory_before);
}

// ---------------------------------------------------------------------------

TEST(UserImageContract, ExactSizeBufferWritesAndReadsItsLastField) {
  Image image(kUserImageSize);
  const std::array<std::int32_t, 7> list{1, 2, 3, 4, 5, 6, -77};
  const zelk::Logic logic;

  logic.UpdateFeedbackSettings(image, list);
  EXPECT_EQ(read_i32(image, 243756), -77);  // feedback_codes[6]

  // Overwrites the entry directly, so the read must return 12345 from these bytes; the -77 stored
  // earlier would not pass. The count of 7 is still there from the update.
  write_i32(image, 243756, 12345);
  std::vector<std::int32_t> read;
  logic.GetFeedbackSettings(image, read);
  ASSERT_EQ(read.size(), 7U);
  EXPECT_EQ(read[6], 12345);
}

// Spans of exactly the image sizes cut from longer buffers, filled to every
// slot: every operation accepts them and nothing past the end is written.
TEST(UserImageContract, NothingBeyondTheImageIsTouched) {
  constexpr std::size_t kTail = 64;
  Image user_buffer = patterned(kUserImageSize + kTail);
  Image factory_buffer = patterned(kFactoryImageSize + kTail, 0x33);
  const Image user_before = user_buffer;
  // The span ends at the image size while the buffer goes on for 64 bytes, so an overrun stays
  // inside allocated memory and can be seen in the tail.
  const std::span<std::uint8_t> user(user_buffer.data(), kUserImageSize);
  const std::span<const std::uint8_t> factory(factory_buffer.data(), kFactoryImageSize);
  FullFloor in;
  const zelk::Logic logic;

  logic.UpdateSystemSettings(user, in.sys);
  logic.UpdateGlidonSettings(user, in.glidon);
  logic.UpdateTavelLayout(user, in.base, in.tiles, in.links);
  logic.UpdateFeedbackSettings(user, in.feedback);
  logic.FinalizeUserSettings(user, 0.24);
  // A second round with the other type, so both ways of placing movers are tried against the end
  // of the image.
  in.glidon.GlidonType = 0;
  logic.UpdateGlidonSettings(user, in.glidon);
  logic.FinalizeUserSettings(user, 0.24);

  zelk::ZelkSysConfig sys;
  zelk::ZelkGlidonConfig glidon;
  zelk::ZelkTavelLayoutBase base;
  std::vector<zelk::ZelkTavelGridPosition> tiles;
  std::vector<std::int32_t> feedback;
  zelk::ZelkExtVars ext;
  EXPECT_EQ(logic.GetSystemSettings(user, sys), 0);
  EXPECT_EQ(logic.GetGlidonSettings(user, factory, glidon), 0);
  EXPECT_EQ(logic.GetTavelLayout(user, base, tiles), 0);
  EXPECT_EQ(logic.GetFeedbackSettings(user, feedback), 0);
  EXPECT_EQ(logic.GetExtVars(user, factory, ext), 0);

  // Full sizes show that the reads reached the last tile slot and the last feedback entry, so the
  // accepted calls did not stop short.
  EXPECT_EQ(tiles.size(), 200U);
  EXPECT_EQ(feedback.size(), 7U);
  for (std::size_t i = kUserImageSize; i < user_buffer.size(); ++i) {
    EXPECT_EQ(user_buffer[i], user_before[i]) << "byte " << i << " past the image";
  }
}

}  // namespace
