// Mover settings in the user image, the read-only limits of the factory image,
// and the extension variables (tile size and mover sizes per shape).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>
#include <zelk/zelk.hpp>

#include "support/image_bytes.hpp"

namespace {

using ::testing::Each;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using zelk::test::changed_outside;
using zelk::test::Image;
using zelk::test::kFactoryImageSize;
using zelk::test::kUserImageSize;
using zelk::test::patterned;
using zelk::test::read_f64;
using zelk::test::read_i32;
using zelk::test::read_u64;
using zelk::test::write_f64;
using zelk::test::write_i32;

// Checks how the library moves mover settings and extension variables between records and raw
// image bytes, using literal offsets so that a shifted field shows up. The Update tests start from
// a filled image, write one record, then read the touched offsets and look for changes outside
// them. The Get tests go the other way, from known bytes into a record already holding other
// values. Small search functions pick numbers for which two ways of scaling by a thousand round
// differently, and results are then compared as bit patterns. The last tests cover sizes per
// shape, where a built-in table takes precedence over factory values.
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// glidon_count, glidon_type[150], default_z..default_rz, max_z_speed..max_rz_speed,
// cg_scaling_factor, max_estop_accel.
constexpr std::initializer_list<zelk::test::ByteRange> kGlidonBytes{
    {12, 15}, {19192, 19791}, {22192, 22223}, {22328, 22359}, {22368, 22371}, {22376, 22383}};

// Slots are 4 bytes apart, so the last one, k = 149, starts at 19788 and ends at 19791, the end of
// the second range in kGlidonBytes.
std::vector<std::int32_t> glidon_type_slots(const Image& image) {
  std::vector<std::int32_t> slots;
  for (std::size_t k = 0; k < 150; ++k) slots.push_back(read_i32(image, 19192 + 4 * k));
  return slots;
}

// The pose values divide by 1000 to numbers that binary64 holds exactly (2500.0 gives 2.5), so
// plain equality works on them. The RO values 91 to 94 occur in no other field, which makes a
// stray copy easy to recognise.
zelk::ZelkGlidonConfig distinct_settings() {
  zelk::ZelkGlidonConfig s;
  s.GlidonType = 3;
  s.GlidonCount = 7;
  s.CGScalingFactor = -11;
  s.DefaultZmm = 2500.0;
  s.DefaultRXmr = 1000.0;
  s.DefaultRYmr = -2000.0;
  s.DefaultRZmr = 4000.0;
  s.MaxXYSpeedRO = 91.0;
  s.MaxZSpeed = 0.25;
  s.MaxRxySpeed = 1.5;
  s.MaxRzSpeed = 2.75;
  s.MaxXYAccelRO = 92.0;
  s.MaxEstopAccel = 30.5;
  s.DefaultXYSpeedRO = 93.0;
  s.DefaultXYAccelRO = 94.0;
  return s;
}

// The single GlidonType of the record is expected in all 150 slots, and MaxRxySpeed in two
// neighbouring doubles. The final range check catches a write that lands in a gap, which the reads
// by offset alone would miss.
TEST(GlidonSettings, UpdateWritesEachFieldAtItsOffsetAndNothingElse) {
  Image image = patterned(kUserImageSize);
  const Image before = image;

  EXPECT_EQ(zelk::Logic{}.UpdateGlidonSettings(image, distinct_settings()), 0);

  EXPECT_EQ(read_i32(image, 12), 7);  // glidon_count
  EXPECT_THAT(glidon_type_slots(image), Each(3));
  EXPECT_EQ(read_f64(image, 22192), 2.5);   // default_z, metres
  EXPECT_EQ(read_f64(image, 22200), 1.0);   // default_rx, radians
  EXPECT_EQ(read_f64(image, 22208), -2.0);  // default_ry
  EXPECT_EQ(read_f64(image, 22216), 4.0);   // default_rz
  EXPECT_EQ(read_f64(image, 22328), 0.25);  // max_z_speed
  EXPECT_EQ(read_f64(image, 22336), 1.5);   // max_rx_speed
  EXPECT_EQ(read_f64(image, 22344), 1.5);   // max_ry_speed, the same record value
  EXPECT_EQ(read_f64(image, 22352), 2.75);  // max_rz_speed
  EXPECT_EQ(read_i32(image, 22368), -11);   // cg_scaling_factor
  EXPECT_EQ(read_f64(image, 22376), 30.5);  // max_estop_accel
  // The RO fields have no place here: default_xy_accel and default_xy_speed
  // (22232-22247) keep the caller's bytes like every stretch in between.
  EXPECT_THAT(changed_outside(before, image, kGlidonBytes), IsEmpty());
}

// The count is stored as given, without clamping, and does not limit the fill. 0 and -5 would
// leave slots unfilled if it were used as a loop bound, and 151 is one more than the number of
// slots.
TEST(GlidonSettings, MoverTypeFillsAllSlotsWhateverTheCount) {
  for (const std::int32_t count : {0, -5, 151}) {
    Image image = patterned(kUserImageSize);
    zelk::ZelkGlidonConfig settings;
    settings.GlidonType = 3;
    settings.GlidonCount = count;

    zelk::Logic{}.UpdateGlidonSettings(image, settings);

    EXPECT_EQ(read_i32(image, 12), count);
    EXPECT_THAT(glidon_type_slots(image), Each(3)) << "GlidonCount " << count;
  }
}

// Both images start from the same bytes and the two records differ only in their four RO fields,
// so comparing whole images shows any influence of those fields, wherever it might land.
TEST(GlidonSettings, ReadOnlyFieldsDoNotReachTheImage) {
  Image first = patterned(kUserImageSize);
  Image second = first;
  zelk::ZelkGlidonConfig other = distinct_settings();
  other.MaxXYSpeedRO = -1.0;
  other.MaxXYAccelRO = -2.0;
  other.DefaultXYSpeedRO = -3.0;
  other.DefaultXYAccelRO = -4.0;

  zelk::Logic{}.UpdateGlidonSettings(first, distinct_settings());
  zelk::Logic{}.UpdateGlidonSettings(second, other);

  EXPECT_TRUE(first == second);
}

// A user and a factory image holding known values in every field the Get reads.
struct StoredSettings {
  // The member initializers fill both images before the constructor body runs, so the known values
  // below overwrite the pattern. Every instance ends up with the same bytes, which lets a test
  // build a second one for comparison.
  Image user = patterned(kUserImageSize);
  Image factory = patterned(kFactoryImageSize, 0x33);

  StoredSettings() {
    write_i32(user, 12, 9);  // glidon_count
    // Each slot gets its own number, 100 to 249, so a Get that took the type from a later slot
    // would return something other than 2. Slot 0 must be overwritten after this loop, not before
    // it.
    for (std::size_t k = 0; k < 150; ++k) write_i32(user, 19192 + 4 * k, 100 + static_cast<std::int32_t>(k));
    write_i32(user, 19192, 2);      // glidon_type[0]: the only slot read
    write_f64(user, 22192, 0.003);  // default_z
    write_f64(user, 22200, -0.5);   // default_rx
    write_f64(user, 22208, 0.25);   // default_ry
    write_f64(user, 22216, 0.125);  // default_rz
    write_f64(user, 22232, 6.5);    // default_xy_accel
    write_f64(user, 22240, 7.5);    // default_xy_speed
    write_f64(user, 22328, 0.75);   // max_z_speed
    // Deliberately different from the 2.0 stored for max_ry_speed, since equal values could not
    // show which of the two the Get uses.
    write_f64(user, 22336, 1.0);    // max_rx_speed, not read
    write_f64(user, 22344, 2.0);    // max_ry_speed
    write_f64(user, 22352, 3.25);   // max_rz_speed
    write_i32(user, 22368, -4);     // cg_scaling_factor
    write_f64(user, 22376, 12.5);   // max_estop_accel
    write_f64(factory, 3632, 8.5);  // max_xy_accel
    write_f64(factory, 3640, 9.5);  // max_xy_speed
  }
};

// The record starts with values that differ from the stored ones in every field, so a field that
// the Get skipped would keep its old value and fail its check.
TEST(GlidonSettings, GetFillsEveryFieldFromItsImageAndLeavesBothImages) {
  const StoredSettings stored;
  zelk::ZelkGlidonConfig settings = distinct_settings();

  EXPECT_EQ(zelk::Logic{}.GetGlidonSettings(stored.user, stored.factory, settings), 0);

  EXPECT_EQ(settings.GlidonCount, 9);
  EXPECT_EQ(settings.GlidonType, 2);
  // Written as a product because 0.003 has no exact binary64 form; the expectation then goes
  // through the same rounding as one multiplication by 1000.0.
  EXPECT_EQ(settings.DefaultZmm, 0.003 * 1000.0);
  EXPECT_EQ(settings.DefaultRXmr, -500.0);
  EXPECT_EQ(settings.DefaultRYmr, 250.0);
  EXPECT_EQ(settings.DefaultRZmr, 125.0);
  EXPECT_EQ(settings.MaxZSpeed, 0.75);
  EXPECT_EQ(settings.MaxRxySpeed, 2.0);  // max_ry_speed, not max_rx_speed
  EXPECT_EQ(settings.MaxRzSpeed, 3.25);
  EXPECT_EQ(settings.CGScalingFactor, -4);
  EXPECT_EQ(settings.MaxEstopAccel, 12.5);
  EXPECT_EQ(settings.DefaultXYAccelRO, 6.5);  // user image
  EXPECT_EQ(settings.DefaultXYSpeedRO, 7.5);
  EXPECT_EQ(settings.MaxXYAccelRO, 8.5);  // factory image
  EXPECT_EQ(settings.MaxXYSpeedRO, 9.5);

  // A freshly built instance serves as the reference copy, so no snapshot has to be taken before
  // the call.
  const StoredSettings untouched;
  EXPECT_TRUE(untouched.user == stored.user);
  EXPECT_TRUE(untouched.factory == stored.factory);
}

// Reading settings and writing them back is not neutral for the image: the record has one value
// for both axes, so the stored max_rx_speed of 1.0 is replaced by the 2.0 of max_ry_speed.
TEST(GlidonSettings, RotationSpeedReadFromRyIsWrittenToBoth) {
  const StoredSettings stored;
  const zelk::Logic logic;
  zelk::ZelkGlidonConfig settings;
  logic.GetGlidonSettings(stored.user, stored.factory, settings);

  Image image = stored.user;
  logic.UpdateGlidonSettings(image, settings);

  EXPECT_EQ(read_f64(image, 22336), 2.0);
  EXPECT_EQ(read_f64(image, 22344), 2.0);
}

// The factory image means nothing to the library beyond its five fields.
TEST(GlidonSettings, FactoryBytesOutsideItsFieldsHaveNoEffect) {
  const StoredSettings stored;
  Image other_factory = patterned(kFactoryImageSize, 0x77);
  // Sixteen bytes cover two adjacent doubles, max_xy_accel at 3632 and max_xy_speed at 3640. All
  // bytes not copied by these three loops keep the other pattern.
  for (std::size_t i = 0; i < 16; ++i) other_factory[3632 + i] = stored.factory[3632 + i];
  for (std::size_t i = 0; i < 8; ++i) other_factory[32 + i] = stored.factory[32 + i];
  // 416 bytes are two arrays of 26 doubles: X sizes at 112 to 319 and Y sizes at 320 to 527.
  for (std::size_t i = 0; i < 416; ++i) other_factory[112 + i] = stored.factory[112 + i];
  const zelk::Logic logic;

  zelk::ZelkGlidonConfig a;
  zelk::ZelkGlidonConfig b;
  logic.GetGlidonSettings(stored.user, stored.factory, a);
  logic.GetGlidonSettings(stored.user, other_factory, b);
  // These doubles are made of arbitrary pattern bytes, so the comparison uses bits: a NaN would
  // not equal itself under ==, and 0.0 would equal -0.0.
  EXPECT_EQ(bits(a.MaxXYAccelRO), bits(b.MaxXYAccelRO));
  EXPECT_EQ(bits(a.MaxXYSpeedRO), bits(b.MaxXYSpeedRO));

  zelk::ZelkExtVars ea;
  zelk::ZelkExtVars eb;
  logic.GetExtVars(stored.user, stored.factory, ea);
  logic.GetExtVars(stored.user, other_factory, eb);
  EXPECT_EQ(bits(ea.tavelSize), bits(eb.tavelSize));
  for (std::size_t i = 0; i < 26; ++i) {
    // The at() call throws if fewer than 26 sizes came back, so a short vector fails the test
    // instead of being read past its end.
    EXPECT_EQ(bits(ea.glidonSizeXm.at(i)), bits(eb.glidonSizeXm.at(i))) << i;
    EXPECT_EQ(bits(ea.glidonSizeYm.at(i)), bits(eb.glidonSizeYm.at(i))) << i;
  }
}

// ---------------------------------------------------------------------------
// The default pose crosses as one binary64 division by 1000.0 on the way in
// and one multiplication by 1000.0 on the way out.

// The first whole number of millimetres for which dividing by 1000.0 and
// multiplying by 0.001 round differently.
double division_differs_from_reciprocal() {
  for (int k = 1; k < 100000; ++k) {
    // Volatile makes each operation run separately and store its result as a double, so the
    // compiler cannot fold the steps together or turn the division into a multiplication. For k =
    // 1 both results are the double nearest 0.001, so the search moves on.
    volatile double x = k;
    volatile double divided = x / 1000.0;
    volatile double multiplied = x * 0.001;
    if (bits(divided) != bits(multiplied)) return x;
  }
  // Zero means that nothing was found. It cannot be confused with a hit because the search starts
  // at 1, and callers assert on it before using the value.
  return 0.0;
}

// The first whole number that does not survive x / 1000.0 * 1000.0.
double round_trip_changes() {
  for (int k = 1; k < 100000; ++k) {
    volatile double x = k;
    volatile double divided = x / 1000.0;
    volatile double back = divided * 1000.0;
    if (bits(back) != bits(x)) return x;
  }
  return 0.0;
}

// The first stored value in metres for which multiplying by 1000.0 and
// dividing by 0.001 round differently.
double multiplication_differs_from_reciprocal() {
  for (int k = 1; k < 100000; ++k) {
    // The search runs over whole millimetres but returns the value in metres, since that is the
    // unit held in the image and the input of the Get.
    volatile double y = static_cast<double>(k) / 1000.0;
    volatile double multiplied = y * 1000.0;
    volatile double divided = y / 0.001;
    if (bits(multiplied) != bits(divided)) return y;
  }
  return 0.0;
}

// An input such as 2500.0 could hide the use of a factor 0.001 in place of the division. The
// searched value separates the two, so the bit comparison pins down the exact operation for all
// four pose fields.
TEST(GlidonSettings, UpdateDividesTheDefaultPoseByOneThousand) {
  const double x = division_differs_from_reciprocal();
  ASSERT_NE(x, 0.0);
  volatile double divided = x / 1000.0;
  volatile double multiplied = x * 0.001;

  Image image(kUserImageSize);
  zelk::ZelkGlidonConfig settings;
  settings.DefaultZmm = x;
  settings.DefaultRXmr = x;
  settings.DefaultRYmr = x;
  settings.DefaultRZmr = x;
  zelk::Logic{}.UpdateGlidonSettings(image, settings);

  for (const std::size_t offset : {22192U, 22200U, 22208U, 22216U}) {
    EXPECT_EQ(read_u64(image, offset), bits(divided)) << "offset " << offset << ", value " << x;
    EXPECT_NE(read_u64(image, offset), bits(multiplied)) << "offset " << offset;
  }
}

TEST(GlidonSettings, GetMultipliesTheDefaultPoseByOneThousand) {
  const double y = multiplication_differs_from_reciprocal();
  ASSERT_NE(y, 0.0);
  volatile double multiplied = y * 1000.0;

  StoredSettings stored;
  // The same y goes into all four pose fields, replacing the constructor's values, so one expected
  // bit pattern serves for the whole pose.
  for (const std::size_t offset : {22192U, 22200U, 22208U, 22216U}) write_f64(stored.user, offset, y);
  zelk::ZelkGlidonConfig settings;
  zelk::Logic{}.GetGlidonSettings(stored.user, stored.factory, settings);

  for (const double v :
       {settings.DefaultZmm, settings.DefaultRXmr, settings.DefaultRYmr, settings.DefaultRZmr}) {
    EXPECT_EQ(bits(v), bits(multiplied)) << "stored " << y;
  }
}

// Sends one value through Update and then Get on zeroed images. The second record is a new one, so
// the result can only come from the image and not from the record that was written.
double default_z_after_round_trip(double given) {
  const zelk::Logic logic;
  Image user(kUserImageSize);
  const Image factory(kFactoryImageSize);
  zelk::ZelkGlidonConfig settings;
  settings.DefaultZmm = given;
  logic.UpdateGlidonSettings(user, settings);
  zelk::ZelkGlidonConfig read;
  logic.GetGlidonSettings(user, factory, read);
  return read.DefaultZmm;
}

TEST(GlidonSettings, DefaultPoseRoundTripMayChangeTheLastBit) {
  EXPECT_EQ(bits(default_z_after_round_trip(5.0)), bits(5.0));

  const double x = round_trip_changes();
  ASSERT_NE(x, 0.0);
  volatile double divided = x / 1000.0;
  volatile double back = divided * 1000.0;
  // Checks the arithmetic before the library: the value must come back exactly one representable
  // double below or above x. The second argument of nextafter gives only the direction, so 2.0 * x
  // just means upward.
  ASSERT_TRUE(back == std::nextafter(x, 0.0) || back == std::nextafter(x, 2.0 * x)) << x;

  EXPECT_EQ(bits(default_z_after_round_trip(x)), bits(back)) << "given " << x;
}

// ---------------------------------------------------------------------------
// Extension variables.

constexpr std::array<double, 16> kShapeX{0.12, 0.12, 0.18, 0.12, 0.18, 0.12, 0.18, 0.18,
                                         0.21, 0.18, 0.21, 0.18, 0.21, 0.21, 0.24, 0.24};
constexpr std::array<double, 16> kShapeY{0.12, 0.12, 0.12, 0.18, 0.12, 0.18, 0.18, 0.18,
                                         0.18, 0.21, 0.18, 0.21, 0.21, 0.21, 0.24, 0.24};

// Sizes in the factory image for all 26 shapes: 1.0 + i along X, 2.0 + i along Y.
Image factory_with_sizes() {
  // The sizes written below start at 1.0, well above the built-in maximum of 0.24, so a factory
  // value showing up among the first sixteen shapes cannot pass as a built-in one.
  Image factory = patterned(kFactoryImageSize, 0x33);
  write_f64(factory, 32, 0.24);  // tavel_size
  for (std::size_t i = 0; i < 26; ++i) {
    write_f64(factory, 112 + 8 * i, 1.0 + static_cast<double>(i));
    write_f64(factory, 320 + 8 * i, 2.0 + static_cast<double>(i));
  }
  return factory;
}

// The loop index is the shape index, not a count from zero: with a base of 1.0 the tail runs from
// 17.0 to 26.0, and with 2.0 from 18.0 to 27.0.
std::vector<double> expected_sizes(const std::array<double, 16>& built_in, double factory_base) {
  std::vector<double> sizes(built_in.begin(), built_in.end());
  for (std::size_t i = 16; i < 26; ++i) sizes.push_back(factory_base + static_cast<double>(i));
  return sizes;
}

// The vectors go in with ten negative entries, fewer than the 26 expected, so the call has to
// lengthen them as well as replace what they hold.
TEST(ExtVars, BuiltInShapesOverTheFirstSixteenFactoryValuesForTheRest) {
  const Image user = patterned(kUserImageSize);
  const Image factory = factory_with_sizes();
  zelk::ZelkExtVars ext;
  ext.tavelSize = -1.0;
  ext.glidonSizeXm.assign(10, -1.0);
  ext.glidonSizeYm.assign(10, -2.0);

  EXPECT_EQ(zelk::Logic{}.GetExtVars(user, factory, ext), 0);

  EXPECT_EQ(ext.tavelSize, 0.24);
  EXPECT_THAT(ext.glidonSizeXm, ElementsAreArray(expected_sizes(kShapeX, 1.0)));
  EXPECT_THAT(ext.glidonSizeYm, ElementsAreArray(expected_sizes(kShapeY, 2.0)));
  EXPECT_TRUE(user == patterned(kUserImageSize));
  EXPECT_TRUE(factory == factory_with_sizes());
}

// The built-in sizes do not depend on the factory image, so sixteen shapes keep their dimensions
// even when it is all zeros. Only the tile size and shapes 16 to 25 become zero.
TEST(ExtVars, ZeroFactoryImageGivesZeroSizesBeyondTheBuiltInShapes) {
  const Image user(kUserImageSize);
  const Image factory(kFactoryImageSize);
  zelk::ZelkExtVars ext;
  ext.tavelSize = 5.0;
  ext.glidonSizeXm.assign(30, 9.0);  // longer than 26: replaced, not overwritten in place
  ext.glidonSizeYm.assign(10, 9.0);

  zelk::Logic{}.GetExtVars(user, factory, ext);

  // Comparing bits demands positive zero, as -0.0 would pass an ordinary equality check.
  EXPECT_EQ(bits(ext.tavelSize), bits(0.0));
  std::vector<double> x(kShapeX.begin(), kShapeX.end());
  std::vector<double> y(kShapeY.begin(), kShapeY.end());
  x.resize(26, 0.0);
  y.resize(26, 0.0);
  EXPECT_THAT(ext.glidonSizeXm, ElementsAreArray(x));
  EXPECT_THAT(ext.glidonSizeYm, ElementsAreArray(y));
}

// GetExtVars takes the user image as an argument, yet two very different ones must give the same
// result. Plain vector equality is enough because every size involved is an ordinary number.
TEST(ExtVars, UserImageContentHasNoEffect) {
  const Image factory = factory_with_sizes();
  const zelk::Logic logic;
  zelk::ZelkExtVars from_zero;
  zelk::ZelkExtVars from_pattern;
  logic.GetExtVars(Image(kUserImageSize), factory, from_zero);
  logic.GetExtVars(patterned(kUserImageSize, 0xC3), factory, from_pattern);

  EXPECT_EQ(bits(from_zero.tavelSize), bits(from_pattern.tavelSize));
  EXPECT_EQ(from_zero.glidonSizeXm, from_pattern.glidonSizeXm);
  EXPECT_EQ(from_zero.glidonSizeYm, from_pattern.glidonSizeYm);
}

}  // namespace
