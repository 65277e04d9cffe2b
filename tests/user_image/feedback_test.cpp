// Feedback list: a count at 243728 and seven int32 slots from 243732.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>
#include <zelk/zelk.hpp>

#include "support/image_bytes.hpp"
#include "support/messages.hpp"

namespace {

using zelk::test::message_of;

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using zelk::test::changed_outside;
using zelk::test::Image;
using zelk::test::kUserImageSize;
using zelk::test::patterned;
using zelk::test::read_i32;
using zelk::test::write_i32;

constexpr std::size_t kCount = 243728;
// Slot i starts at kCodes + 4 * i, so the last one, slot 6, starts at 243756 and ends at byte
// 243759.
constexpr std::size_t kCodes = 243732;
// Both extremes serve twice: as ordinary codes that must survive unaltered, and as corrupt stored
// counts.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Reads all seven slots whatever the count says, so a leftover from a longer earlier list shows
// up.
std::array<std::int32_t, 7> stored_slots(const Image& image) {
  std::array<std::int32_t, 7> slots{};
  for (std::size_t i = 0; i < slots.size(); ++i) slots[i] = read_i32(image, kCodes + 4 * i);
  return slots;
}

// A patterned image that already holds a full list of seven entries.
Image image_holding_seven() {
  // The entries are 900 to 906, all nonzero, so a slot that an update fails to clear cannot pass
  // for an unused one.
  Image image = patterned(kUserImageSize);
  write_i32(image, kCount, 7);
  for (std::size_t i = 0; i < 7; ++i) write_i32(image, kCodes + 4 * i, 900 + static_cast<std::int32_t>(i));
  return image;
}

// `slots` is the whole expected area, with `list` padded by zeros to seven.
struct StoreCase {
  const char* name;
  std::vector<std::int32_t> list;
  std::array<std::int32_t, 7> slots;
};

class FeedbackStore : public ::testing::TestWithParam<StoreCase> {};

// Unused slots are zero afterwards, and only bytes 243728 to 243759 change.
TEST_P(FeedbackStore, WritesCountAndSlotsOnly) {
  const StoreCase& c = GetParam();
  Image image = image_holding_seven();
  // Copied after the seeding, so the comparison sees only what the update itself changes.
  const Image before = image;

  EXPECT_EQ(zelk::Logic{}.UpdateFeedbackSettings(image, c.list), 0);

  EXPECT_EQ(read_i32(image, kCount), static_cast<std::int32_t>(c.list.size()));
  EXPECT_THAT(stored_slots(image), ElementsAreArray(c.slots));
  // The range includes both ends: 243728 to 243759 is 32 bytes, four for the count and 28 for the
  // slots.
  EXPECT_THAT(changed_outside(before, image, {{kCount, kCodes + 27}}), IsEmpty());
}

// ThreeOverSeven is the case for stale data: slots 3 to 6 held 903 to 906 and must read 0 after a
// list of three.
INSTANTIATE_TEST_SUITE_P(Lists, FeedbackStore,
                         ::testing::Values(StoreCase{"Empty", {}, {0, 0, 0, 0, 0, 0, 0}},
                                           StoreCase{"ThreeOverSeven", {5, -6, 7}, {5, -6, 7, 0, 0, 0, 0}},
                                           StoreCase{"SevenWithExtremes",
                                                     {kMin, -1, 0, 1, kMax, -7, 42},
                                                     {kMin, -1, 0, 1, kMax, -7, 42}}),
                         [](const ::testing::TestParamInfo<StoreCase>& p) { return p.param.name; });

TEST(FeedbackList, ReadBackReturnsTheStoredEntriesInOrder) {
  const zelk::Logic logic;
  const std::vector<std::int32_t> list{kMin, -1, 0, 1, kMax, -7, 42};
  Image image = patterned(kUserImageSize);
  logic.UpdateFeedbackSettings(image, list);
  const Image before = image;

  // Every element differs from the stored one at its position, so a read that leaves the vector
  // alone fails.
  std::vector<std::int32_t> read{1, 2, 3, 4, 5, 6, 7};  // already the right length
  EXPECT_EQ(logic.GetFeedbackSettings(image, read), 0);

  EXPECT_EQ(read, list);
  EXPECT_TRUE(before == image);
}

TEST(FeedbackList, StoredCountDecidesTheLength) {
  const zelk::Logic logic;
  Image image = image_holding_seven();
  // Twelve elements are more than the slots can supply, so the read has to shrink the vector, not
  // just overwrite its front.
  std::vector<std::int32_t> read(12, -1);

  write_i32(image, kCount, 2);
  logic.GetFeedbackSettings(image, read);
  EXPECT_THAT(read, ElementsAre(900, 901));

  // The slots still hold 900 to 906 here; only the count makes the result empty, and the two
  // entries from the previous read must go.
  write_i32(image, kCount, 0);
  logic.GetFeedbackSettings(image, read);
  EXPECT_THAT(read, IsEmpty());
}

TEST(FeedbackList, MoreThanSevenEntriesAreRefusedBeforeAnyWrite) {
  Image image = image_holding_seven();
  const Image before = image;
  const std::vector<std::int32_t> list{1, 2, 3, 4, 5, 6, 7, 8};

  // The seeded count is 7, so storing 8, or the first seven entries, before the size check would
  // show in the image comparison.
  EXPECT_THROW(zelk::Logic{}.UpdateFeedbackSettings(image, list), zelk::out_of_range);
  EXPECT_TRUE(before == image);

  // The spaces around the numbers keep a digit inside a longer number from matching.
  EXPECT_THAT(message_of<zelk::out_of_range>([&] { zelk::Logic{}.UpdateFeedbackSettings(image, list); }),
              AllOf(HasSubstr("UpdateFeedbackSettings"), HasSubstr("feedbackAry"), HasSubstr(" 8 "),
                    HasSubstr(" 7 ")));
}

// A corrupt stored count: the caller keeps its sequence, the image is untouched.
struct CorruptCount {
  // The raw value put in the count field; `negative` selects which of the two exception types is
  // expected.
  std::int32_t stored;
  bool negative;
};

class FeedbackCorruptCount : public ::testing::TestWithParam<CorruptCount> {};

TEST_P(FeedbackCorruptCount, RaisesAndLeavesTheCallerSequence) {
  Image image = image_holding_seven();
  write_i32(image, kCount, GetParam().stored);
  const Image before = image;
  const std::vector<std::int32_t> held{31, 32, 33};
  std::vector<std::int32_t> read = held;

  // EXPECT_THROW needs its exception type at compile time, so the case is chosen by a branch.
  if (GetParam().negative) {
    EXPECT_THROW(zelk::Logic{}.GetFeedbackSettings(image, read), zelk::negative_length);
  } else {
    EXPECT_THROW(zelk::Logic{}.GetFeedbackSettings(image, read), zelk::out_of_range);
  }

  // Fails if the vector is cleared or resized before the stored count is checked.
  EXPECT_EQ(read, held);
  EXPECT_TRUE(before == image);
}

// -1 and 8 sit just outside the valid counts 0 to 7; kMin and kMax are the far ends of the same
// two ranges.
INSTANTIATE_TEST_SUITE_P(StoredCounts, FeedbackCorruptCount,
                         ::testing::Values(CorruptCount{-1, true}, CorruptCount{kMin, true},
                                           CorruptCount{8, false}, CorruptCount{kMax, false}));

TEST(FeedbackList, CorruptCountMessagesNameFieldValueAndLimit) {
  Image image = image_holding_seven();
  std::vector<std::int32_t> read;

  write_i32(image, kCount, -1);
  EXPECT_THAT(message_of<zelk::negative_length>([&] { zelk::Logic{}.GetFeedbackSettings(image, read); }),
              AllOf(HasSubstr("GetFeedbackSettings"), HasSubstr("feedback_count"), HasSubstr("-1"),
                    HasSubstr("negative")));

  // On reading, the message names the stored field feedback_count, whereas a refused update names
  // its argument feedbackAry.
  write_i32(image, kCount, 8);
  EXPECT_THAT(message_of<zelk::out_of_range>([&] { zelk::Logic{}.GetFeedbackSettings(image, read); }),
              AllOf(HasSubstr("GetFeedbackSettings"), HasSubstr("feedback_count"), HasSubstr(" 8 "),
                    HasSubstr(" 7 ")));
}

}  // namespace
