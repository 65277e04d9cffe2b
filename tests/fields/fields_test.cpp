// The field catalogue: names against the literal offsets of the layout
// tables, lookups both ways, coverage of every image, typed access.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>
#include <zelk/zelk.hpp>

#include "support/image_bytes.hpp"
#include "support/messages.hpp"

namespace {

using testing::HasSubstr;
using zelk::FieldType;
using zelk::ImageKind;
using zelk::test::Image;

// One expected catalogue entry. Offset, type and size are written out as literals instead of being
// asked of the library, so a layout that shifts by even one byte fails here. `interpreted` is
// false in the rows for unused, reserved and leading bytes.
struct Named {
  ImageKind kind;
  const char* name;
  std::size_t offset;
  FieldType type;
  std::size_t size;
  bool interpreted;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of `Named`.
// Without it a failing case would be shown as a raw byte dump of the struct.
void PrintTo(const Named& n, std::ostream* os) { *os << zelk::kind_name(n.kind) << " " << n.name; }

class FieldNames : public testing::TestWithParam<Named> {};

// Checks both directions of the lookup: name to field through find_field, then byte to field
// through field_at.
TEST_P(FieldNames, LieAtTheOffsetsOfTheLayoutTablesAndAreFoundFromEachOfTheirBytes) {
  const Named& n = GetParam();
  const zelk::Field field = zelk::find_field(n.kind, n.name);
  EXPECT_EQ(field.name, n.name);
  EXPECT_EQ(field.offset, n.offset);
  EXPECT_EQ(field.type, n.type);
  EXPECT_EQ(field.size, n.size);
  EXPECT_EQ(field.interpreted, n.interpreted);
  // The first and last byte are the ones an off-by-one would give to a neighbour. For gap_pair[1]
  // they are 129636 and 129639, and both must lead back to offset 129636. The subtraction needs a
  // size of at least 1.
  for (const std::size_t byte : {n.offset, n.offset + n.size - 1}) {
    const zelk::Field holder = zelk::field_at(n.kind, byte);
    EXPECT_EQ(holder.name, n.name) << byte;
    EXPECT_EQ(holder.offset, n.offset) << byte;
  }
}

// The rows favour the edges of arrays and images, where a wrong stride or base shows.
// glidon_type[3] at 19204 puts element 0 at 19192, since 3 * 4 = 12. unused_243760 ends at 243760
// + 256 = 244016, the length of the user image, and the last cam value ends at 1062916 + 4 =
// 1062920. In the v113 image the same tables carry a traj_block or cam_block prefix.
INSTANTIATE_TEST_SUITE_P(
    EveryImage, FieldNames,
    testing::Values(
        Named{ImageKind::user, "operation_mode", 0, FieldType::int32, 4, true},
        Named{ImageKind::user, "unused_96", 96, FieldType::bytes, 7212, false},
        Named{ImageKind::user, "glidon_type[3]", 19204, FieldType::int32, 4, true},
        Named{ImageKind::user, "glidon_init_y[149]", 22184, FieldType::float64, 8, true},
        Named{ImageKind::user, "tavel_link[3].config_words[127]", 26108, FieldType::int32, 4, true},
        Named{ImageKind::user, "tavel_link[199].tvl_id", 129072, FieldType::int32, 4, true},
        Named{ImageKind::user, "gap_pair[1]", 129636, FieldType::float32, 4, true},
        Named{ImageKind::user, "unused_243760", 243760, FieldType::bytes, 256, false},
        Named{ImageKind::factory, "tavel_size", 32, FieldType::float64, 8, true},
        Named{ImageKind::factory, "glidon_size_y[25]", 520, FieldType::float64, 8, true},
        Named{ImageKind::trajectory, "reserved", 4, FieldType::bytes, 4, false},
        Named{ImageKind::trajectory, "traj_desc[2].point_count", 640, FieldType::int32, 4, true},
        Named{ImageKind::trajectory, "traj_desc[63].description", 17728, FieldType::bytes, 200, true},
        Named{ImageKind::trajectory, "point_pool[5][100]", 38808, FieldType::float32, 4, true},
        Named{ImageKind::cam, "cam_desc[1].vel_factor", 248, FieldType::float32, 4, true},
        Named{ImageKind::cam, "point_pool[255][1023]", 1062916, FieldType::float32, 4, true},
        Named{ImageKind::v113, "leading_block", 0, FieldType::bytes, 120812, false},
        Named{ImageKind::v113, "traj_block.traj_desc[0].traj_id", 120892, FieldType::int32, 4, true},
        Named{ImageKind::v113, "traj_block.point_pool[0][0]", 138736, FieldType::float32, 4, true},
        Named{ImageKind::v113, "cam_block.cam_count", 7478768, FieldType::int32, 4, true},
        Named{ImageKind::v113, "cam_block.point_pool[255][1023]", 8541680, FieldType::float32, 4, true}));

// Each field follows the one before without gap or overlap, to the last byte.
TEST(FieldCatalogue, VisitsEveryByteOfEachImageOnce) {
  // The visit keeps a running end: a field has to start where the previous one stopped, and the
  // final end has to equal the image size. The result is gathered in one flag and asserted after
  // the visit, so a single shift does not report a failure for every later field.
  for (const ImageKind kind :
       {ImageKind::user, ImageKind::factory, ImageKind::trajectory, ImageKind::cam, ImageKind::v113}) {
    std::size_t next = 0;
    std::size_t fields = 0;
    bool in_order = true;
    zelk::for_each_field(kind, [&](const zelk::Field& f) {
      in_order = in_order && f.offset == next;
      next = f.offset + f.size;
      ++fields;
    });
    EXPECT_TRUE(in_order) << zelk::kind_name(kind);
    EXPECT_EQ(next, zelk::image_size(kind)) << zelk::kind_name(kind);
    // One large bytes field over the pool would also tile the image without a gap. The count rules
    // that out: 1792 blocks of 1024 values must appear as 1835008 separate fields, with the header
    // and descriptor fields on top.
    if (kind == ImageKind::trajectory) {
      EXPECT_GT(fields, 1792U * 1024U);
    }
  }
}

// Each bad name must fail with a message that repeats the name and says which part of it is wrong,
// so the refusals are told apart by text and not just by exception type.
TEST(FieldCatalogue, RefusesNamesThatNameNoField) {
  struct Case {
    ImageKind kind;
    const char* name;
    const char* says;
  };
  // The limit in a message is the last valid index, not the element count: glidon_type has 150
  // elements, so index 150 "exceeds its 149". The last row shows that a v113 table is not
  // reachable without its block prefix, though the same name is valid in a trajectory image.
  for (const Case& c : {Case{ImageKind::user, "glidon_typo", "no such field"},
                        Case{ImageKind::user, "glidon_type", "glidon_type[i]"},
                        Case{ImageKind::user, "glidon_type[150]", "exceeds its 149"},
                        Case{ImageKind::user, "glidon_type[-1]", "number in brackets"},
                        Case{ImageKind::user, "operation_mode[0]", "no members or further index"},
                        Case{ImageKind::user, "tavel_link[3]", "name one of its members"},
                        Case{ImageKind::user, "tavel_link[3].zone", "has no member \"zone\""},
                        Case{ImageKind::trajectory, "point_pool[1792][0]", "exceeds its 1791"},
                        Case{ImageKind::v113, "traj_desc[0].traj_id", "no such field"}}) {
    const std::string message =
        zelk::test::message_of<zelk::out_of_range>([&] { zelk::find_field(c.kind, c.name); });
    EXPECT_THAT(message, HasSubstr(c.name));
    EXPECT_THAT(message, HasSubstr(c.says));
  }
  // 1062920 is the length of the cam image, so it is the first offset past the end.
  EXPECT_THAT(zelk::test::message_of<zelk::out_of_range>([] { zelk::field_at(ImageKind::cam, 1062920); }),
              HasSubstr("offset 1062920 exceeds the 1062919"));
}

TEST(FieldCatalogue, KnowsAnImageKindByItsLengthAlone) {
  EXPECT_EQ(zelk::image_kind_of_size(244016), ImageKind::user);
  EXPECT_EQ(zelk::image_kind_of_size(469704), ImageKind::factory);
  EXPECT_EQ(zelk::image_kind_of_size(7357960), ImageKind::trajectory);
  EXPECT_EQ(zelk::image_kind_of_size(1062920), ImageKind::cam);
  EXPECT_EQ(zelk::image_kind_of_size(8541684), ImageKind::v113);
  // Only exact lengths count. 244015 is one byte short of a user image, and 7478768 is where
  // cam_block starts in a v113 image, so a v113 image cut off before its cam block is not taken
  // for a shorter kind.
  for (const std::size_t size : {std::size_t{0}, std::size_t{244015}, std::size_t{7478768}}) {
    const std::string message =
        zelk::test::message_of<zelk::out_of_range>([&] { zelk::image_kind_of_size(size); });
    EXPECT_THAT(message, HasSubstr(std::to_string(size) + " bytes is no known image size"));
    EXPECT_THAT(message,
                HasSubstr("244016 user, 469704 factory, 7357960 trajectory, 1062920 cam, 8541684 v113"));
  }
}

// A write lands at the field's literal offset and nowhere else.
TEST(FieldAccess, WritesEachTypeAtItsOffsetAndReadsItBack) {
  // The copy taken before the writes is what exposes a stray byte, so it must be made first.
  Image image = zelk::test::patterned(zelk::test::kUserImageSize);
  const Image before = image;
  // The C++ type of the value has to match the field: int32_t, float and double are passed on
  // purpose. 0.36 has no exact float, so a detour through float32 would change the value read
  // back.
  zelk::write_field(image, zelk::find_field(ImageKind::user, "tavel_link[3].config_words[127]"),
                    std::int32_t{-7});
  zelk::write_field(image, zelk::find_field(ImageKind::user, "gap_pair[1]"), 0.5F);
  zelk::write_field(image, zelk::find_field(ImageKind::user, "glidon_init_x[2]"), 0.36);
  EXPECT_EQ(zelk::test::read_i32(image, 26108), -7);
  EXPECT_EQ(zelk::test::read_f32(image, 129636), 0.5F);
  EXPECT_EQ(zelk::test::read_f64(image, 19808), 0.36);
  // The ranges include both ends: 26108 to 26111 is one int32, 19808 to 19815 one float64.
  EXPECT_TRUE(
      zelk::test::changed_outside(before, image, {{26108, 26111}, {129636, 129639}, {19808, 19815}}).empty());
  EXPECT_EQ(std::get<double>(zelk::read_field(image, zelk::find_field(ImageKind::user, "glidon_init_x[2]"))),
            0.36);
}

TEST(FieldAccess, StoresFewerBytesThanTheFieldHoldsWithZerosAfterThem) {
  Image image = zelk::test::patterned(zelk::test::kCamImageSize);
  const zelk::Field description = zelk::find_field(ImageKind::cam, "cam_desc[0].description");
  // The zero in the middle shows that the bytes are stored by length and not as a C string: 'b'
  // after it must survive. Bytes 3 to 199 must become zero, replacing what the pattern left there.
  zelk::write_field(image, description, std::vector<std::uint8_t>{'a', 0, 'b'});
  const auto stored = std::get<std::vector<std::uint8_t>>(zelk::read_field(image, description));
  std::vector<std::uint8_t> expected(200, 0);
  expected[0] = 'a';
  expected[2] = 'b';
  EXPECT_EQ(stored, expected);
  EXPECT_EQ(image[32], 'a');  // descriptor 0 at 8, description at +24
}

// Refused writes leave the image as it was.
TEST(FieldAccess, RefusesValuesThatDoNotFitTheField) {
  Image image = zelk::test::patterned(zelk::test::kCamImageSize);
  const Image before = image;
  const zelk::Field count = zelk::find_field(ImageKind::cam, "cam_count");
  const zelk::Field description = zelk::find_field(ImageKind::cam, "cam_desc[0].description");
  // 1.0 is refused although it would convert to an int32 without loss: the type must match, not
  // merely the value. A wrong type raises std::invalid_argument, a wrong length
  // zelk::out_of_range.
  EXPECT_THAT(zelk::test::message_of<std::invalid_argument>([&] { zelk::write_field(image, count, 1.0); }),
              HasSubstr("cam_count holds int32"));
  // A field write never shortens its value: 201 bytes for 200 is an error. The cam table update
  // differs, as it cuts a long description to 200 bytes.
  EXPECT_THAT(zelk::test::message_of<zelk::out_of_range>(
                  [&] { zelk::write_field(image, description, std::vector<std::uint8_t>(201, 1)); }),
              HasSubstr("201 bytes exceed the 200 of cam_desc[0].description"));
  // The field is valid for a cam image, but the buffer is too short to hold it. It needs 248 + 4 =
  // 252 bytes, the offset plus the size.
  Image short_image(100);
  EXPECT_THAT(zelk::test::message_of<zelk::out_of_range>([&] {
                zelk::read_field(short_image, zelk::find_field(ImageKind::cam, "cam_desc[1].vel_factor"));
              }),
              HasSubstr("holds 100 bytes, fewer than the 252 through cam_desc[1].vel_factor"));
  EXPECT_TRUE(image == before);
}

}  // namespace
