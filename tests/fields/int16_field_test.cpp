// The int16 field type, which no image of the controller uses yet, through
// the byte layer and the catalogue's typed access on a small layout of its
// own: its bytes at literal offsets, its range exactly, its alignment.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>
#include <zelk/zelk.hpp>

#include "image/layout.hpp"
#include "support/messages.hpp"

namespace {

using testing::HasSubstr;
using zelk::FieldType;

namespace sample {
using zelk::detail::layout::Bytes;
using zelk::detail::layout::Scalar;
inline constexpr Scalar<std::int16_t> first{0};
inline constexpr Scalar<std::int16_t> second{2};
inline constexpr Scalar<std::int32_t> word{4};
inline constexpr Bytes tail{8, 2};
inline constexpr std::size_t size = 10;
inline constexpr std::array catalogue{ZELK_LAYOUT_FIELD(first), ZELK_LAYOUT_FIELD(second),
                                      ZELK_LAYOUT_FIELD(word), ZELK_LAYOUT_STRETCH(tail)};
static_assert(zelk::detail::layout::tiles(catalogue, size));
static_assert(catalogue[0].type == FieldType::int16 && catalogue[1].offset == 2);

// An int16 is aligned to its two bytes, no more: at 2 it tiles, at 1 it does not.
inline constexpr Scalar<std::int16_t> odd{1};
inline constexpr Bytes lead{0, 1};
inline constexpr Bytes rest{3, 1};
static_assert(!zelk::detail::layout::tiles(std::array{ZELK_LAYOUT_STRETCH(lead), ZELK_LAYOUT_FIELD(odd),
                                                      ZELK_LAYOUT_STRETCH(rest)},
                                           4));
}  // namespace sample

zelk::Field second_field() { return {"second", 2, FieldType::int16, 2, true}; }

TEST(Int16Field, IsDeclaredWithItsWidthRangeAndUnit) {
  const zelk::FieldTypeInfo& type = zelk::field_type_info(FieldType::int16);
  EXPECT_EQ(type.name, "int16");
  EXPECT_EQ(type.width, 2U);
  EXPECT_EQ(type.minimum, -32768.0);
  EXPECT_EQ(type.maximum, 32767.0);
  EXPECT_TRUE(type.is_integer());
}

struct Case {
  std::int32_t value;
  std::uint8_t low;
  std::uint8_t high;
};

class Int16Values : public testing::TestWithParam<Case> {};

TEST_P(Int16Values, AreStoredLittleEndianInTwoBytesAndReadBack) {
  const Case& c = GetParam();
  std::vector<std::uint8_t> image(sample::size, 0xA5);
  zelk::write_field(image, second_field(), c.value);
  const std::vector<std::uint8_t> expected{0xA5, 0xA5, c.low, c.high, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5};
  EXPECT_EQ(image, expected);
  EXPECT_EQ(std::get<std::int32_t>(zelk::read_field(image, second_field())), c.value);
  EXPECT_EQ(zelk::detail::layout::get(std::span<const std::uint8_t>(image), sample::second), c.value);
}

INSTANTIATE_TEST_SUITE_P(Range, Int16Values,
                         testing::Values(Case{-32768, 0x00, 0x80}, Case{32767, 0xFF, 0x7F},
                                         Case{-1, 0xFF, 0xFF}, Case{0x1234, 0x34, 0x12},
                                         Case{0, 0x00, 0x00}));

TEST(Int16Field, RefusesWholeNumbersBeyondItsRangeAndChangesNothing) {
  for (const std::int32_t value : {32768, -32769, 40000, std::numeric_limits<std::int32_t>::min()}) {
    std::vector<std::uint8_t> image(sample::size, 0xA5);
    const std::vector<std::uint8_t> before = image;
    const std::string message =
        zelk::test::message_of<zelk::out_of_range>([&] { zelk::write_field(image, second_field(), value); });
    EXPECT_THAT(message, HasSubstr("write_field: value " + std::to_string(value) +
                                   " lies outside -32768 to 32767, the range of the int16 field second"));
    EXPECT_EQ(image, before) << value;
  }
  std::vector<std::uint8_t> image(sample::size, 0);
  EXPECT_THAT(
      zelk::test::message_of<std::invalid_argument>([&] { zelk::write_field(image, second_field(), 1.0F); }),
      HasSubstr("second holds int16"));
}

// The sign is the image's, whatever the neighbouring bytes hold.
TEST(Int16Field, ReadsTheSignOfItsOwnTwoBytes) {
  std::vector<std::uint8_t> image{0xFF, 0x7F, 0x00, 0x80, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(zelk::detail::layout::get(std::span<const std::uint8_t>(image), sample::first), 32767);
  EXPECT_EQ(std::get<std::int32_t>(zelk::read_field(image, second_field())), -32768);
  zelk::detail::layout::put(std::span<std::uint8_t>(image), sample::first, std::int16_t{-2});
  EXPECT_EQ(image[0], 0xFE);
  EXPECT_EQ(image[1], 0xFF);
  EXPECT_EQ(image[2], 0x00);
}

}  // namespace
