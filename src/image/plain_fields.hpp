// The record fields that move between a record and one image field with no
// rule of their own, transferred by walking their declaration (records.def):
// a value (int32, float64) whose transfer is both, float32, per_mille or
// read_only, stored in exactly one single field of the layout, of any of the
// scalar field types (a whole number held in a narrower one is range-checked). Every other
// field keeps its own code in the operation that owns it.
//
// Every `stored` name of the declaration is resolved here against the layouts'
// catalogues at compile time, so a name that the layouts lack fails the build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "image/byte_io.hpp"
#include "image/checks.hpp"
#include "image/image_layouts.hpp"
#include "zelk/record_fields.hpp"

namespace zelk::detail::plain_fields {

// Where a `stored` name lies: a top-level field of the user or factory image
// ("factory:" names the latter), or a member of a record entry ("traj_desc.traj_id",
// record-relative: the caller gives the record's first byte).
struct StoredPlace {
  const FieldEntry* entry = nullptr;  // nullptr: no layout holds the name
  bool factory = false;
  bool in_record = false;
};

[[nodiscard]] constexpr const FieldEntry* named(Catalogue catalogue, std::string_view name) {
  for (const FieldEntry& entry : catalogue) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

inline constexpr std::string_view kFactoryPrefix = "factory:";

[[nodiscard]] constexpr StoredPlace stored_place(std::string_view name) {
  if (name.starts_with(kFactoryPrefix)) {
    return {named(factory_config::catalogue, name.substr(kFactoryPrefix.size())), true, false};
  }
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) {
    const FieldEntry* entry = named(user_config::catalogue, name);
    if (entry == nullptr) entry = named(traj_table_catalogue, name);
    if (entry == nullptr) entry = named(cam_table_catalogue, name);
    return {entry, false, false};
  }
  const std::string_view record = name.substr(0, dot);
  for (const Catalogue catalogue :
       {Catalogue(user_config::catalogue), Catalogue(traj_table_catalogue), Catalogue(cam_table_catalogue)}) {
    const FieldEntry* entry = named(catalogue, record);
    if (entry != nullptr && entry->type == FieldType::record) {
      return {named(entry->members, name.substr(dot + 1)), false, true};
    }
  }
  return {};
}

// Whether every space-separated name of `stored` lies in a layout.
[[nodiscard]] constexpr bool resolves(std::string_view stored) {
  while (!stored.empty()) {
    const std::size_t space = stored.find(' ');
    if (stored_place(stored.substr(0, space)).entry == nullptr) return false;
    stored = space == std::string_view::npos ? std::string_view{} : stored.substr(space + 1);
  }
  return true;
}

#define ZELK_FIELD(Record, Member, python, type, extent, transfer, stored, summary) \
  static_assert(::zelk::detail::plain_fields::resolves(stored),                     \
                #Record "::" #Member ": a stored name that no layout holds: " stored);
#include "zelk/records.def"

[[nodiscard]] constexpr bool is_plain(const RecordField& field) {
  const bool value = field.type == RecordFieldType::int32 || field.type == RecordFieldType::float64;
  const bool plain_transfer =
      field.transfer == RecordTransfer::both || field.transfer == RecordTransfer::float32 ||
      field.transfer == RecordTransfer::per_mille || field.transfer == RecordTransfer::read_only;
  if (!value || !plain_transfer || field.stored.empty() || field.stored.find(' ') != std::string_view::npos) {
    return false;
  }
  const FieldEntry* entry = stored_place(field.stored).entry;
  return entry != nullptr && entry->count == 1 && entry->type != FieldType::bytes &&
         entry->type != FieldType::record;
}

// The per_mille transfer: millimetres and milliradians in the record, metres
// and radians in the image; one binary64 division on the way in, one
// multiplication on the way out (never a multiplication by 0.001).
inline constexpr double kMilli = 1000.0;

template <class Record, std::size_t i>
struct plain_field {
  static constexpr RecordField field = record_traits<Record>::fields[i];
  static constexpr bool plain = is_plain(field);
};

template <class Record, std::size_t i>
requires plain_field<Record, i>::plain struct plain_place {
  static constexpr RecordField field = record_traits<Record>::fields[i];
  static constexpr StoredPlace place = stored_place(field.stored);
  using scalar = typename layout::image_scalar<place.entry->type>::type;
  // A whole number stored in a narrower whole-number field must lie in its range.
  static constexpr bool ranged = std::is_integral_v<scalar> && sizeof(scalar) < sizeof(std::int32_t);
  [[nodiscard]] static constexpr std::size_t offset(std::size_t base) {
    return (place.in_record ? base : 0) + place.entry->offset;
  }
};

// Calls visit(std::integral_constant<i>, member) for each field i of Record,
// on the struct `s` (the C++ record or the C ABI's struct of the same names).
template <class Record, class Struct, class Visit>
void for_each_member_of(Struct& s, Visit&& visit) {
  static constexpr auto members =
      record_members_of(std::type_identity<Record>{}, std::type_identity<std::remove_const_t<Struct>>{});
  [&]<std::size_t... i>(std::index_sequence<i...>) {
    (visit(std::integral_constant<std::size_t, i>{}, s.*std::get<i>(members)), ...);
  }
  (std::make_index_sequence<record_traits<Record>::fields.size()>{});
}

// Who stores a record, as its refusals name it: the operation, its parameter
// and, for an element of a sequence, the element's index.
struct Caller {
  const char* operation = "";
  const char* parameter = "";
  std::size_t index = npos;
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
};

// Refuses, with out_of_range, a plain field of `s` that an Update would store
// in a whole-number field too narrow for its value; touches nothing.
template <class Record, class Struct>
void require_storable(const Caller& caller, const Struct& s) {
  for_each_member_of<Record>(
      s, [&]<std::size_t i>(std::integral_constant<std::size_t, i>, const auto& value) {
        if constexpr (plain_field<Record, i>::plain) {
          using P = plain_place<Record, i>;
          if constexpr (P::ranged && P::field.transfer != RecordTransfer::read_only) {
            std::string name(P::field.name);
            if (caller.index != Caller::npos) {
              name = std::string(caller.parameter) + "[" + std::to_string(caller.index) + "]." + name;
            }
            require_fits(caller.operation, caller.parameter, name, value, P::place.entry->type,
                         P::place.entry->name);
          }
        }
      });
}

// Stores the plain fields of `s` that an Update stores; `base` is the first
// byte of the record entry whose members they are, if they are. A value that
// its field cannot hold is refused first (require_storable), before any byte
// is written.
template <class Record, class Struct>
void store(const Caller& caller, std::span<std::uint8_t> image, std::size_t base, const Struct& s) {
  require_storable<Record>(caller, s);
  for_each_member_of<Record>(
      s, [&]<std::size_t i>(std::integral_constant<std::size_t, i>, const auto& value) {
        if constexpr (plain_field<Record, i>::plain) {
          using P = plain_place<Record, i>;
          static_assert(!P::place.factory || P::field.transfer == RecordTransfer::read_only,
                        "a field of the factory image is only read");
          if constexpr (P::field.transfer == RecordTransfer::per_mille) {
            detail::store<typename P::scalar>(image, P::offset(base),
                                              static_cast<typename P::scalar>(value / kMilli));
          } else if constexpr (P::field.transfer != RecordTransfer::read_only) {
            detail::store<typename P::scalar>(image, P::offset(base), static_cast<typename P::scalar>(value));
          }
        }
      });
}

// Fills the plain fields of `s` that a Get fills, from the image or, for
// those the factory image holds, from `factory`.
template <class Record, class Struct>
void load(std::span<const std::uint8_t> image, std::span<const std::uint8_t> factory, std::size_t base,
          Struct& s) noexcept {
  for_each_member_of<Record>(s, [&]<std::size_t i>(std::integral_constant<std::size_t, i>, auto& value) {
    if constexpr (plain_field<Record, i>::plain) {
      using P = plain_place<Record, i>;
      using Value = std::remove_reference_t<decltype(value)>;
      const auto stored =
          detail::load<typename P::scalar>(P::place.factory ? factory : image, P::offset(base));
      if constexpr (P::field.transfer == RecordTransfer::per_mille) {
        value = static_cast<Value>(stored) * kMilli;
      } else {
        value = static_cast<Value>(stored);
      }
    }
  });
}

}  // namespace zelk::detail::plain_fields
