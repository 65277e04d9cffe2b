// An Update's input may view the very image it writes: the caller's feedback
// codes seen as words, a C record whose description or points point into the
// stored table. The image must end as a copy of those inputs would leave it.
//
// Each image lives in storage of the input's own type, so that the view is
// legal: the image is that storage seen as bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>
#include <vector>

#include "support/image_bytes.hpp"
#include "zelk/zelk.h"
#include "zelk/zelk.hpp"

namespace {

using zelk::test::Image;
using zelk::test::read_i32;

constexpr std::size_t kFeedbackCount = 243728;
constexpr std::size_t kFeedbackCodes = 243732;

template <class Word>
std::span<std::uint8_t> bytes_of(std::vector<Word>& storage) {
  // The object representation of the storage, which the library may read and
  // write: seeing real objects as bytes is what these tests are about.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  return {reinterpret_cast<std::uint8_t*>(storage.data()), storage.size() * sizeof(Word)};
}

template <class Word>
Image copy_of(std::vector<Word>& storage) {
  const std::span<std::uint8_t> bytes = bytes_of(storage);
  return {bytes.begin(), bytes.end()};
}

TEST(InputsViewingTheImage, FeedbackCodesThatAreTheStoredOnesAreStoredAsGiven) {
  const zelk::Logic logic;
  struct Case {
    const char* name;
    std::size_t first_word;  // of the view, in the image
    std::size_t words;
    std::vector<std::int32_t> stored;  // count, then codes
  };
  const std::vector<Case> cases{
      {"the stored codes", kFeedbackCodes / 4, 4, {4, 11, 22, 33, 44, 0, 0, 0}},
      {"the count and the codes", kFeedbackCount / 4, 5, {5, 4, 11, 22, 33, 44, 0, 0}},
      {"the codes past the first", kFeedbackCodes / 4 + 1, 3, {3, 22, 33, 44, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::int32_t> words(zelk::test::kUserImageSize / 4, 0x5a5a5a5a);
    words[kFeedbackCount / 4] = 4;
    for (std::size_t i = 0; i < 7; ++i)
      words[kFeedbackCodes / 4 + i] = i < 4 ? 11 * static_cast<std::int32_t>(i + 1) : 0;
    const Image before = copy_of(words);

    ASSERT_EQ(logic.UpdateFeedbackSettings(
                  bytes_of(words), std::span<const std::int32_t>(words).subspan(c.first_word, c.words)),
              0);

    const Image after = copy_of(words);
    for (std::size_t i = 0; i < c.stored.size(); ++i)
      EXPECT_EQ(read_i32(after, kFeedbackCount + 4 * i), c.stored[i]) << "word " << i;
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + kFeedbackCount, after.begin()));
    EXPECT_TRUE(
        std::equal(before.begin() + kFeedbackCodes + 28, before.end(), after.begin() + kFeedbackCodes + 28));
  }
}

// Trajectory table: 8 header bytes, then descriptors of 280 bytes, whose
// description is at +80; the point pool at 17928.
constexpr std::size_t kDescriptor1 = 8 + 280;
constexpr std::size_t kDescription = 80;
constexpr std::size_t kPool = 17928;

TEST(InputsViewingTheImage, CRecordsPointingIntoTheTableStoreWhatTheyPointedAt) {
  // Made by an Update, then rewritten from records whose description is the
  // stored one of trajectory 1 and whose points are pool bytes seen as doubles.
  std::vector<double> storage(zelk::test::kTrajImageSize / 8);
  const std::span<std::uint8_t> image = bytes_of(storage);
  std::vector<double> points(std::size_t{7} * 300);
  for (std::size_t i = 0; i < points.size(); ++i) points[i] = 0.25 * static_cast<double>(i % 97);
  const std::vector<std::uint8_t> text(200, 'a');
  const std::vector<std::uint8_t> other_text(200, 'b');
  zelk_trajectory_data first{};
  first.trajID = 7;
  first.timeIntervalSecs = 0.001;
  std::fill(std::begin(first.activeAxis), std::end(first.activeAxis), std::uint8_t{1});
  first.description = text.data();
  first.descriptionLength = text.size();
  first.trajPoints = points.data();
  first.trajPointsLength = 300;
  zelk_trajectory_data second = first;
  second.trajID = 8;
  second.description = other_text.data();
  const std::vector<zelk_trajectory_data> made{first, second};
  ASSERT_EQ(zelk_update_trajectory_settings(image.data(), image.size(), 2, made.data(), made.size()), 0);

  zelk_trajectory_data viewing = first;
  viewing.description = image.data() + kDescriptor1 + kDescription;
  viewing.descriptionLength = 200;
  viewing.trajPoints = storage.data() + kPool / 8;
  viewing.trajPointsLength = 150;
  const std::vector<zelk_trajectory_data> records{viewing, first};

  // What copies of those inputs give.
  Image expected = copy_of(storage);
  const std::vector<std::uint8_t> description(image.begin() + kDescriptor1 + kDescription,
                                              image.begin() + kDescriptor1 + kDescription + 200);
  const std::vector<double> copied(viewing.trajPoints, viewing.trajPoints + std::size_t{7} * 150);
  std::vector<zelk_trajectory_data> copies = records;
  copies[0].description = description.data();
  copies[0].trajPoints = copied.data();
  ASSERT_EQ(
      zelk_update_trajectory_settings(expected.data(), expected.size(), 2, copies.data(), copies.size()), 0);

  ASSERT_EQ(zelk_update_trajectory_settings(image.data(), image.size(), 2, records.data(), records.size()),
            0);
  EXPECT_TRUE(copy_of(storage) == expected);
  EXPECT_EQ(std::memcmp(image.data() + 8 + kDescription, other_text.data(), 200), 0);
}

}  // namespace
