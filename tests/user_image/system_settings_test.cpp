// System settings: eight scalar fields and the four-entry address, stored and
// read back unchanged at their fixed offsets.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <vector>
#include <zelk/zelk.hpp>

#include "support/image_bytes.hpp"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using zelk::test::changed_outside;
using zelk::test::Image;
using zelk::test::kUserImageSize;
using zelk::test::patterned;
using zelk::test::read_i32;
using zelk::test::write_i32;

// Checks that system settings pass between a record and the first 96 bytes of the user image as
// plain 32-bit integers. Update tests write a record over a filled image, then read fixed offsets
// and look for changes elsewhere; Get tests place integers in the image and inspect the record. A
// parameterised suite covers address lists of different lengths. Three record fields have no place
// in the image, and the tests fix what each holds after a Get: XScanMode becomes 3, while the
// other two keep the caller's values.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// The bytes UpdateSystemSettings may write: 0-7, 16-19, 24-27, 56-63, 72-95.
constexpr std::initializer_list<zelk::test::ByteRange> kSystemBytes{
    {0, 7}, {16, 19}, {24, 27}, {56, 63}, {72, 95}};

// The four entries are separate 32-bit integers at 80 to 95, not one packed address, so each takes
// 4 bytes whatever its value.
std::array<std::int32_t, 4> stored_address(const Image& image) {
  return {read_i32(image, 80), read_i32(image, 84), read_i32(image, 88), read_i32(image, 92)};
}

// Distinct values, so that two fields swapped or written to each other's offset show.
zelk::ZelkSysConfig distinct_settings() {
  zelk::ZelkSysConfig s;
  s.OperationMode = 1;
  s.ControlMode = -2;
  s.FieldbusType = 3;
  s.FbDeviceName = kMax;
  // Entries outside 0 to 255 are intended: they must be stored as they are, with no range check or
  // narrowing to a byte.
  s.EIPAddress = {192, 168, kMin, -1};
  s.XIDMode = 6;
  s.XScanMode = 7;
  s.SysUnitType = 8;
  s.FbInterfaceType = 9;
  s.SystemSyncMode = 10;
  s.SysUpdatePeriod = 11;
  s.nCycles = 12;
  return s;
}

// Starting from a filled image lets the last check notice a write to a gap. It also shows that 7,
// 11 and 12, the values without a field, leave no trace outside the permitted ranges.
TEST(SystemSettings, UpdateWritesEachFieldAtItsOffsetAndNothingElse) {
  Image image = patterned(kUserImageSize);
  const Image before = image;

  EXPECT_EQ(zelk::Logic{}.UpdateSystemSettings(image, distinct_settings()), 0);

  EXPECT_EQ(read_i32(image, 0), 1);      // operation_mode
  EXPECT_EQ(read_i32(image, 4), -2);     // control_mode
  EXPECT_EQ(read_i32(image, 16), 6);     // xid_mode
  EXPECT_EQ(read_i32(image, 24), 8);     // sys_unit_type
  EXPECT_EQ(read_i32(image, 56), 3);     // fieldbus_type
  EXPECT_EQ(read_i32(image, 60), 10);    // system_sync_mode
  EXPECT_EQ(read_i32(image, 72), 9);     // fb_interface_type
  EXPECT_EQ(read_i32(image, 76), kMax);  // fb_device_name
  EXPECT_THAT(stored_address(image), ElementsAre(192, 168, kMin, -1));
  // XScanMode, SysUpdatePeriod and nCycles have no field; the gaps between
  // the written fields (20-23, 28-55, 64-71) are not interpreted.
  EXPECT_THAT(changed_outside(before, image, kSystemBytes), IsEmpty());
}

// One address list as given and the four entries expected in the image. The name becomes part of
// the test name, so it must be unique in the suite and made of characters that GoogleTest accepts
// there.
struct AddressCase {
  const char* name;
  std::vector<std::int32_t> given;
  std::array<std::int32_t, 4> stored;
};

class Address : public ::testing::TestWithParam<AddressCase> {};

// Fewer than four entries store four zeros, not a partial address.
TEST_P(Address, StoresFourEntriesOrFourZeros) {
  // The pattern matters for the short lists: the expected zeros have to be written by the call, as
  // they would not be there on their own account.
  Image image = patterned(kUserImageSize);
  const Image before = image;
  zelk::ZelkSysConfig settings = distinct_settings();
  settings.EIPAddress = GetParam().given;

  zelk::Logic{}.UpdateSystemSettings(image, settings);

  EXPECT_THAT(stored_address(image), ElementsAreArray(GetParam().stored));
  // With six entries given, the fifth and sixth would fall at 96 to 103 if the copy ran on, which
  // is outside the permitted ranges and would be reported here.
  EXPECT_THAT(changed_outside(before, image, kSystemBytes), IsEmpty());
}

// Three and four lie on either side of the limit: {10, 20, 30} is dropped entirely, while {10, 20,
// 30, 40} is kept. Six shows that surplus entries are ignored without rejecting the list.
INSTANTIATE_TEST_SUITE_P(EntryCounts, Address,
                         ::testing::Values(AddressCase{"None", {}, {0, 0, 0, 0}},
                                           AddressCase{"Three", {10, 20, 30}, {0, 0, 0, 0}},
                                           AddressCase{"Four", {10, 20, 30, 40}, {10, 20, 30, 40}},
                                           AddressCase{"Six", {10, 20, 30, 40, 50, 60}, {10, 20, 30, 40}}),
                         [](const ::testing::TestParamInfo<AddressCase>& p) { return p.param.name; });

TEST(SystemSettings, GetFillsTheRecordFromTheImageAndKeepsUntransferredFields) {
  Image image = patterned(kUserImageSize);
  write_i32(image, 0, kMin);
  write_i32(image, 4, 2);
  write_i32(image, 16, 3);
  write_i32(image, 24, 4);
  write_i32(image, 56, 5);
  write_i32(image, 60, 6);
  write_i32(image, 72, 7);
  write_i32(image, 76, kMax);
  // Gives -10, -11, -12 and -13. The cast comes before the minus sign because negating the
  // unsigned k would wrap around to a huge value.
  for (std::size_t k = 0; k < 4; ++k) write_i32(image, 80 + 4 * k, -static_cast<std::int32_t>(k) - 10);
  const Image before = image;

  zelk::ZelkSysConfig settings;
  settings.XScanMode = 99;
  settings.SysUpdatePeriod = 1234;
  settings.nCycles = -5678;
  settings.EIPAddress = {1, 2, 3, 4, 5, 6};  // longer than the four that come back

  EXPECT_EQ(zelk::Logic{}.GetSystemSettings(image, settings), 0);

  EXPECT_EQ(settings.OperationMode, kMin);
  EXPECT_EQ(settings.ControlMode, 2);
  EXPECT_EQ(settings.XIDMode, 3);
  EXPECT_EQ(settings.SysUnitType, 4);
  EXPECT_EQ(settings.FieldbusType, 5);
  EXPECT_EQ(settings.SystemSyncMode, 6);
  EXPECT_EQ(settings.FbInterfaceType, 7);
  EXPECT_EQ(settings.FbDeviceName, kMax);
  EXPECT_THAT(settings.EIPAddress, ElementsAre(-10, -11, -12, -13));
  // The 99 set above is replaced by 3. The stored XIDMode is also 3 here, but the two later tests
  // get the same result with XIDMode at 6 and at 0, so the value does not come from that field.
  EXPECT_EQ(settings.XScanMode, 3);
  EXPECT_EQ(settings.SysUpdatePeriod, 1234);
  EXPECT_EQ(settings.nCycles, -5678);
  EXPECT_TRUE(before == image);
}

// A full round trip that compares the record read back with the one given, so it does not depend
// on any offset. It would miss two fields swapped in both directions, which the tests with literal
// offsets catch.
TEST(SystemSettings, UpdateThenGetReturnsEveryTransferredValue) {
  Image image(kUserImageSize);
  const zelk::Logic logic;
  const zelk::ZelkSysConfig given = distinct_settings();
  logic.UpdateSystemSettings(image, given);

  zelk::ZelkSysConfig read;
  logic.GetSystemSettings(image, read);

  EXPECT_EQ(read.OperationMode, given.OperationMode);
  EXPECT_EQ(read.ControlMode, given.ControlMode);
  EXPECT_EQ(read.FieldbusType, given.FieldbusType);
  EXPECT_EQ(read.FbDeviceName, given.FbDeviceName);
  EXPECT_EQ(read.EIPAddress, given.EIPAddress);
  EXPECT_EQ(read.XIDMode, given.XIDMode);
  EXPECT_EQ(read.SysUnitType, given.SysUnitType);
  EXPECT_EQ(read.FbInterfaceType, given.FbInterfaceType);
  EXPECT_EQ(read.SystemSyncMode, given.SystemSyncMode);
  EXPECT_EQ(read.XScanMode, 3);  // not the 7 that was given: it is never stored
  // The Get leaves this field and nCycles alone, so the zeros are what a new record starts with,
  // not the 11 and 12 that were given to the Update.
  EXPECT_EQ(read.SysUpdatePeriod, 0);
  EXPECT_EQ(read.nCycles, 0);
}

// The Get reads bytes 0 to 95 only: the rest of the image may hold anything.
TEST(SystemSettings, ZeroedSettingsBytesReadAsZeroWhateverFollows) {
  Image image = patterned(kUserImageSize);
  for (std::size_t i = 0; i < 96; ++i) image[i] = 0;

  // Every transferred field starts out nonzero, so each zero found below must have been read from
  // the image.
  zelk::ZelkSysConfig settings = distinct_settings();
  zelk::Logic{}.GetSystemSettings(image, settings);

  for (std::int32_t v :
       {settings.OperationMode, settings.ControlMode, settings.FieldbusType, settings.FbDeviceName,
        settings.XIDMode, settings.SysUnitType, settings.FbInterfaceType, settings.SystemSyncMode}) {
    EXPECT_EQ(v, 0);
  }
  EXPECT_THAT(settings.EIPAddress, ElementsAre(0, 0, 0, 0));
  EXPECT_EQ(settings.XScanMode, 3);
}

}  // namespace
