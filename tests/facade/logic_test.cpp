// The calling contract shared by the user-image operations of Logic: every
// buffer must hold its whole image, a refused call changes nothing, every
// normal return is 0, and any Logic, disposed or not, behaves the same.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>
#include <zelk/zelk.hpp>

#include "support/declared_records.hpp"
#include "support/image_bytes.hpp"

namespace {

using ::testing::HasSubstr;
using zelk::test::Image;
using zelk::test::kFactoryImageSize;
using zelk::test::kUserImageSize;
using zelk::test::patterned;
using zelk::test::write_i32;

::testing::AssertionResult same_bytes(const Image& expected, const Image& actual) {
  // Sizes are compared first because the loop below indexes both images by the length of the
  // expected one, and a shorter actual image would be read past its end.
  if (expected.size() != actual.size()) {
    return ::testing::AssertionFailure() << "size " << actual.size() << ", expected " << expected.size();
  }
  // Stops at the first difference and gives its offset, which can be looked up in the image
  // layout. Comparing the vectors with EXPECT_EQ would try to print images of hundreds of
  // thousands of bytes.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] != actual[i]) return ::testing::AssertionFailure() << "byte " << i << " changed";
  }
  return ::testing::AssertionSuccess();
}

// Every field of the records a caller hands to the Gets, flattened to words so
// that two sets of records compare bit for bit (NaN from patterned bytes included).
using zelk::test::add_record_words;
using zelk::test::add_words;
using zelk::test::Words;

// The output arguments of all the Gets in one object, so that one signature serves every operation
// and one comparison shows a write to any of them, including a record that the operation was not
// given.
struct CallerRecords {
  zelk::ZelkSysConfig sys;
  zelk::ZelkGlidonConfig glidon;
  zelk::ZelkTavelLayoutBase base;
  std::vector<zelk::ZelkTavelGridPosition> tiles;
  std::vector<std::int32_t> feedback;
  zelk::ZelkExtVars ext;

  // Takes a snapshot by flattening the records in a fixed order. Tests call it before and after an
  // operation and compare the two sequences, so a field added to CallerRecords must be added here
  // too or changes to it go unseen.
  [[nodiscard]] Words words() const {
    Words w;
    add_record_words(w, sys);
    add_record_words(w, glidon);
    add_record_words(w, base);
    // The number of tiles goes in ahead of the tiles themselves, so a list that grew or shrank
    // already differs at this word.
    w.push_back(tiles.size());
    for (const zelk::ZelkTavelGridPosition& t : tiles) add_record_words(w, t);
    add_words(w, feedback);
    add_record_words(w, ext);
    return w;
  }
};

// Records as a caller holds them before a Get: no field at its default, so
// that any write shows.
CallerRecords held_records() {
  // The argument of each call is a starting number that sets one record's values apart from
  // another's. The feedback list has nine codes, where valid_user_image and save_inputs both use
  // three, so a list replaced from either cannot match it.
  CallerRecords r;
  r.sys = zelk::test::distinct_record<zelk::ZelkSysConfig>(11);
  r.glidon = zelk::test::distinct_record<zelk::ZelkGlidonConfig>(31);
  r.base = zelk::test::distinct_record<zelk::ZelkTavelLayoutBase>(51);
  r.tiles = {zelk::test::distinct_record<zelk::ZelkTavelGridPosition>(61),
             zelk::test::distinct_record<zelk::ZelkTavelGridPosition>(66)};
  r.feedback = {71, 72, 73, 74, 75, 76, 77, 78, 79};
  r.ext = zelk::test::distinct_record<zelk::ZelkExtVars>(81);
  return r;
}

// What a tool saves: three tiles, eight movers, a short feedback list.
struct SaveInputs {
  zelk::ZelkSysConfig sys;
  zelk::ZelkGlidonConfig glidon;
  zelk::ZelkTavelLayoutBase base;
  std::vector<zelk::ZelkTavelGridPosition> tiles;
  std::vector<zelk::ZelkTavelLinkParams> links;
  std::vector<std::int32_t> feedback;
  double tavel_size = 0.24;
};

// Built once, on the first call, and then shared as const by every test. The lambdas in
// kOperations have to convert to plain function pointers and so cannot capture anything; they
// reach their inputs through this function.
const SaveInputs& save_inputs() {
  static const SaveInputs inputs = [] {
    SaveInputs in;
    in.sys.OperationMode = 1;
    in.sys.ControlMode = 2;
    in.sys.FieldbusType = 3;
    in.sys.EIPAddress = {192, 168, 10, 20};
    in.glidon.GlidonType = 1;
    in.glidon.GlidonCount = 8;
    in.glidon.DefaultZmm = 2.5;
    in.glidon.MaxZSpeed = 0.4;
    // The leading 3 agrees with the three tiles and three links made below; change them together.
    in.base = {3, 4, 2, 0.5};
    in.tiles.resize(3);
    in.links.resize(3);
    for (std::size_t i = 0; i < 3; ++i) {
      // Ids start at 1, and the other values are derived from them: the second tile, with i = 1,
      // gets id 2, grid position (2, 4), zone 20 and link data filled with 102.
      const auto id = static_cast<std::int32_t>(i) + 1;
      in.tiles[i].TavelXGridPosition = id;
      in.tiles[i].TavelYGridPosition = 2 * id;
      in.tiles[i].Logic_ID = id;
      in.tiles[i].ZoneXID = 10 * id;
      in.links[i].tvlID = id;
      // Gives the links the node ids 1, 0 and 3, so that a zero stands between two links that have
      // one.
      in.links[i].nodeID = id == 2 ? 0 : id;
      in.links[i].data.fill(100 + id);
    }
    in.feedback = {-3, 0, 7};
    return in;
  }();
  return inputs;
}

// Both images are always present, even for operations that take only the user image, so that every
// call has the same shape and the factory image can be checked for changes in each case.
struct Buffers {
  Image user;
  Image factory;
};

// A user image whose stored counts are valid, so that a Get that skipped its
// length check would go on to fill the caller's records.
Image valid_user_image(std::size_t size) {
  Image image = patterned(size);
  // An empty image has no room for the counts, so they are written only when the whole image is
  // there; any shorter image keeps the bare pattern.
  if (size >= kUserImageSize) {
    write_i32(image, 8, 2);       // tavel_count
    write_i32(image, 12, 4);      // glidon_count
    write_i32(image, 243728, 3);  // feedback_count
  }
  return image;
}

// ---------------------------------------------------------------------------
// Buffers shorter than their image.

using Call = void (*)(const zelk::Logic&, Buffers&, CallerRecords&);

// One row per operation. The test cases, their names and the message lookup are all derived from
// these rows, so a new operation is covered by adding a row.
struct Operation {
  const char* name;
  // Adds the two factory defects to the operation's cases. Setting it for an operation that never
  // looks at the factory image would make those cases fail, since nothing would be thrown.
  bool takes_factory;
  Call call;
};

// The size is written out: an extra row does not compile, but a missing one leaves a last element
// with a null name and a null call, which the loops below would use. Keep the 10 in step with the
// rows.
constexpr std::array<Operation, 10> kOperations{{
    {"UpdateSystemSettings", false,
     [](const zelk::Logic& l, Buffers& b, CallerRecords&) {
       l.UpdateSystemSettings(b.user, save_inputs().sys);
     }},
    {"GetSystemSettings", false,
     [](const zelk::Logic& l, Buffers& b, CallerRecords& r) { l.GetSystemSettings(b.user, r.sys); }},
    {"UpdateGlidonSettings", false,
     [](const zelk::Logic& l, Buffers& b, CallerRecords&) {
       l.UpdateGlidonSettings(b.user, save_inputs().glidon);
     }},
    {"GetGlidonSettings", true,
     [](const zelk::Logic& l, Buffers& b, CallerRecords& r) {
       l.GetGlidonSettings(b.user, b.factory, r.glidon);
     }},
    {"UpdateTavelLayout", false,
     [](const zelk::Logic& l, Buffers& b, CallerRecords&) {
       const SaveInputs& in = save_inputs();
       l.UpdateTavelLayout(b.user, in.base, in.tiles, in.links);
     }},
    {"GetTavelLayout", false,
     [](const zelk::Logic& l, Buffers& b, CallerRecords& r) { l.GetTavelLayout(b.user, r.base, r.tiles); }},
    {"FinalizeUserSettings", false,
     [](const zelk::Logic& l, Buffers& b, CallerRecords&) { l.FinalizeUserSettings(b.user, 0.24); }},
    {"UpdateFeedbackSettings", false,
     [](const zelk::Logic& l, Buffers& b, CallerRecords&) {
       l.UpdateFeedbackSettings(b.user, save_inputs().feedback);
     }},
    {"GetFeedbackSettings", false,
     [](const zelk::Logic& l, Buffers& b, CallerRecords& r) { l.GetFeedbackSettings(b.user, r.feedback); }},
    {"GetExtVars", true,
     [](const zelk::Logic& l, Buffers& b, CallerRecords& r) { l.GetExtVars(b.user, b.factory, r.ext); }},
}};

// The order matters: case_name uses the value as an index into its own list of names.
enum class Defect { UserShort, UserEmpty, FactoryShort, FactoryEmpty };

// The pointer refers to an element of kOperations, which exists for the whole run, so cases can be
// copied and kept by the test framework.
struct ShortCase {
  const Operation* op;
  Defect defect;
};

// Spoils one buffer and leaves the other at full size, so an exception can only come from the
// defect under test. Short means one byte less than the image, the closest length that must be
// refused.
Buffers buffers_with(Defect defect) {
  const std::size_t user = defect == Defect::UserShort   ? kUserImageSize - 1
                           : defect == Defect::UserEmpty ? 0
                                                         : kUserImageSize;
  const std::size_t factory = defect == Defect::FactoryShort   ? kFactoryImageSize - 1
                              : defect == Defect::FactoryEmpty ? 0
                                                               : kFactoryImageSize;
  return {valid_user_image(user), patterned(factory, 0x33)};
}

// Two cases for each of the ten operations and two more for the two that take the factory image,
// 24 in all.
std::vector<ShortCase> short_cases() {
  std::vector<ShortCase> cases;
  for (const Operation& op : kOperations) {
    cases.push_back({&op, Defect::UserShort});
    cases.push_back({&op, Defect::UserEmpty});
    if (op.takes_factory) {
      cases.push_back({&op, Defect::FactoryShort});
      cases.push_back({&op, Defect::FactoryEmpty});
    }
  }
  return cases;
}

// Gives names such as GetExtVars_FactoryShort. GoogleTest requires them to be unique and made of
// letters, digits and underscores, which the operation names must respect.
std::string case_name(const ::testing::TestParamInfo<ShortCase>& info) {
  static constexpr std::array<const char*, 4> kDefects{"UserShort", "UserEmpty", "FactoryShort",
                                                       "FactoryEmpty"};
  return std::string(info.param.op->name) + "_" + kDefects[static_cast<std::size_t>(info.param.defect)];
}

class ShortBuffer : public ::testing::TestWithParam<ShortCase> {};

TEST_P(ShortBuffer, RaisesOutOfRangeAndChangesNothing) {
  const ShortCase& c = GetParam();
  Buffers buffers = buffers_with(c.defect);
  // A full copy of both images, taken before the call, since the operation works on the buffers in
  // place.
  const Buffers before = buffers;
  CallerRecords records = held_records();
  const Words records_before = records.words();

  // EXPECT rather than ASSERT, so that the comparisons below still run and show what was written
  // when the call fails to throw.
  EXPECT_THROW(c.op->call(zelk::Logic{}, buffers, records), zelk::out_of_range);

  EXPECT_TRUE(same_bytes(before.user, buffers.user));
  EXPECT_TRUE(same_bytes(before.factory, buffers.factory));
  EXPECT_EQ(records_before, records.words());
}

INSTANTIATE_TEST_SUITE_P(EveryUserImageOperation, ShortBuffer, ::testing::ValuesIn(short_cases()), case_name);

// Runs the named operation on a spoiled buffer and returns the text of its exception. A name not
// in the table and a call that does not throw both give "(no failure)", which then appears in the
// failed match. An exception of another type passes through and fails the test.
std::string message_of(Defect defect, const char* operation) {
  for (const Operation& op : kOperations) {
    // Converted to a string because comparing two const char pointers would compare addresses, not
    // text.
    if (std::string(op.name) != operation) continue;
    Buffers buffers = buffers_with(defect);
    CallerRecords records = held_records();
    try {
      op.call(zelk::Logic{}, buffers, records);
    } catch (const zelk::out_of_range& e) {
      return e.what();
    }
  }
  return "(no failure)";
}

TEST(ShortBufferMessage, NamesOperationParameterLengthAndImageSize) {
  const std::string user = message_of(Defect::UserShort, "UpdateFeedbackSettings");
  EXPECT_THAT(user, HasSubstr("UpdateFeedbackSettings"));
  EXPECT_THAT(user, HasSubstr("VornUserConfig"));
  // The length given, one less than the size needed on the next line. The two numbers differ in
  // their last digit, so a message with only one of them cannot satisfy both checks.
  EXPECT_THAT(user, HasSubstr("244015"));
  EXPECT_THAT(user, HasSubstr("244016"));

  const std::string factory = message_of(Defect::FactoryShort, "GetExtVars");
  EXPECT_THAT(factory, HasSubstr("GetExtVars"));
  EXPECT_THAT(factory, HasSubstr("VornFaConfig"));
  EXPECT_THAT(factory, HasSubstr("469703"));
  EXPECT_THAT(factory, HasSubstr("469704"));
}

// ---------------------------------------------------------------------------
// Status and interchangeable instances.

struct Outcome {
  Image user;
  Words read_back;
};

// Saves an image the way a tool does and loads it back, through one Logic.
Outcome save_and_load(const zelk::Logic& logic) {
  // Every run starts from the same patterned bytes, so two runs can be compared over the whole
  // image, including bytes that no operation writes.
  const SaveInputs& in = save_inputs();
  Image user = patterned(kUserImageSize);
  const Image factory = patterned(kFactoryImageSize, 0x33);
  EXPECT_EQ(logic.UpdateSystemSettings(user, in.sys), 0);
  EXPECT_EQ(logic.UpdateGlidonSettings(user, in.glidon), 0);
  EXPECT_EQ(logic.UpdateTavelLayout(user, in.base, in.tiles, in.links), 0);
  EXPECT_EQ(logic.UpdateFeedbackSettings(user, in.feedback), 0);
  CallerRecords out = held_records();
  // Read before the finalize step, which needs the tile size that this call takes from the factory
  // image. The finalize step in turn follows the updates, because it works from the layout and the
  // movers they stored.
  EXPECT_EQ(logic.GetExtVars(user, factory, out.ext), 0);
  EXPECT_EQ(logic.FinalizeUserSettings(user, out.ext.tavelSize), 0);
  EXPECT_EQ(logic.GetSystemSettings(user, out.sys), 0);
  EXPECT_EQ(logic.GetGlidonSettings(user, factory, out.glidon), 0);
  EXPECT_EQ(logic.GetTavelLayout(user, out.base, out.tiles), 0);
  EXPECT_EQ(logic.GetFeedbackSettings(user, out.feedback), 0);
  return {user, out.words()};
}

TEST(Facade, InstancesAndDisposalGiveIdenticalResults) {
  zelk::Logic first;
  const zelk::Logic second;
  // The reference is made before Dispose, so the second run through the same object shows whether
  // disposal changed anything, and the run through the other object shows whether results depend
  // on the instance.
  const Outcome reference = save_and_load(first);
  first.Dispose();
  const Outcome after_dispose = save_and_load(first);
  const Outcome other = save_and_load(second);

  EXPECT_TRUE(same_bytes(reference.user, after_dispose.user));
  EXPECT_TRUE(same_bytes(reference.user, other.user));
  EXPECT_EQ(reference.read_back, after_dispose.read_back);
  EXPECT_EQ(reference.read_back, other.read_back);
}

TEST(Facade, UpdatesThatStoreNothingReturnZero) {
  const zelk::Logic logic;
  // Zeroed, unlike the patterned images above, so every stored count starts at 0.
  Image user(kUserImageSize);
  EXPECT_EQ(logic.UpdateFeedbackSettings(user, {}), 0);
  EXPECT_EQ(logic.UpdateTavelLayout(user, zelk::ZelkTavelLayoutBase{}, {}, {}), 0);
  // A negative first value with empty lists must also return normally, not be refused.
  EXPECT_EQ(logic.UpdateTavelLayout(user, zelk::ZelkTavelLayoutBase{-1, 0, 0, 0.0}, {}, {}), 0);
  EXPECT_EQ(logic.UpdateSystemSettings(user, zelk::ZelkSysConfig{}), 0);
  EXPECT_EQ(logic.UpdateGlidonSettings(user, zelk::ZelkGlidonConfig{}), 0);
  EXPECT_EQ(logic.FinalizeUserSettings(user, 0.0), 0);  // glidon_count 0 places nothing
}

}  // namespace
