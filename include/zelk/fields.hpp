// The field catalogue: every field of every image by its layout-table name.
//
// Tools that show, compare or patch single fields, which no Update or Get
// expresses, find them here. Each image kind has one catalogue, the same
// declaration from which the library's own field access is built. A field is
// named by the catalogue entry it belongs to, with [i] for an array slot or a
// record and .member for a record's member, for example "glidon_type[3]",
// "tavel_link[3].config_words[127]", "traj_desc[2].point_count" and, in the
// point pool, "point_pool[block][slot]".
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

// The kinds of image and the types of their fields, from their one
// declaration (kinds.def).
enum class ImageKind {
#define ZELK_IMAGE_KIND(kind, title, summary) kind,
#include "zelk/kinds.def"
};

enum class FieldType {
#define ZELK_FIELD_TYPE(type, width, summary) type,
#include "zelk/kinds.def"
  record,  // a record (or block) whose members are listed in the entry
};

struct ImageKindInfo {
  ImageKind kind;
  std::string_view name;     // "user", "v113"
  std::string_view title;    // how messages name it: "user", "v1.13"
  std::string_view summary;  // "user configuration image"
};

struct FieldTypeInfo {
  FieldType type;
  std::string_view name;  // "int32"
  std::size_t width;      // bytes of one value; 1 for a byte stretch
  std::string_view summary;
};

// Every kind of image and every type of field, in declaration order.
inline constexpr std::array image_kinds{
#define ZELK_IMAGE_KIND(kind, title, summary) ImageKindInfo{ImageKind::kind, #kind, title, summary},
#include "zelk/kinds.def"
};
inline constexpr std::array field_types{
#define ZELK_FIELD_TYPE(type, width, summary) FieldTypeInfo{FieldType::type, #type, width, summary},
#include "zelk/kinds.def"
};

// One entry of a catalogue, as declared: a field, an array of `count`
// fields `stride` bytes apart, an array of records `stride` bytes long whose
// members (offsets relative to the record) follow in `members`, or a byte
// stretch of `stride` bytes. The entries of a catalogue lie in offset order
// and cover their image, or their record, without gap or overlap.
struct FieldEntry {
  std::string_view name;  // empty for the slots of a point-pool block
  std::size_t offset;
  FieldType type;
  std::size_t count;   // 1 for a single field or stretch
  std::size_t stride;  // bytes per element; of a stretch, its size
  std::span<const FieldEntry> members;
  bool interpreted;  // false for a stretch that no operation reads or writes

  [[nodiscard]] constexpr std::size_t size() const { return count * stride; }
};

// One field down to a value: an int32, float32 or float64 slot, or a byte stretch.
struct Field {
  std::string name;  // as the catalogue spells it: "tavel_link[3].config_words[127]"
  std::size_t offset = 0;
  FieldType type = FieldType::bytes;  // never FieldType::record
  std::size_t size = 0;
  bool interpreted = false;
};

using FieldValue = std::variant<std::int32_t, float, double, std::vector<std::uint8_t>>;

// "user", "factory", "trajectory", "cam", "v113".
ZELK_API std::string_view kind_name(ImageKind kind) noexcept;
ZELK_API std::size_t image_size(ImageKind kind) noexcept;

// The kind whose image is exactly `size` bytes long; any other length raises
// zelk::out_of_range naming the length and every known size.
ZELK_API ImageKind image_kind_of_size(std::size_t size);

// The top-level entries of the kind's layout.
ZELK_API std::span<const FieldEntry> field_catalogue(ImageKind kind) noexcept;

// The field that `name` names. An unknown name, a missing or surplus index,
// or an index beyond its array raises zelk::out_of_range.
ZELK_API Field find_field(ImageKind kind, std::string_view name);

// The field that holds byte `offset`; zelk::out_of_range beyond the image.
ZELK_API Field field_at(ImageKind kind, std::size_t offset);

// Every field of the kind in offset order, point-pool slots included.
ZELK_API void for_each_field(ImageKind kind, const std::function<void(const Field&)>& visit);

// Typed access through the library's byte layer. The image must hold the
// field (zelk::out_of_range otherwise). A written value must have the field's
// type (std::invalid_argument otherwise); bytes may be fewer than the field
// holds, and the rest of the field is then cleared, but not more.
ZELK_API FieldValue read_field(std::span<const std::uint8_t> image, const Field& field);
ZELK_API void write_field(std::span<std::uint8_t> image, const Field& field, const FieldValue& value);

}  // namespace zelk
