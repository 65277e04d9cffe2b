// The field catalogue of every image, with name and offset lookups and typed
// access to one field.

#include "zelk/fields.hpp"

#include <charconv>
#include <stdexcept>
#include <string>
#include <system_error>

#include "image/byte_io.hpp"
#include "image/checks.hpp"
#include "image/image_layouts.hpp"
#include "image/plain_fields.hpp"
#include "zelk/errors.hpp"
#include "zelk/shown_text.hpp"

namespace zelk {
namespace {

using detail::Catalogue;

// One image kind with its byte size and its field list. The catalogue is a span over a constexpr
// array of image_layouts.hpp, so copying a KindInfo copies no entries and owns nothing.
struct KindInfo {
  ImageKind kind;
  std::size_t size;
  Catalogue catalogue;
};

// Each declared kind's layout, in the declaration's order.
constexpr std::array<KindInfo, image_kinds.size()> kKinds{{
    {ImageKind::user, detail::user_config::size, detail::user_config::catalogue},
    {ImageKind::factory, detail::factory_config::size, detail::factory_config::catalogue},
    {ImageKind::trajectory, detail::traj_table.size, detail::traj_table_catalogue},
    {ImageKind::cam, detail::cam_table.size, detail::cam_table_catalogue},
    {ImageKind::v113, detail::v113_image_size, detail::v113_catalogue},
}};
// kind_name uses a position in kKinds as an index into image_kinds, so a row out of order would
// yield another kind's name. The array takes its length from image_kinds: a kind declared without
// a row here leaves a trailing element with an empty catalogue, which the second test catches.
static_assert(
    [] {
      for (std::size_t i = 0; i < kKinds.size(); ++i) {
        if (kKinds[i].kind != image_kinds[i].kind || kKinds[i].catalogue.empty()) return false;
      }
      return true;
    }(),
    "every declared image kind has its layout, in the declaration's order");

// Returns a reference into kKinds itself, not a copy; kind_name relies on that when it subtracts
// pointers.
const KindInfo& info(ImageKind kind) noexcept {
  for (const KindInfo& k : kKinds) {
    if (k.kind == kind) return k;
  }
  return kKinds[0];  // every enumerator is listed above
}

std::string index_suffix(std::size_t i) {
  std::string suffix(1, '[');
  suffix.append(std::to_string(i)).push_back(']');
  return suffix;
}

// The enumerator's value is the index into field_types, so that table must keep the enumeration's
// order.
std::size_t scalar_size(FieldType type) { return field_types[static_cast<std::size_t>(type)].width; }

// Builds the public description of one element. A bytes type has no fixed width, so its length is
// taken from the entry's stride: unused_20 gives 4.
Field leaf(const FieldEntry& e, std::string name, std::size_t offset) {
  const std::size_t size = e.type == FieldType::bytes ? e.stride : scalar_size(e.type);
  return {std::move(name), offset, e.type, size, e.interpreted};
}

// The name of a member inside a record: "record[i].member", or "block[i][j]"
// for the unnamed slots of a pool block.
std::string join(const std::string& prefix, std::string_view member) {
  // At the top level there is no prefix, and the member's name stands without a leading dot.
  if (prefix.empty()) return std::string(member);
  if (member.empty()) return prefix;
  return prefix + "." + std::string(member);
}

// Takes the whole name as the caller wrote it, since by the time a lookup fails the front of it
// has usually been consumed.
[[noreturn]] void no_field(ImageKind kind, std::string_view name, const std::string& why) {
  throw out_of_range("find_field: " + quoted_text(name) + " names no field of the " +
                         std::string(kind_name(kind)) + " image: " + why,
                     "name");
}

// Reads "[digits]" at the front of `rest`.
std::size_t take_index(ImageKind kind, std::string_view full, std::string_view& rest,
                       const std::string& where, std::size_t count) {
  if (rest.empty() || rest.front() != '[') {
    no_field(kind, full, where + " has " + std::to_string(count) + " elements; name one as " + where + "[i]");
  }
  const std::size_t close = rest.find(']');
  // Without a closing bracket the digits come out empty, and the test below reports it as a
  // malformed index.
  const std::string_view digits = rest.substr(1, close == std::string_view::npos ? 0 : close - 1);
  std::size_t index = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  // from_chars stops quietly at the first character it cannot use, so "3x" parses as 3 and is
  // refused only because the end was not reached. A number too large for size_t shows up in ec.
  if (close == std::string_view::npos || digits.empty() || ec != std::errc{} ||
      end != digits.data() + digits.size()) {
    no_field(kind, full, "an index is a number in brackets, such as " + where + "[0]");
  }
  // The limit shown is the last valid index; count is above 1 here, as resolve asks for an index
  // only then.
  if (index >= count) {
    no_field(kind, full,
             "index " + std::to_string(index) + " of " + where + " exceeds its " + std::to_string(count - 1));
  }
  // Leaves what follows the bracket for the caller: "[2].node_id" becomes ".node_id".
  rest.remove_prefix(close + 1);
  return index;
}

// Consumes the name from the left, one level per call, with base as the absolute byte of the
// enclosing record. In the user image "tavel_link[2].node_id" first matches tavel_link at 24000,
// adds 2 * 528 for the index to reach 25056, then recurses into the tile link members and adds 8,
// giving 25064.
Field resolve(ImageKind kind, std::string_view full, Catalogue entries, std::size_t base,
              const std::string& prefix, std::string_view rest) {
  std::size_t ident_end = 0;
  while (ident_end < rest.size() && rest[ident_end] != '[' && rest[ident_end] != '.') ++ident_end;
  // The identifier is empty when rest begins with a bracket, and that matches the unnamed entry of
  // a pool block. So "point_pool[3][7]" in the trajectory image resolves to 17928 + 3 * 4096 + 7 *
  // 4 = 30244.
  const std::string_view ident = rest.substr(0, ident_end);
  const FieldEntry* found = nullptr;
  for (const FieldEntry& e : entries) {
    if (e.name == ident) found = &e;
  }
  if (found == nullptr) {
    no_field(kind, full, prefix.empty() ? "no such field" : prefix + " has no member " + quoted_text(ident));
  }
  rest.remove_prefix(ident_end);
  std::string name = join(prefix, ident);
  std::size_t offset = base + found->offset;
  // An entry with a single element takes no index, in the name or in the result: the v1.13 image
  // has "traj_block.traj_count".
  if (found->count > 1) {
    const std::size_t index = take_index(kind, full, rest, name, found->count);
    name += index_suffix(index);
    offset += index * found->stride;
  }
  if (found->type == FieldType::record) {
    if (!rest.empty() && rest.front() == '.') {
      rest.remove_prefix(1);
    } else if (rest.empty() || found->members.front().name.empty() != (rest.front() == '[')) {
      no_field(kind, full, name + " is a record; name one of its members");
    }
    return resolve(kind, full, found->members, offset, name, rest);
  }
  // A leaf must use up the whole name; leftover text would otherwise be ignored and a mistyped
  // name accepted.
  if (!rest.empty()) no_field(kind, full, name + " has no members or further index");
  return leaf(*found, std::move(name), offset);
}

// The inverse of resolve: finds the element that covers a byte, which need not be its first. For
// byte 25066 of the user image, (25066 - 24000) / 528 is 2, so the record starts at 25056; byte 10
// of it falls in node_id, and the result is "tavel_link[2].node_id" at 25064.
Field locate(Catalogue entries, std::size_t base, const std::string& prefix, std::size_t offset) {
  for (const FieldEntry& e : entries) {
    const std::size_t first = base + e.offset;
    if (offset < first || offset >= first + e.size()) continue;
    std::string name = join(prefix, e.name);
    const std::size_t index = (offset - first) / e.stride;
    if (e.count > 1) name += index_suffix(index);
    const std::size_t element = first + index * e.stride;
    if (e.type == FieldType::record) return locate(e.members, element, name, offset);
    return leaf(e, std::move(name), element);
  }
  return {};  // the catalogues tile their images, so every byte is found
}

// Walks depth first in catalogue order and reports each array element on its own, records being
// entered rather than reported. The pool of a trajectory image alone makes 1792 * 1024 calls, so a
// visitor should do little work per call.
void visit_all(Catalogue entries, std::size_t base, const std::string& prefix,
               const std::function<void(const Field&)>& visit) {
  for (const FieldEntry& e : entries) {
    const std::string name = join(prefix, e.name);
    for (std::size_t i = 0; i < e.count; ++i) {
      const std::string element = e.count > 1 ? name + index_suffix(i) : name;
      const std::size_t offset = base + e.offset + i * e.stride;
      if (e.type == FieldType::record) {
        visit_all(e.members, offset, element, visit);
      } else {
        visit(leaf(e, element, offset));
      }
    }
  }
}

// The image need only reach the end of this field, not the full size of its kind. This is the
// run-time guard for the accessors in byte_io.hpp, whose own bounds tests are asserts and vanish
// when NDEBUG is defined.
void require_holds(const char* operation, std::size_t image, const Field& field) {
  if (field.offset + field.size <= image) return;
  throw out_of_range(std::string(operation) + ": image holds " + std::to_string(image) +
                     " bytes, fewer than the " + std::to_string(field.offset + field.size) + " through " +
                     field.name);
}

std::string type_name(FieldType type) {
  return type == FieldType::record ? "record" : std::string(field_type_info(type).name);
}

// Whether `value` is of the kind that a field of `type` holds.
bool holds_kind(FieldType type, const FieldValue& value) {
  // Both integer types travel as int32_t, so a match here says nothing about range; write_field
  // checks that apart. Otherwise the match is exact: a double is refused for a float32 field. A
  // record matches no value and so cannot be written whole.
  switch (type) {
    case FieldType::int16:
    case FieldType::int32:
      return std::holds_alternative<std::int32_t>(value);
    case FieldType::float32:
      return std::holds_alternative<float>(value);
    case FieldType::float64:
      return std::holds_alternative<double>(value);
    case FieldType::bytes:
      return std::holds_alternative<std::vector<std::uint8_t>>(value);
    case FieldType::record:
      break;
  }
  return false;
}

}  // namespace

std::string_view kind_name(ImageKind kind) noexcept {
  return image_kinds[static_cast<std::size_t>(&info(kind) - kKinds.data())].name;  // same order
}

std::size_t image_size(ImageKind kind) noexcept { return info(kind).size; }

// Works because the five sizes all differ; a size must match exactly, so 244016 is the user image
// and 244017 is none. The list of known sizes grows as the loop passes each kind, and is complete
// by the time the throw is reached.
ImageKind image_kind_of_size(std::size_t size) {
  std::string known;
  for (const KindInfo& k : kKinds) {
    if (k.size == size) return k.kind;
    known += (known.empty() ? "" : ", ") + std::to_string(k.size) + " " + std::string(kind_name(k.kind));
  }
  throw out_of_range("image_kind_of_size: " + std::to_string(size) + " bytes is no known image size (" +
                     known + ")");
}

// The span refers to constant static data, so it stays valid for the life of the program.
std::span<const FieldEntry> field_catalogue(ImageKind kind) noexcept { return info(kind).catalogue; }

const FieldEntry* stored_entry(std::string_view stored) noexcept {
  return detail::plain_fields::stored_place(stored).entry;
}

// The name goes in twice: once whole, for error messages, and once as the text that resolve
// consumes.
Field find_field(ImageKind kind, std::string_view name) {
  return resolve(kind, name, info(kind).catalogue, 0, {}, name);
}

Field field_at(ImageKind kind, std::size_t offset) {
  // The bound is tested before the search because locate answers an uncovered byte with an empty
  // Field rather than an exception.
  const KindInfo& k = info(kind);
  if (offset >= k.size) {
    throw out_of_range("field_at: offset " + std::to_string(offset) + " exceeds the " +
                       std::to_string(k.size - 1) + " of the " + std::string(kind_name(k.kind)) + " image");
  }
  return locate(k.catalogue, 0, {}, offset);
}

// Each Field handed to the visitor is a temporary; one that is to outlive the call must be copied.
void for_each_field(ImageKind kind, const std::function<void(const Field&)>& visit) {
  visit_all(info(kind).catalogue, 0, {}, visit);
}

// Returns a value independent of the image. An int16 is widened to int32_t, the alternative that
// holds_kind expects back, so a value read can be passed straight to write_field. Types without a
// scalar form leave the switch and are copied out as raw bytes.
FieldValue read_field(std::span<const std::uint8_t> image, const Field& field) {
  require_holds("read_field", image.size(), field);
  switch (field.type) {
    case FieldType::int16:
      return std::int32_t{detail::load<std::int16_t>(image, field.offset)};
    case FieldType::int32:
      return detail::load<std::int32_t>(image, field.offset);
    case FieldType::float32:
      return detail::load<float>(image, field.offset);
    case FieldType::float64:
      return detail::load<double>(image, field.offset);
    case FieldType::bytes:
    case FieldType::record:
      break;
  }
  const std::span<const std::uint8_t> bytes = detail::bytes_at(image, field.offset, field.size);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Every check precedes the first store, so a refused write leaves the image unchanged. Once
// holds_kind has passed, each branch below can rely on the value's alternative to fit the field's
// type.
void write_field(std::span<std::uint8_t> image, const Field& field, const FieldValue& value) {
  require_holds("write_field", image.size(), field);
  if (!holds_kind(field.type, value)) {
    throw std::invalid_argument("write_field: " + field.name + " holds " + type_name(field.type) +
                                ", and the value given is of another type");
  }
  // get_if throughout: std::get would make std::bad_variant_access a symbol of the library.
  if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&value)) {
    if (bytes->size() > field.size) {
      throw out_of_range("write_field: " + std::to_string(bytes->size()) + " bytes exceed the " +
                         std::to_string(field.size) + " of " + field.name);
    }
    // A shorter value is allowed, and clearing the whole field first keeps the tail of a longer
    // earlier one from surviving: 3 bytes written to a 200-byte description are followed by 197
    // zeros.
    detail::zero_fill(image, field.offset, field.size);
    detail::copy_bytes(image, field.offset, *bytes);
  } else if (const auto* i = std::get_if<std::int32_t>(&value)) {
    // Must come before the narrowing cast, which would otherwise wrap silently: 70000 would be
    // stored in an int16 field as 4464.
    detail::require_fits("write_field", "value", "value", *i, field.type, field.name);
    if (field.type == FieldType::int16) {
      detail::store(image, field.offset, static_cast<std::int16_t>(*i));
    } else {
      detail::store(image, field.offset, *i);
    }
  } else if (const auto* f = std::get_if<float>(&value)) {
    detail::store(image, field.offset, *f);
  } else if (const auto* d = std::get_if<double>(&value)) {
    detail::store(image, field.offset, *d);
  }
}

}  // namespace zelk
