// Fuzz target: the C ABI's entry points with NULL, short and whole arguments,
// and lengths and counts from the whole range of their types.
// Every call must return ZELK_OK or one of the failure codes (never
// ZELK_UNEXPECTED): ZELK_MISSING_ARGUMENT when a pointer it needs is NULL,
// ZELK_OUT_OF_RANGE for a short image or a length or count above its limit,
// and after any failure the image, the outputs and the output pointers as
// they were, with the last error set. A success must agree with zelk::Logic
// on the same input.
//
// A pointer and a length are backed by as many real elements as a sound
// library may read: all of them up to a sequence's limit, and beyond it the
// elements that the call reads at most (the first `count` records, the first
// 200 bytes of a description, the path up to its U+0000), or none when the
// call must refuse the length before it reads. So a read that the contract
// does not allow runs off the end of an allocation.

#include <zelk/zelk.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>
#include <zelk/record_fields.hpp>

#include "records.hpp"
#include "support/promise.hpp"
#include "support/sample_images.hpp"

namespace {

using namespace zelk;
using fuzz::Input;
using promise::require;

using Buffer = std::vector<std::uint8_t>;

// The valid images every call starts from, and the copies it works on.
struct Images {
  Buffer user, factory, traj, cam, v113;

  Images()
      : user(ZELK_UC_SIZE),
        factory(ZELK_FC_SIZE),
        traj(ZELK_TRAJ_SIZE),
        cam(ZELK_CAM_SIZE),
        v113(ZELK_V113_SIZE) {
    const Logic logic;
    sample::fill_factory(factory);
    sample::fill_user(logic, user, factory);
    const auto t = sample::trajectories();
    const auto c = sample::cams();
    logic.UpdateTrajectorySettings(traj, static_cast<std::int32_t>(t.size()), t);
    logic.UpdateTrajectorySettingsV113(v113, static_cast<std::int32_t>(t.size()), t);
    logic.UpdateCamSettings(cam, static_cast<std::int32_t>(c.size()), c);
    logic.UpdateCamSettingsV113(v113, static_cast<std::int32_t>(c.size()), c);
  }
};

const Images& pristine() {
  static const Images images;
  return images;
}

Images& work() {
  static Images images;
  return images;
}

// An image argument: NULL, a short buffer (the tail of the working copy, so
// that a read past its end leaves the allocation), or the whole buffer.
struct ImageArg {
  std::uint8_t* data;
  std::size_t size;
  bool null;
  bool short_;
};

ImageArg image_arg(Input& in, Buffer& buffer, std::size_t needed) {
  switch (in.byte() % 5) {
    case 0:
      return {nullptr, in.byte() % 2 == 0 ? in.below(needed + 1) : in.length(needed), true, false};
    case 1: {
      const std::size_t size = in.byte() % 2 == 0 ? in.below(16) : in.below(needed);
      return {buffer.data() + (buffer.size() - size), size, false, true};
    }
    case 2: {
      // The whole buffer with any length: the call reads no byte past the
      // image however long the length says the buffer is.
      const std::size_t length = in.length(needed);
      return {buffer.data(), length, false, length < needed};
    }
    default:
      return {buffer.data(), buffer.size(), false, false};
  }
}

// How many of a record sequence's `length` records a call given `count` may
// read: the first `count` when it accepts the count (at most `most`), and
// none when the count is 0 or below or is refused.
std::size_t readable(std::size_t length, std::int32_t count, std::size_t most) {
  const std::size_t accepted =
      count > 0 && static_cast<std::size_t>(count) <= most ? static_cast<std::size_t>(count) : 0;
  return std::min(length, accepted);
}

// A record sequence's length for a count: near it mostly, else from the
// whole of size_t.
std::size_t sequence_length(Input& in, std::int32_t count, std::size_t most) {
  return in.byte() % 4 == 0 ? in.length(most) : fuzz::length_for(in, count, most + 2);
}

bool present(Input& in) { return in.byte() % 8 != 0; }

// ---------------------------------------------------------------------------
// The C records' members by the one declaration: each field's C member beside
// its C++ one, so that a field added there is filled, converted and compared
// here too. A single value (int32, double, or a flag as uint8_t) and an array
// of words are walked; a sequence (a pointer and its length, or an array with
// a length of its own) keeps its own code at its call.

template <class Record>
struct c_record_of;
#define ZELK_RECORD(Record, CRecord, python, summary) \
  template <>                                         \
  struct c_record_of<Record> : std::type_identity<CRecord> {};
#include <zelk/records.def>

template <class Record>
struct c_members;
#define ZELK_RECORD(Record, CRecord, python, summary) \
  template <>                                         \
  struct c_members<Record> {                          \
    static constexpr std::tuple all {
#define ZELK_FIELD(Record, Member, python, held, extent, transfer, stored, summary) \
  &c_record_of<Record>::type::Member,
#define ZELK_RECORD_END(Record) \
  }                             \
  ;                             \
  }                             \
  ;
#include <zelk/records.def>

// Calls visit(field, c_member, cxx_member) for each declared field.
template <class Record, class CRecord, class Visit>
void for_each_c_member(CRecord& c, Record& cxx, Visit&& visit) {
  using Plain = std::remove_const_t<Record>;
  const auto& members = record_traits<Plain>::members();
  [&]<std::size_t... i>(std::index_sequence<i...>) {
    (visit(record_traits<Plain>::fields[i], c.*std::get<i>(c_members<Plain>::all), cxx.*std::get<i>(members)),
     ...);
  }
  (std::make_index_sequence<record_traits<Plain>::fields.size()>{});
}

template <class T>
constexpr bool kSingle =
    std::is_same_v<T, std::int32_t> || std::is_same_v<T, double> || std::is_same_v<T, std::uint8_t>;

// Every single value of a C record from the input.
template <class Record, class CRecord>
void fill_values(Input& in, CRecord& c) {
  Record unused;
  for_each_c_member(c, unused, [&](const RecordField&, auto& member, const auto&) {
    using T = std::decay_t<decltype(member)>;
    if constexpr (std::is_same_v<T, std::int32_t>) member = in.word();
    if constexpr (std::is_same_v<T, double>) member = in.real();
    if constexpr (std::is_same_v<T, std::uint8_t>) member = in.byte();
  });
}

// The C++ record of a C record's values and fixed arrays of words.
template <class Record, class CRecord>
Record cxx_record(const CRecord& c) {
  Record cxx;
  for_each_c_member(c, cxx, [](const RecordField&, const auto& from, auto& to) {
    using From = std::remove_cvref_t<decltype(from)>;
    if constexpr (std::is_same_v<From, std::uint8_t>) {
      to = from != 0;
    } else if constexpr (kSingle<From>) {
      to = from;
    } else if constexpr (std::is_same_v<std::remove_cvref_t<decltype(to)>,
                                        std::array<std::int32_t, std::extent_v<From>>> &&
                         std::is_same_v<std::remove_extent_t<From>, std::int32_t>) {
      std::copy(std::begin(from), std::end(from), to.begin());
    }
  });
  return cxx;
}

template <class T, class U>
bool agrees_one(const RecordField& field, const T& got, const U& want, const T& was) {
  if constexpr (kSingle<T>) {
    if (field.transfer == RecordTransfer::never) return got == was;
    if constexpr (std::is_same_v<T, double>) return promise::same(got, want);
    if constexpr (std::is_same_v<T, std::uint8_t>) return (got != 0) == want;
    if constexpr (std::is_same_v<T, std::int32_t>) return got == want;
  }
  return true;
}

// Whether a C Get's single values are those of the C++ Get, and those that
// no Get fills (never) are as the caller gave them.
template <class Record, class CRecord>
bool agrees(const CRecord& c, const Record& cxx, const CRecord& before) {
  const auto& members = record_traits<Record>::members();
  using CMembers = c_members<Record>;
  return [&]<std::size_t... i>(std::index_sequence<i...>) {
    return (agrees_one(record_traits<Record>::fields[i], c.*std::get<i>(CMembers::all),
                       cxx.*std::get<i>(members), before.*std::get<i>(CMembers::all)) &&
            ...);
  }
  (std::make_index_sequence<record_traits<Record>::fields.size()>{});
}

// Byte for byte, padding included: used only where the record must be left
// untouched, not a byte of it written, so its padding is the caller's too.
template <class T>
bool same_bytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;  // NOLINT(bugprone-suspicious-memory-comparison)
}

class Call {
 public:
  explicit Call(const char* name) : name_(name) {}

  // The status a call with these arguments must give, before it is known
  // whether the operation itself accepts the values.
  void needs(bool pointer_present) { missing_ = missing_ || !pointer_present; }
  // A sequence inside a record is looked at only once the image, the count
  // and the record sequence have passed.
  void needs_late(bool pointer_present) { late_missing_ = late_missing_ || !pointer_present; }
  void late_checks_reached(bool reached) { late_reached_ = reached; }
  // A count or length above its limit, or a sequence shorter than its count:
  // refused once every pointer the call needs is there.
  void refuses(bool refused) { refused_ = refused_ || refused; }
  // ...and the same of a sequence inside a record, once the records are reached.
  void refuses_late(bool refused) { late_refused_ = late_refused_ || refused; }
  void image(const ImageArg& arg) {
    needs(!arg.null);
    short_ = short_ || arg.short_;
  }

  // Checks the status; true when the call succeeded.
  bool check(std::int32_t code) const {
    const std::string op(name_);
    require(code == ZELK_OK || code == ZELK_MISSING_ARGUMENT || code == ZELK_OUT_OF_RANGE ||
                code == ZELK_NEGATIVE_LENGTH || code == ZELK_OUT_OF_MEMORY,
            name_, std::string("status ") + std::to_string(code) + ": " + zelk_last_error());
    if (missing_) require(code == ZELK_MISSING_ARGUMENT, name_, "a NULL it needs was not refused as missing");
    if (!missing_ && short_) require(code == ZELK_OUT_OF_RANGE, name_, "a short image was not refused");
    if (!missing_ && !short_ && refused_) {
      require(code == ZELK_OUT_OF_RANGE, name_, "a count or a length above its limit was not refused");
    }
    if (!missing_ && !short_ && !refused_ && late_reached_ && late_missing_) {
      require(code == ZELK_MISSING_ARGUMENT, name_,
              "a NULL sequence inside a record was not refused as missing");
    }
    if (!missing_ && !short_ && !refused_ && late_reached_ && !late_missing_ && late_refused_) {
      require(code == ZELK_OUT_OF_RANGE, name_, "a length inside a record above its limit was not refused");
    }
    if (code != ZELK_OK) {
      require(zelk_last_error_code() == code && std::strlen(zelk_last_error()) > 0, name_,
              "the last error does not describe the failure");
    }
    return code == ZELK_OK;
  }

 private:
  const char* name_;
  bool missing_ = false;
  bool short_ = false;
  bool late_missing_ = false;
  bool late_reached_ = false;
  bool refused_ = false;
  bool late_refused_ = false;
};

// After a failure: the working image as it was.
void require_untouched(const char* op, const Buffer& buffer, const Buffer& original) {
  require(buffer == original, op, "a failing call changed its image");
}

void restore(Buffer& buffer, const Buffer& original) {
  std::copy(original.begin(), original.end(), buffer.begin());
}

// ---------------------------------------------------------------------------

void system_settings(Input& in, bool update) {
  const char* op = update ? "zelk_update_system_settings" : "zelk_get_system_settings";
  Call call(op);
  Buffer& user = work().user;
  const ImageArg image = image_arg(in, user, ZELK_UC_SIZE);
  call.image(image);
  zelk_sys_config s{};
  fill_values<ZelkSysConfig>(in, s);
  for (int32_t& e : s.EIPAddress) e = in.word();
  s.EIPAddressLength = in.below(8);
  const bool given = present(in);
  call.needs(given);
  const zelk_sys_config before = s;
  const Logic logic;
  if (update) {
    const bool ok = call.check(zelk_update_system_settings(image.data, image.size, given ? &s : nullptr));
    if (!ok) return require_untouched(op, user, pristine().user);
    ZelkSysConfig c = cxx_record<ZelkSysConfig>(s);
    c.EIPAddress.assign(s.EIPAddress, s.EIPAddress + std::min<std::size_t>(s.EIPAddressLength, 4));
    Buffer expected = pristine().user;
    logic.UpdateSystemSettings(expected, c);
    require(user == expected, op, "the image differs from UpdateSystemSettings'");
    return restore(user, pristine().user);
  }
  const bool ok = call.check(zelk_get_system_settings(image.data, image.size, given ? &s : nullptr));
  if (!ok) return require(same_bytes(s, before), op, "a failing Get changed its record");
  ZelkSysConfig c;
  logic.GetSystemSettings(user, c);
  require(agrees(s, c, before) && s.EIPAddressLength == 4 &&
              std::equal(c.EIPAddress.begin(), c.EIPAddress.end(), s.EIPAddress),
          op, "the record differs from GetSystemSettings'");
}

void glidon_settings(Input& in, int which) {
  static const char* const kNames[] = {"zelk_update_glidon_settings", "zelk_get_glidon_settings",
                                       "zelk_get_ext_vars"};
  const char* op = kNames[which];
  Call call(op);
  Buffer& user = work().user;
  const ImageArg image = image_arg(in, user, ZELK_UC_SIZE);
  call.image(image);
  zelk_glidon_config g{};
  fill_values<ZelkGlidonConfig>(in, g);
  zelk_ext_vars ext{};
  fill_values<ZelkExtVars>(in, ext);
  const bool given = present(in);
  const zelk_glidon_config before = g;
  const zelk_ext_vars ext_before = ext;
  if (which == 0) {
    call.needs(given);
    if (!call.check(zelk_update_glidon_settings(image.data, image.size, given ? &g : nullptr))) {
      return require_untouched(op, user, pristine().user);
    }
    const ZelkGlidonConfig c = cxx_record<ZelkGlidonConfig>(g);
    Buffer expected = pristine().user;
    Logic().UpdateGlidonSettings(expected, c);
    require(user == expected, op, "the image differs from UpdateGlidonSettings'");
    return restore(user, pristine().user);
  }
  Buffer& factory_buffer = work().factory;
  const ImageArg factory = image_arg(in, factory_buffer, ZELK_FC_SIZE);
  call.image(factory);
  call.needs(given);
  const std::int32_t code =
      which == 1
          ? zelk_get_glidon_settings(image.data, image.size, factory.data, factory.size, given ? &g : nullptr)
          : zelk_get_ext_vars(image.data, image.size, factory.data, factory.size, given ? &ext : nullptr);
  if (!call.check(code)) {
    require(same_bytes(g, before) && same_bytes(ext, ext_before), op, "a failing Get changed its record");
    return;
  }
  const Logic logic;
  if (which == 1) {
    ZelkGlidonConfig c;
    logic.GetGlidonSettings(user, factory_buffer, c);
    require(agrees(g, c, before), op, "the record differs from GetGlidonSettings'");
  } else {
    ZelkExtVars c;
    logic.GetExtVars(user, factory_buffer, c);
    require(agrees(ext, c, ext_before) &&
                std::equal(c.glidonSizeXm.begin(), c.glidonSizeXm.end(), ext.glidonSizeXm),
            op, "the record differs from GetExtVars'");
  }
}

void tavel_layout(Input& in, bool update) {
  const char* op = update ? "zelk_update_tavel_layout" : "zelk_get_tavel_layout";
  Call call(op);
  Buffer& user = work().user;
  const ImageArg image = image_arg(in, user, ZELK_UC_SIZE);
  call.image(image);
  zelk_tavel_layout_base base{};
  fill_values<ZelkTavelLayoutBase>(in, base);
  base.tavelCount = fuzz::count_near(in, ZELK_MAXTILE);
  const bool base_given = present(in);
  call.needs(base_given);
  const std::int32_t n = base.tavelCount;
  const std::size_t tiles_length = sequence_length(in, n, ZELK_MAXTILE);
  const std::size_t links_length = sequence_length(in, n, ZELK_MAXTILE);
  const bool tiles_given = present(in);
  const bool links_given = present(in);
  if (update) {
    // The Update reads the first n of each sequence when it accepts n, and
    // none when it refuses it; only those are real.
    const fuzz::Exact<zelk_tavel_grid_position> tiles(readable(tiles_length, n, ZELK_MAXTILE));
    const fuzz::Exact<zelk_tavel_link_params> links(readable(links_length, n, ZELK_MAXTILE));
    // Ids from a small range, so that tiles and link records name each other.
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      fill_values<ZelkTavelGridPosition>(in, tiles[i]);
      tiles[i].Logic_ID = static_cast<int32_t>(in.below(8));
    }
    for (std::size_t i = 0; i < links.size(); ++i) {
      fill_values<ZelkTavelLinkParams>(in, links[i]);
      links[i].tvlID = static_cast<int32_t>(in.below(8));
      links[i].nodeID = static_cast<int32_t>(in.below(3));
      links[i].data[ZELK_MAXTVLCONFIGSTEPS - 1] = in.word();
    }
    if (n > 0) {
      call.needs(tiles_given);
      call.needs(links_given);
    }
    call.refuses(n > ZELK_MAXTILE || (n > 0 && (tiles_length < static_cast<std::size_t>(n) ||
                                                links_length < static_cast<std::size_t>(n))));
    const std::int32_t code = zelk_update_tavel_layout(image.data, image.size, base_given ? &base : nullptr,
                                                       tiles_given ? tiles.data() : nullptr, tiles_length,
                                                       links_given ? links.data() : nullptr, links_length);
    if (!call.check(code)) return require_untouched(op, user, pristine().user);
    const ZelkTavelLayoutBase b = cxx_record<ZelkTavelLayoutBase>(base);
    std::vector<ZelkTavelGridPosition> t(tiles.size());
    std::vector<ZelkTavelLinkParams> l(links.size());
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = cxx_record<ZelkTavelGridPosition>(tiles[i]);
    for (std::size_t i = 0; i < l.size(); ++i) l[i] = cxx_record<ZelkTavelLinkParams>(links[i]);
    Buffer expected = pristine().user;
    Logic().UpdateTavelLayout(expected, b, t, l);
    require(user == expected, op, "the image differs from UpdateTavelLayout'");
    return restore(user, pristine().user);
  }
  // The Get writes as many places as tiles are stored, at most ZELK_MAXTILE,
  // when it has room for them: however many more the capacity claims, only
  // those are real.
  const std::size_t capacity = in.byte() % 2 == 0 ? tiles_length : in.length(ZELK_MAXTILE);
  const fuzz::Exact<zelk_tavel_grid_position> places(std::min<std::size_t>(capacity, ZELK_MAXTILE));
  std::size_t length = 12345;
  const bool length_given = present(in);
  call.needs(tiles_given);
  call.needs(length_given);
  const zelk_tavel_layout_base base_before = base;
  const auto place_bytes = [&places] {
    const std::span<const std::byte> bytes = std::as_bytes(places.span());
    return std::vector<std::byte>(bytes.begin(), bytes.end());
  };
  const std::vector<std::byte> places_before = place_bytes();
  const std::int32_t code = zelk_get_tavel_layout(image.data, image.size, base_given ? &base : nullptr,
                                                  tiles_given ? places.data() : nullptr, capacity,
                                                  length_given ? &length : nullptr);
  if (!call.check(code)) {
    require(same_bytes(base, base_before) && length == 12345 && place_bytes() == places_before, op,
            "a failing Get changed its outputs");
    return;
  }
  ZelkTavelLayoutBase b;
  std::vector<ZelkTavelGridPosition> t;
  Logic().GetTavelLayout(user, b, t);
  require(length == t.size() && agrees(base, b, base_before) && length <= capacity, op,
          "the layout differs from GetTavelLayout's");
  const zelk_tavel_grid_position unfilled{};
  for (std::size_t i = 0; i < length; ++i) {
    require(agrees(places[i], t[i], unfilled), op, "a tile differs from GetTavelLayout's");
  }
}

void finalize(Input& in) {
  const char* op = "zelk_finalize_user_settings";
  Call call(op);
  Buffer& user = work().user;
  const ImageArg image = image_arg(in, user, ZELK_UC_SIZE);
  call.image(image);
  const double size = in.real();
  if (!call.check(zelk_finalize_user_settings(image.data, image.size, size))) {
    return require_untouched(op, user, pristine().user);
  }
  Buffer expected = pristine().user;
  Logic().FinalizeUserSettings(expected, size);
  require(user == expected, op, "the image differs from FinalizeUserSettings'");
  restore(user, pristine().user);
}

void feedback(Input& in, bool update) {
  const char* op = update ? "zelk_update_feedback_settings" : "zelk_get_feedback_settings";
  Call call(op);
  Buffer& user = work().user;
  const ImageArg image = image_arg(in, user, ZELK_UC_SIZE);
  call.image(image);
  const std::size_t n = in.byte() % 4 == 0 ? in.below(10) : in.length(ZELK_MAXERRCODEBATCH);
  // The Update refuses more than 7 codes before it reads one, and the Get
  // writes at most 7 places: only those are real.
  const fuzz::Exact<std::int32_t> codes(std::min<std::size_t>(n, ZELK_MAXERRCODEBATCH));
  for (std::size_t i = 0; i < codes.size(); ++i) codes[i] = in.word();
  const bool given = present(in);
  call.needs(given);
  if (update) {
    call.refuses(n > ZELK_MAXERRCODEBATCH);
    if (!call.check(
            zelk_update_feedback_settings(image.data, image.size, given ? codes.data() : nullptr, n))) {
      return require_untouched(op, user, pristine().user);
    }
    Buffer expected = pristine().user;
    Logic().UpdateFeedbackSettings(expected, std::span<const std::int32_t>(codes.data(), n));
    require(user == expected, op, "the image differs from UpdateFeedbackSettings'");
    return restore(user, pristine().user);
  }
  std::size_t length = 12345;
  const bool length_given = present(in);
  call.needs(length_given);
  const std::vector<std::int32_t> before(codes.data(), codes.data() + codes.size());
  const std::int32_t code = zelk_get_feedback_settings(image.data, image.size, given ? codes.data() : nullptr,
                                                       n, length_given ? &length : nullptr);
  if (!call.check(code)) {
    require(std::equal(before.begin(), before.end(), codes.data()) && length == 12345, op,
            "a failing Get changed its outputs");
    return;
  }
  std::vector<std::int32_t> c;
  Logic().GetFeedbackSettings(user, c);
  require(length == c.size() && std::equal(c.begin(), c.end(), codes.data()), op,
          "the list differs from GetFeedbackSettings'");
}

// ---------------------------------------------------------------------------
// Motion tables.

struct TableArgs {
  bool v113;
  Buffer& buffer;
  const Buffer& original;
  std::size_t needed;
};

// Where the v1.13 trajectory block ends: its cam block's first field.
std::size_t v113_trajectory_end() {
  static const std::size_t end = [] {
    zelk_field field{};
    if (zelk_find_field(ZELK_IMAGE_V113, "cam_block.cam_count", &field) != ZELK_OK) std::abort();
    return field.offset;
  }();
  return end;
}

TableArgs table_args(Input& in, bool trajectories) {
  const bool v113 = in.byte() % 2 == 0;
  if (v113)
    return {true, work().v113, pristine().v113, trajectories ? v113_trajectory_end() : ZELK_V113_SIZE};
  if (trajectories) return {false, work().traj, pristine().traj, ZELK_TRAJ_SIZE};
  return {false, work().cam, pristine().cam, ZELK_CAM_SIZE};
}

// What a C record says beside the values it shares with its C++ record:
// which of its sequences it gives, and lengths claimed from the whole of
// size_t. Drawn before the values, which take most of an input, so that
// short inputs reach these too.
struct Shape {
  bool description = true;
  bool points = true;
  std::optional<std::size_t> description_length;  // else the description's own
  std::optional<std::size_t> points_length;       // past the limit, else the points' own
};

std::vector<Shape> shapes(Input& in, std::size_t n, std::size_t most_points) {
  std::vector<Shape> drawn(n);
  for (Shape& shape : drawn) {
    const std::uint8_t mode = in.byte();
    shape.description = present(in);
    shape.points = present(in);
    if (mode % 4 == 1) shape.description_length = in.length(200);
    if (mode % 4 == 2) shape.points_length = in.length_above(most_points);
  }
  return drawn;
}

// A description for a C record. The Update reads its first 200 bytes at
// most, so a longer length claims more than is real; the C++ record is made
// to hold what the Update then stores, and the C record points at an exact
// copy of the bytes it may read.
fuzz::Exact<std::uint8_t> description_for(const Shape& shape, std::vector<std::uint8_t>& description,
                                          std::size_t& length) {
  constexpr std::size_t kStored = 200;
  length = shape.description_length.value_or(description.size());
  const std::size_t read = std::min(length, kStored);
  if (description.size() < read) description.resize(read, 'x');
  if (length < description.size()) description.resize(length);
  fuzz::Exact<std::uint8_t> bytes(read);
  std::copy_n(description.begin(), read, bytes.data());
  return bytes;
}

// The points that the rows Update asks a caller's function for: each
// record's own, in exact vectors, so that a request past a trajectory's
// points, or out of order, or longer than a pass, shows.
struct RowRequests {
  const std::vector<std::vector<double>>* points;
  std::vector<std::size_t> next;
  bool fault = false;
};

void ZELK_CALL rows_from(void* context, std::size_t trajectory, std::size_t first, std::size_t count,
                         double* values) {
  auto& requests = *static_cast<RowRequests*>(context);
  const std::vector<std::vector<double>>& points = *requests.points;
  if (trajectory >= points.size() || first != requests.next[trajectory] || count == 0 || count > 256 ||
      (first + count) * 7 > points[trajectory].size()) {
    requests.fault = true;
    return;
  }
  requests.next[trajectory] = first + count;
  std::copy_n(points[trajectory].data() + first * 7, count * 7, values);
}

constexpr auto kPoolPoints =
    static_cast<std::size_t>(Vorn_Constants::MAXTRAJBUF) * Vorn_Constants::MAXTRAJLEN;

void update_trajectories(Input& in) {
  TableArgs t = table_args(in, true);
  // The points through trajPoints, or through a function a pass at a time.
  const bool by_rows = in.byte() % 3 == 0;
  const bool rows_given = !by_rows || present(in);
  const char* op =
      by_rows
          ? (t.v113 ? "zelk_update_trajectory_settings_rows_v113" : "zelk_update_trajectory_settings_rows")
          : (t.v113 ? "zelk_update_trajectory_settings_v113" : "zelk_update_trajectory_settings");
  Call call(op);
  call.needs(rows_given);
  const ImageArg image = image_arg(in, t.buffer, t.needed);
  call.image(image);
  const std::int32_t count = fuzz::count_near(in, ZELK_MAXTRAJNUM);
  const std::size_t n = sequence_length(in, count, ZELK_MAXTRAJNUM);
  const std::size_t real = readable(n, count, ZELK_MAXTRAJNUM);
  const bool given = present(in);
  const std::vector<Shape> shape = shapes(in, real, kPoolPoints);
  std::vector<ZelkTrajectoryData> records = fuzz::trajectory_records(in, real);
  const fuzz::Exact<zelk_trajectory_data> items(real);
  std::vector<std::vector<double>> points(real);
  std::vector<fuzz::Exact<std::uint8_t>> texts;
  texts.reserve(real);
  bool refused = false;  // an earlier record is refused: the Update looks at no later one
  for (std::size_t i = 0; i < real; ++i) {
    ZelkTrajectoryData& r = records[i];
    zelk_trajectory_data& item = items[i];
    item.trajID = r.trajID;
    item.timeIntervalSecs = r.timeIntervalSecs;
    item.motionAxisMode = r.motionAxisMode;
    for (std::size_t a = 0; a < 7; ++a)
      item.activeAxis[a] = r.activeAxis[a] ? static_cast<std::uint8_t>(in.byte() | 1U) : std::uint8_t{0};
    // A length past the pool comes with a few real points: the Update must
    // refuse it before it reads a value.
    if (shape[i].points_length) r.trajPoints.resize(std::min<std::size_t>(r.trajPoints.size(), 3));
    for (const Zelk7DofData& p : r.trajPoints)
      points[i].insert(points[i].end(), p.posData.begin(), p.posData.end());
    points[i].shrink_to_fit();  // no spare capacity to hide a read past the points
    points[i].reserve(1);
    texts.push_back(description_for(shape[i], r.description, item.descriptionLength));
    item.description = shape[i].description ? texts.back().data() : nullptr;
    item.trajPoints = shape[i].points ? points[i].data() : nullptr;
    item.trajPointsLength = shape[i].points_length.value_or(r.trajPoints.size());
    if (!refused) {
      call.needs_late(shape[i].description);
      if (!by_rows) call.needs_late(shape[i].points);
      call.refuses_late(item.trajPointsLength > kPoolPoints);
    }
    refused = refused || !shape[i].description || (!by_rows && !shape[i].points) ||
              item.trajPointsLength > kPoolPoints;
  }
  if (count > 0) call.needs(given);
  call.refuses(count > ZELK_MAXTRAJNUM || (count > 0 && n < static_cast<std::size_t>(count)));
  call.late_checks_reached(count <= ZELK_MAXTRAJNUM && n >= static_cast<std::size_t>(std::max(count, 0)));
  RowRequests requests{&points, std::vector<std::size_t>(real), false};
  const zelk_trajectory_data* sequence = given ? items.data() : nullptr;
  const zelk_trajectory_rows_fn rows = rows_given ? rows_from : nullptr;
  std::int32_t code = 0;
  if (by_rows) {
    code = t.v113 ? zelk_update_trajectory_settings_rows_v113(image.data, image.size, count, sequence, n,
                                                              rows, &requests)
                  : zelk_update_trajectory_settings_rows(image.data, image.size, count, sequence, n, rows,
                                                         &requests);
    require(!requests.fault, op,
            "the function was asked for points out of order, past a pass or past the end");
  } else {
    code = t.v113 ? zelk_update_trajectory_settings_v113(image.data, image.size, count, sequence, n)
                  : zelk_update_trajectory_settings(image.data, image.size, count, sequence, n);
  }
  // A record the C++ Update would need but the sequence lacks is refused as
  // out of range; the missing sequences of records past it do not count.
  if (!call.check(code)) return require_untouched(op, t.buffer, t.original);
  Buffer expected = t.original;
  const Logic logic;
  t.v113 ? logic.UpdateTrajectorySettingsV113(expected, count, records)
         : logic.UpdateTrajectorySettings(expected, count, records);
  require(t.buffer == expected, op, "the image differs from the C++ Update's");
  restore(t.buffer, t.original);
}

void update_cams(Input& in) {
  constexpr std::size_t kMostPoints = std::numeric_limits<std::int32_t>::max();
  TableArgs t = table_args(in, false);
  const char* op = t.v113 ? "zelk_update_cam_settings_v113" : "zelk_update_cam_settings";
  Call call(op);
  const ImageArg image = image_arg(in, t.buffer, t.needed);
  call.image(image);
  const std::int32_t count = fuzz::count_near(in, ZELK_MAXTRAJNUM);
  const std::size_t n = sequence_length(in, count, ZELK_MAXTRAJNUM);
  const std::size_t real = readable(n, count, ZELK_MAXTRAJNUM);
  const bool given = present(in);
  const std::vector<Shape> shape = shapes(in, real, kMostPoints);
  std::vector<ZelkCamData> records = fuzz::cam_records(in, real);
  const fuzz::Exact<zelk_cam_data> items(real);
  std::vector<fuzz::Exact<std::uint8_t>> texts;
  texts.reserve(real);
  bool refused = false;
  for (std::size_t i = 0; i < real; ++i) {
    ZelkCamData& r = records[i];
    if (shape[i].points_length) r.camPoints.resize(std::min<std::size_t>(r.camPoints.size(), 3));
    r.camPoints.shrink_to_fit();
    r.camPoints.reserve(1);
    zelk_cam_data& item = items[i];
    item.camID = r.camID;
    item.posIntervalm = r.posIntervalm;
    item.accelFactor = r.accelFactor;
    item.velFactor = r.velFactor;
    texts.push_back(description_for(shape[i], r.description, item.descriptionLength));
    item.description = shape[i].description ? texts.back().data() : nullptr;
    item.camPoints = shape[i].points ? r.camPoints.data() : nullptr;
    item.camPointsLength = shape[i].points_length.value_or(r.camPoints.size());
    if (!refused) {
      call.needs_late(shape[i].description);
      call.needs_late(shape[i].points);
      call.refuses_late(item.camPointsLength > kMostPoints);
    }
    refused = refused || !shape[i].description || !shape[i].points || item.camPointsLength > kMostPoints;
  }
  if (count > 0) call.needs(given);
  call.refuses(count > ZELK_MAXTRAJNUM || (count > 0 && n < static_cast<std::size_t>(count)));
  call.late_checks_reached(count <= ZELK_MAXTRAJNUM && n >= static_cast<std::size_t>(std::max(count, 0)));
  const std::int32_t code =
      t.v113 ? zelk_update_cam_settings_v113(image.data, image.size, count, given ? items.data() : nullptr, n)
             : zelk_update_cam_settings(image.data, image.size, count, given ? items.data() : nullptr, n);
  if (!call.check(code)) return require_untouched(op, t.buffer, t.original);
  Buffer expected = t.original;
  const Logic logic;
  t.v113 ? logic.UpdateCamSettingsV113(expected, count, records)
         : logic.UpdateCamSettings(expected, count, records);
  require(t.buffer == expected, op, "the image differs from the C++ Update's");
  restore(t.buffer, t.original);
}

// Addresses that no list has, to see that a failing Get leaves its output
// alone; never dereferenced.
// NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr)
zelk_trajectory_list* const kNoTrajectories =
    reinterpret_cast<zelk_trajectory_list*>(std::uintptr_t{0x5A5A50});
zelk_cam_list* const kNoCams = reinterpret_cast<zelk_cam_list*>(std::uintptr_t{0x5A5A60});
// NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr)

// The array path: an Update of one trajectory from one array per axis, each
// backed by exactly the pointCount values it may be read for (none past the
// pool's limit), against the C++ Update of the same points; and a Get into
// arrays backed by exactly the room they claim, up to the trajectory's points.
void trajectory_axes(Input& in) {
  Buffer& buffer = work().traj;
  const Buffer& original = pristine().traj;
  if (in.byte() % 2 == 0) {
    Call call("zelk_update_trajectory_axes");
    const ImageArg image = image_arg(in, buffer, ZELK_TRAJ_SIZE);
    call.image(image);
    const bool record_given = present(in);
    const bool description_given = present(in);
    const bool axes_given = present(in);
    call.needs(record_given);
    call.needs(!record_given || description_given);
    call.needs(axes_given);
    std::vector<ZelkTrajectoryData> records = fuzz::trajectory_records(in, 1);
    ZelkTrajectoryData& r = records[0];
    const std::size_t count = in.byte() % 4 == 0 ? in.length(kPoolPoints) : r.trajPoints.size();
    const bool accepted = count <= kPoolPoints;
    call.refuses(!accepted);
    const std::size_t real = accepted ? count : 0;
    r.trajPoints.resize(std::min(real, std::max<std::size_t>(r.trajPoints.size(), 1)));
    std::vector<fuzz::Exact<double>> axes;
    std::array<const double*, 7> from{};
    bool missing = false;
    for (std::size_t a = 0; a < 7; ++a) {
      axes.emplace_back(real);
      for (std::size_t p = 0; p < real; ++p) axes[a][p] = r.trajPoints[p % r.trajPoints.size()].posData[a];
      const bool given = present(in);
      from[a] = given ? axes[a].data() : nullptr;
      missing = missing || (r.activeAxis[a] && !given && real > 0);
    }
    r.trajPoints.resize(real);
    for (std::size_t p = 0; p < real; ++p) {
      for (std::size_t a = 0; a < 7; ++a) r.trajPoints[p].posData[a] = axes[a][p];
    }
    call.late_checks_reached(accepted);
    call.needs_late(!missing);
    zelk_trajectory_data item{};
    item.trajID = r.trajID;
    item.timeIntervalSecs = r.timeIntervalSecs;
    item.motionAxisMode = r.motionAxisMode;
    for (std::size_t a = 0; a < 7; ++a) item.activeAxis[a] = r.activeAxis[a] ? 1 : 0;
    const std::size_t read = std::min<std::size_t>(r.description.size(), 200);
    const fuzz::Exact<std::uint8_t> text(read);
    std::copy_n(r.description.begin(), read, text.data());
    r.description.resize(read);
    item.description = description_given ? text.data() : nullptr;
    item.descriptionLength = read;
    const std::int32_t code = zelk_update_trajectory_axes(
        image.data, image.size, record_given ? &item : nullptr, axes_given ? from.data() : nullptr, count);
    if (!call.check(code)) return require_untouched("zelk_update_trajectory_axes", buffer, original);
    Buffer expected = original;
    Logic{}.UpdateTrajectorySettings(expected, 1, records);
    require(buffer == expected, "zelk_update_trajectory_axes", "the image differs from the C++ Update's");
    return restore(buffer, original);
  }
  Call call("zelk_get_trajectory_axes");
  const ImageArg image = image_arg(in, buffer, ZELK_TRAJ_SIZE);
  call.image(image);
  const bool axes_given = present(in);
  const bool count_given = present(in);
  call.needs(axes_given);
  call.needs(count_given);
  std::vector<ZelkTrajectoryData> stored;
  Logic{}.GetTrajectorySettings(original, stored);
  const auto trajectory = static_cast<std::int32_t>(in.byte() % 2 == 0 ? in.below(stored.size() + 1)
                                                                       : static_cast<std::size_t>(in.u32()));
  const bool held = trajectory >= 0 && static_cast<std::size_t>(trajectory) < stored.size();
  const std::size_t points = held ? stored[static_cast<std::size_t>(trajectory)].trajPoints.size() : 0;
  const std::size_t room = in.byte() % 2 == 0 ? points : in.length(points);
  std::vector<fuzz::Exact<double>> axes;
  std::array<double*, 7> into{};
  bool any = false;
  for (std::size_t a = 0; a < 7; ++a) {
    axes.emplace_back(std::min(room, points));
    const bool given = present(in);
    into[a] = given ? axes[a].data() : nullptr;
    any = any || given;
  }
  call.refuses(!held || (any && room < points));
  std::size_t count = 99;
  const std::int32_t code =
      zelk_get_trajectory_axes(image.data, image.size, trajectory, axes_given ? into.data() : nullptr, room,
                               count_given ? &count : nullptr);
  require_untouched("zelk_get_trajectory_axes", buffer, original);
  if (!call.check(code))
    return require(count == 99, "zelk_get_trajectory_axes", "a failing Get set its count");
  require(count == points, "zelk_get_trajectory_axes", "the point count differs from the C++ Get's");
  for (std::size_t a = 0; a < 7; ++a) {
    for (std::size_t p = 0; into[a] != nullptr && p < points; ++p) {
      const double want = stored[static_cast<std::size_t>(trajectory)].trajPoints[p].posData[a];
      require(std::bit_cast<std::uint64_t>(into[a][p]) == std::bit_cast<std::uint64_t>(want),
              "zelk_get_trajectory_axes", "a value differs from the C++ Get's");
    }
  }
}

void get_trajectories(Input& in) {
  TableArgs t = table_args(in, true);
  const char* op = t.v113 ? "zelk_get_trajectory_settings_v113" : "zelk_get_trajectory_settings";
  Call call(op);
  const ImageArg image = image_arg(in, t.buffer, t.needed);
  call.image(image);
  const bool given = present(in);
  call.needs(given);
  zelk_trajectory_list* list = kNoTrajectories;
  const std::int32_t code =
      t.v113 ? zelk_get_trajectory_settings_v113(image.data, image.size, given ? &list : nullptr)
             : zelk_get_trajectory_settings(image.data, image.size, given ? &list : nullptr);
  if (!call.check(code)) return require(list == kNoTrajectories, op, "a failing Get replaced its list");
  const zelk_trajectory_data* items = nullptr;
  std::size_t count = 0;
  const bool items_given = present(in);
  const bool count_given = present(in);
  const std::int32_t listed = zelk_trajectory_list_items(
      in.byte() % 8 == 0 ? nullptr : list, items_given ? &items : nullptr, count_given ? &count : nullptr);
  std::vector<ZelkTrajectoryData> c;
  const Logic logic;
  t.v113 ? logic.GetTrajectorySettingsV113(t.buffer, c) : logic.GetTrajectorySettings(t.buffer, c);
  if (listed == ZELK_OK) {
    require(count == c.size(), op, "the list differs from the C++ Get's");
    for (std::size_t i = 0; i < count; ++i) {
      require(items[i].trajPointsLength == c[i].trajPoints.size() && items[i].descriptionLength == 200 &&
                  items[i].trajID == c[i].trajID,
              op, "a listed trajectory differs from the C++ Get's");
    }
  } else {
    require(listed == ZELK_MISSING_ARGUMENT && items == nullptr && count == 0, "zelk_trajectory_list_items",
            "a NULL was not refused as missing, or a failure filled an output");
  }
  zelk_trajectory_list_free(list);
}

void get_cams(Input& in) {
  TableArgs t = table_args(in, false);
  const char* op = t.v113 ? "zelk_get_cam_settings_v113" : "zelk_get_cam_settings";
  Call call(op);
  const ImageArg image = image_arg(in, t.buffer, t.needed);
  call.image(image);
  const bool given = present(in);
  call.needs(given);
  zelk_cam_list* list = kNoCams;
  const std::int32_t code = t.v113
                                ? zelk_get_cam_settings_v113(image.data, image.size, given ? &list : nullptr)
                                : zelk_get_cam_settings(image.data, image.size, given ? &list : nullptr);
  if (!call.check(code)) return require(list == kNoCams, op, "a failing Get replaced its list");
  const zelk_cam_data* items = nullptr;
  std::size_t count = 0;
  const bool items_given = present(in);
  const bool count_given = present(in);
  const std::int32_t listed = zelk_cam_list_items(
      in.byte() % 8 == 0 ? nullptr : list, items_given ? &items : nullptr, count_given ? &count : nullptr);
  std::vector<ZelkCamData> c;
  const Logic logic;
  t.v113 ? logic.GetCamSettingsV113(t.buffer, c) : logic.GetCamSettings(t.buffer, c);
  if (listed == ZELK_OK) {
    require(count == c.size(), op, "the list differs from the C++ Get's");
    for (std::size_t i = 0; i < count; ++i) {
      require(items[i].camPointsLength == c[i].camPoints.size() &&
                  std::equal(c[i].camPoints.begin(), c[i].camPoints.end(), items[i].camPoints,
                             [](double a, double b) { return promise::same(a, b); }),
              op, "a listed cam differs from the C++ Get's");
    }
  } else {
    require(listed == ZELK_MISSING_ARGUMENT && items == nullptr && count == 0, "zelk_cam_list_items",
            "a NULL was not refused as missing, or a failure filled an output");
  }
  zelk_cam_list_free(list);
}

void constant_and_path(Input& in) {
  std::string name(in.below(16), '\0');
  for (char& c : name)
    c = static_cast<char>(in.byte() % 2 == 0 ? "MAXTILEZelkUCSize_"[in.below(18)] : in.byte());
  std::int32_t value = -7;
  const bool name_given = present(in);
  const bool value_given = present(in);
  Call call("zelk_constant");
  call.needs(name_given);
  call.needs(value_given);
  const std::int32_t code =
      zelk_constant(name_given ? name.c_str() : nullptr, value_given ? &value : nullptr);
  if (!call.check(code)) require(value == -7, "zelk_constant", "a failure wrote the value");

  // Paths in a folder that does not exist, so that nothing is ever loaded:
  // absent, empty, or ending at a U+0000 that the length may claim to reach
  // past. The library reads up to that U+0000 at most, and only that is real.
  static constexpr std::string_view kFolder = "/nonexistent-zelk-fuzz/";
  const std::size_t letters = in.below(8);
  const fuzz::Exact<std::uint16_t> path(kFolder.size() + letters + 1);
  for (std::size_t i = 0; i < kFolder.size(); ++i) path[i] = static_cast<std::uint8_t>(kFolder[i]);
  for (std::size_t i = 0; i < letters; ++i)
    path[kFolder.size() + i] = static_cast<std::uint16_t>('a' + in.below(26));
  const bool absent = in.byte() % 4 == 0;
  const std::size_t length = in.byte() % 2 == 0 ? in.below(path.size() + 1) : in.length(path.size());
  const std::int32_t loaded = zelk_initialize_library(absent ? nullptr : path.data(), length);
  // Its first unit alone is "/", the root folder, which names no regular file;
  // every longer prefix names nothing at all, which loads nothing and is no failure.
  const std::int32_t wanted = absent ? ZELK_MISSING_ARGUMENT : length <= 1 ? ZELK_OUT_OF_RANGE : ZELK_OK;
  require(loaded == wanted, "zelk_initialize_library",
          std::string("a path of length ") + std::to_string(length) + " gave status " +
              std::to_string(loaded) + ": " + zelk_last_error());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pristine();
  work();
  return fuzz::checked([&] {
    Input in(data, size);
    for (std::size_t n = 0; n < 4 && !in.empty(); ++n) {
      switch (in.byte() % 15) {
        case 0:
        case 1:
          system_settings(in, in.byte() % 2 == 0);
          break;
        case 2:
        case 3:
        case 4:
          glidon_settings(in, static_cast<int>(in.below(3)));
          break;
        case 5:
        case 6:
          tavel_layout(in, in.byte() % 2 == 0);
          break;
        case 7:
          finalize(in);
          break;
        case 8:
          feedback(in, in.byte() % 2 == 0);
          break;
        case 9:
          update_trajectories(in);
          break;
        case 10:
          get_trajectories(in);
          break;
        case 11:
          update_cams(in);
          break;
        case 12:
          get_cams(in);
          break;
        case 13:
          trajectory_axes(in);
          break;
        default:
          constant_and_path(in);
          break;
      }
    }
    return 0;
  });
}
