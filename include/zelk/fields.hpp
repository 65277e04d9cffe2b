/// @file
/// The field catalogue: every field of every image by its layout-table name.
///
/// Tools that show, compare or patch single fields, which no Update or Get
/// expresses, find them here. Each image kind has one catalogue, the same
/// declaration from which the library's own field access is built. A field is
/// named by the catalogue entry it belongs to, with [i] for an array slot or a
/// record and .member for a record's member, for example "glidon_type[3]",
/// "tavel_link[3].config_words[127]", "traj_desc[2].point_count" and, in the
/// point pool, "point_pool[block][slot]".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zelk/export.h"

namespace zelk {

/// The kinds of image and the types of their fields, from their one
/// declaration (kinds.def).
enum class ImageKind {
#define ZELK_IMAGE_KIND(kind, title, summary) kind,
#include "zelk/kinds.def"
};

/// The type of a catalogue field's value, as it lies in the image.
enum class FieldType {
#define ZELK_FIELD_TYPE(type, width, minimum, maximum, unit, summary) type,
#include "zelk/kinds.def"
  record,  ///< a record (or block) whose members are listed in the entry
};

/// One kind of image, as kinds.def declares it.
struct ImageKindInfo {
  ImageKind kind;            ///< the kind
  std::string_view name;     ///< "user", "v113"
  std::string_view title;    ///< how messages name it: "user", "v1.13"
  std::string_view summary;  ///< "user configuration image"
};

/// One type of field, as kinds.def declares it.
struct FieldTypeInfo {
  FieldType type;            ///< the type
  std::string_view name;     ///< "int32"
  std::size_t width;         ///< bytes of one value, also its alignment; 1 for a byte stretch
  double minimum;            ///< the least value; of a real type the least finite one; of bytes, of one byte
  double maximum;            ///< the greatest value, as `minimum`
  std::string_view unit;     ///< what one value is: "whole number", "number", "byte"
  std::string_view summary;  ///< what a value of the type is

  /// @return whether a value is a whole number (int16, int32)
  [[nodiscard]] constexpr bool is_integer() const { return unit == "whole number"; }
};

/// Every kind of image and every type of field, in declaration order.
inline constexpr std::array image_kinds{
#define ZELK_IMAGE_KIND(kind, title, summary) ImageKindInfo{ImageKind::kind, #kind, title, summary},
#include "zelk/kinds.def"
};
/// @copydoc image_kinds
inline constexpr std::array field_types{
#define ZELK_FIELD_TYPE(type, width, minimum, maximum, unit, summary) \
  FieldTypeInfo{FieldType::type, #type, width, minimum, maximum, unit, summary},
#include "zelk/kinds.def"
};

/// One entry of a catalogue, as declared: a field, an array of `count`
/// fields `stride` bytes apart, an array of records `stride` bytes long whose
/// members (offsets relative to the record) follow in `members`, or a byte
/// stretch of `stride` bytes. The entries of a catalogue lie in offset order
/// and cover their image, or their record, without gap or overlap.
struct FieldEntry {
  std::string_view name;                ///< empty for the slots of a point-pool block
  std::size_t offset;                   ///< from byte 0 of the image, or of the record for a member
  FieldType type;                       ///< of each element
  std::size_t count;                    ///< 1 for a single field or stretch
  std::size_t stride;                   ///< bytes per element; of a stretch, its size
  std::span<const FieldEntry> members;  ///< a record's members; empty for any other entry
  bool interpreted;                     ///< false for a stretch that no operation reads or writes

  /// @return the entry's bytes in the image: count times stride
  [[nodiscard]] constexpr std::size_t size() const { return count * stride; }
};

/// @param type a field type other than FieldType::record
/// @return its entry of field_types
[[nodiscard]] constexpr const FieldTypeInfo& field_type_info(FieldType type) {
  return field_types[static_cast<std::size_t>(type)];
}

/// One field down to a value: a number of one of the field types, or a byte stretch.
struct Field {
  std::string name;                   ///< as the catalogue spells it: "tavel_link[3].config_words[127]"
  std::size_t offset = 0;             ///< from byte 0 of the image
  FieldType type = FieldType::bytes;  ///< never FieldType::record
  std::size_t size = 0;               ///< in bytes
  bool interpreted = false;           ///< false for a stretch that no operation reads or writes
};

/// A field's value: the whole-number fields (int16, int32) as std::int32_t,
/// float32 and float64 fields as float and double, a byte stretch as its bytes.
using FieldValue = std::variant<std::int32_t, float, double, std::vector<std::uint8_t>>;

/// @param kind an image kind
/// @return its name: "user", "factory", "trajectory", "cam", "v113"
ZELK_API std::string_view kind_name(ImageKind kind) noexcept;
/// @param kind an image kind
/// @return the byte length of its image (ZelkUCSize, ..., 8541684 for v113)
ZELK_API std::size_t image_size(ImageKind kind) noexcept;

/// The kind whose image is exactly `size` bytes long; any other length raises
/// zelk::out_of_range naming the length and every known size.
/// @param size an image's length in bytes
/// @return the kind of that length
/// @throws zelk::out_of_range for any other length
ZELK_API ImageKind image_kind_of_size(std::size_t size);

/// The top-level entries of the kind's layout.
/// @param kind an image kind
/// @return its entries in offset order, in static storage
ZELK_API std::span<const FieldEntry> field_catalogue(ImageKind kind) noexcept;

/// The catalogue entry that a record field's `stored` name names (records.def):
/// a top-level field of the user, trajectory or cam image ("operation_mode"),
/// one of the factory image ("factory:tavel_size"), or a member of a record
/// entry ("traj_desc.traj_id", its offset relative to the record).
/// @param stored one layout name, as a record field's `stored` spells it
/// @return the entry, in static storage; nullptr when no layout holds the name
ZELK_API const FieldEntry* stored_entry(std::string_view stored) noexcept;

/// The field that `name` names. An unknown name, a missing or surplus index,
/// or an index beyond its array raises zelk::out_of_range.
/// @param kind the image kind whose catalogue is searched
/// @param name the field's name: "glidon_type[3]", "tavel_link[3].config_words[127]"
/// @return the field
/// @throws zelk::out_of_range for a name the catalogue does not hold
ZELK_API Field find_field(ImageKind kind, std::string_view name);

/// The field that holds byte `offset`; zelk::out_of_range beyond the image.
/// @param kind the image kind
/// @param offset a byte offset within its image
/// @return the field, or the stretch, that holds that byte
/// @throws zelk::out_of_range for an offset at or beyond image_size(kind)
ZELK_API Field field_at(ImageKind kind, std::size_t offset);

/// Every field of the kind in offset order, point-pool slots included.
/// @param kind the image kind
/// @param visit called once per field, with the field
ZELK_API void for_each_field(ImageKind kind, const std::function<void(const Field&)>& visit);

/// Typed access through the library's byte layer. The image must hold the
/// field (zelk::out_of_range otherwise). A written value must have the field's
/// type (std::invalid_argument otherwise), a whole number within the field
/// type's range (zelk::out_of_range otherwise); bytes may be fewer than the
/// field holds, and the rest of the field is then cleared, but not more.
/// @param image the image that holds the field
/// @param field a field of the image's kind, from find_field() or field_at()
/// @return the value: a number of the field's type, or the stretch's bytes
/// @throws zelk::out_of_range when the image does not hold the field
ZELK_API FieldValue read_field(std::span<const std::uint8_t> image, const Field& field);
/// @param image the image that holds the field; written only when the call succeeds
/// @param field a field of the image's kind, from find_field() or field_at()
/// @param value the value, of the field's type; for bytes, at most the field's size
/// @throws zelk::out_of_range when the image does not hold the field, for too many bytes, or for a
///         whole number beyond the field type's range
/// @throws std::invalid_argument for a value of another type
ZELK_API void write_field(std::span<std::uint8_t> image, const Field& field, const FieldValue& value);

}  // namespace zelk
