// What the fuzz targets share: reading values out of the fuzzer's input, and
// patching an image in place with an undo log, so that a multi-megabyte base
// image is built once and each input only scatters a few words into it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>
#include <zelk/zelk.hpp>

#include "support/promise.hpp"

namespace zelk::fuzz {

using C = Vorn_Constants;

// Words at and around every limit that a count or a block number meets.
inline constexpr std::array<std::int32_t, 31> kEdgeWords{
    0,
    1,
    -1,
    2,
    C::MAXDOF - 1,
    C::MAXDOF,
    C::MAXDOF + 1,
    C::MAXERRCODEBATCH + 1,
    C::MAXTRAJNUM - 1,
    C::MAXTRAJNUM,
    C::MAXTRAJNUM + 1,
    C::MAXMOVER,
    C::MAXMOVER + 1,
    C::MAXTILE,
    C::MAXTILE + 1,
    C::MAXCAMTRAJBUF - 1,
    C::MAXCAMTRAJBUF,
    C::MAXTRAJLEN - 1,
    C::MAXTRAJLEN,
    C::MAXTRAJLEN + 1,
    C::MAXTRAJBUF - 1,
    C::MAXTRAJBUF,
    C::MAXTRAJBUF + 1,
    C::MAXCAMTRAJBUF* C::MAXTRAJLEN,
    C::MAXCAMTRAJBUF* C::MAXTRAJLEN + 1,
    C::MAXTRAJBUF* C::MAXTRAJLEN,
    C::MAXTRAJBUF* C::MAXTRAJLEN + 1,
    std::numeric_limits<std::int32_t>::max(),
    std::numeric_limits<std::int32_t>::min(),
    std::numeric_limits<std::int32_t>::max() / 1024,
    -1025,
};

// Reals that a conversion to float32 or a unit conversion treats specially.
inline const std::array<double, 16>& edge_reals() {
  static const std::array<double, 16> reals{
      0.0,
      -0.0,
      1.0,
      0.1,
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::quiet_NaN(),
      std::bit_cast<double>(std::uint64_t{0x7FF0000000000001}),  // signalling NaN
      std::bit_cast<double>(std::uint64_t{0xFFF8DEADBEEF0001}),  // negative NaN with a payload
      std::numeric_limits<double>::denorm_min(),
      static_cast<double>(std::numeric_limits<float>::denorm_min()),
      static_cast<double>(std::numeric_limits<float>::max()),
      1e40,
      -1e300,
      std::numeric_limits<double>::max(),
      static_cast<double>(std::numeric_limits<float>::min()) / 2,
  };
  return reals;
}

// Values taken from the front of the input; an exhausted input gives zeros.
// 2^n, or the largest size where size_t has no bit n (a 32-bit target), so
// that the edges stay in range there.
constexpr std::size_t two_to(unsigned n) {
  return n < static_cast<unsigned>(std::numeric_limits<std::size_t>::digits)
             ? std::size_t{1} << n
             : std::numeric_limits<std::size_t>::max();
}

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  [[nodiscard]] bool empty() const { return at_ >= size_; }

  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint16_t u16() { return static_cast<std::uint16_t>(byte() | byte() << 8); }
  std::uint32_t u32() { return static_cast<std::uint32_t>(u16()) | static_cast<std::uint32_t>(u16()) << 16; }
  std::uint64_t u64() { return static_cast<std::uint64_t>(u32()) | static_cast<std::uint64_t>(u32()) << 32; }

  // A number below n (n > 0).
  std::size_t below(std::size_t n) { return n <= 256 ? byte() % n : u32() % n; }

  // A small signed number, a limit's edge, or any 32 bits.
  std::int32_t word() {
    const std::uint8_t mode = byte();
    switch (mode % 4) {
      case 0:
        return static_cast<std::int8_t>(byte());
      case 1:
        return kEdgeWords[byte() % kEdgeWords.size()];
      default:
        return static_cast<std::int32_t>(u32());
    }
  }

  double real() {
    const std::uint8_t mode = byte();
    switch (mode % 4) {
      case 0:
        return edge_reals()[byte() % edge_reals().size()];
      case 1:
        return static_cast<double>(static_cast<std::int16_t>(u16())) / 16.0;
      default:
        return std::bit_cast<double>(u64());
    }
  }

  float real32() { return byte() % 2 == 0 ? static_cast<float>(real()) : std::bit_cast<float>(u32()); }

  // A length or a count of the C ABI, from the whole of size_t: mostly a
  // limit's edge or an edge of the integer types (0, 1, limit - 1, limit,
  // limit + 1, 2^31, 2^32, 2^63 and SIZE_MAX with their neighbours), else a
  // small value or any 64 bits.
  std::size_t length(std::size_t limit) {
    const std::uint8_t mode = byte();
    switch (mode % 4) {
      case 0:
      case 1: {
        const std::array<std::size_t, 5> near{0, 1, limit - 1, limit, limit + 1};
        const std::uint8_t pick = byte();
        return pick % 2 == 0 ? near[(pick / 2) % near.size()]
                             : kEdgeLengths[(pick / 2) % kEdgeLengths.size()];
      }
      case 2:
        return below(2 * limit + 3);
      default:
        return static_cast<std::size_t>(u64());
    }
  }

  // A length above `limit` (below SIZE_MAX), which a call must refuse.
  std::size_t length_above(std::size_t limit) {
    const std::size_t drawn = length(limit);
    if (drawn > limit) return drawn;
    const std::array<std::size_t, 5> above{limit + 1, limit + 2, two_to(32), two_to(63),
                                           std::numeric_limits<std::size_t>::max()};
    return std::max(above[drawn % above.size()], limit + 1);
  }

  // Lengths at the edges of the integer types that a size meets on its way
  // through signed or narrower types.
  static constexpr std::array<std::size_t, 12> kEdgeLengths{
      two_to(31) - 1,
      two_to(31),
      two_to(31) + 1,
      two_to(32) - 1,
      two_to(32),
      two_to(32) + 1,
      two_to(63) - 1,
      two_to(63),
      two_to(63) + 1,
      std::numeric_limits<std::size_t>::max() - 1,
      std::numeric_limits<std::size_t>::max(),
      std::numeric_limits<std::size_t>::max() / 7 + 1,  // times 7 points past SIZE_MAX
  };

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Exactly `n` elements, value-initialised, behind a pointer that is never
// NULL, even for none: a read past them shows under AddressSanitizer, which
// a std::vector's spare capacity would hide.
template <class T>
class Exact {
 public:
  explicit Exact(std::size_t n = 0) : data_(new T[n]()), size_(n) {}
  [[nodiscard]] T* data() const { return data_.get(); }
  [[nodiscard]] std::size_t size() const { return size_; }
  T& operator[](std::size_t i) const { return data_[i]; }
  [[nodiscard]] std::span<T> span() const { return {data_.get(), size_}; }

 private:
  std::unique_ptr<T[]> data_;  // NOLINT(modernize-avoid-c-arrays): the point is one exact allocation
  std::size_t size_;
};

// Writes into an image and remembers what was there, to put it back.
class Patcher {
 public:
  explicit Patcher(std::span<std::uint8_t> image) : image_(image) {}
  Patcher(const Patcher&) = delete;
  Patcher& operator=(const Patcher&) = delete;
  ~Patcher() { undo(); }

  void bytes(std::size_t offset, const void* value, std::size_t size) {
    Saved saved{offset, size, {}};
    std::memcpy(saved.bytes.data(), image_.data() + offset, size);
    log_.push_back(saved);
    std::memcpy(image_.data() + offset, value, size);
  }
  void i16(std::size_t offset, std::int16_t value) { le(offset, static_cast<std::uint16_t>(value), 2); }
  void i32(std::size_t offset, std::int32_t value) { le(offset, static_cast<std::uint32_t>(value), 4); }
  void f32(std::size_t offset, float value) { le(offset, std::bit_cast<std::uint32_t>(value), 4); }
  void f64(std::size_t offset, double value) { le(offset, std::bit_cast<std::uint64_t>(value), 8); }
  void u8(std::size_t offset, std::uint8_t value) { bytes(offset, &value, 1); }

  void undo() {
    for (auto it = log_.rbegin(); it != log_.rend(); ++it) {
      std::memcpy(image_.data() + it->offset, it->bytes.data(), it->size);
    }
    log_.clear();
  }

 private:
  void le(std::size_t offset, std::uint64_t value, std::size_t size) {
    std::array<std::uint8_t, 8> b{};
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(value >> (8 * i));
    bytes(offset, b.data(), size);
  }

  struct Saved {
    std::size_t offset;
    std::size_t size;
    std::array<std::uint8_t, 8> bytes;
  };
  std::span<std::uint8_t> image_;
  std::vector<Saved> log_;
};

// A scalar field of the catalogue, by offset and type.
struct Slot {
  std::size_t offset;
  FieldType type;
};

// Every number slot of `entries` placed at `base`,
// records expanded; `bytes` collects the byte stretches that are interpreted.
inline void collect_slots(std::span<const FieldEntry> entries, std::size_t base, std::vector<Slot>& slots,
                          std::vector<Slot>* bytes = nullptr) {
  for (const FieldEntry& e : entries) {
    for (std::size_t i = 0; i < e.count; ++i) {
      const std::size_t offset = base + e.offset + i * e.stride;
      if (e.type == FieldType::record) {
        collect_slots(e.members, offset, slots, bytes);
      } else if (e.type == FieldType::bytes) {
        if (bytes != nullptr && e.interpreted) bytes->push_back({offset, e.type});
      } else {
        slots.push_back({offset, e.type});
      }
    }
  }
}

// Writes a value drawn from the input into `slot`.
inline void scatter_into(Input& in, Patcher& patch, const Slot& slot) {
  switch (slot.type) {
    case FieldType::int16:
      // The low half of a drawn word: its small and extreme values alike.
      patch.i16(slot.offset, static_cast<std::int16_t>(static_cast<std::uint16_t>(in.word())));
      break;
    case FieldType::int32:
      patch.i32(slot.offset, in.word());
      break;
    case FieldType::float32:
      patch.f32(slot.offset, in.real32());
      break;
    case FieldType::float64:
      patch.f64(slot.offset, in.real());
      break;
    case FieldType::bytes:
    case FieldType::record:
      patch.u8(slot.offset, in.byte());
      break;
  }
}

// The members of one motion-table descriptor, relative to its start.
inline std::vector<Slot> descriptor_slots(const promise::TableLayout& t, std::vector<Slot>& bytes) {
  std::span<const FieldEntry> entries = field_catalogue(t.kind);
  if (!t.prefix.empty()) {
    entries = promise::entry_of(entries, t.trajectories ? "traj_block" : "cam_block").members;
  }
  const FieldEntry& descriptor = promise::entry_of(entries, t.trajectories ? "traj_desc" : "cam_desc");
  std::vector<Slot> slots;
  collect_slots(descriptor.members, 0, slots, &bytes);
  return slots;
}

// Scatters the input into one motion table: its count, descriptor fields
// (counts, axis ids, start blocks, ...), description bytes, pool values and
// any byte of the table. Each patch begins with a byte that chooses its kind.
class TableScatter {
 public:
  explicit TableScatter(const promise::TableLayout& table)
      : t_(table), members_(descriptor_slots(t_, bytes_)) {}

  void patch(Input& in, Patcher& patch) const {
    const std::uint8_t kind = in.byte();
    switch (kind % 6) {
      case 0:
        patch.i32(t_.count, in.word());
        break;
      case 1:
      case 2: {
        const std::size_t d = t_.descriptor(in.below(t_.slots));
        const Slot& m = members_[in.below(members_.size())];
        scatter_into(in, patch, {d + m.offset, m.type});
        break;
      }
      case 3: {
        const std::size_t d = t_.descriptor(in.below(t_.slots));
        patch.u8(d + bytes_.front().offset + in.below(t_.description_size), in.byte());
        break;
      }
      case 4: {
        const std::size_t block = in.below(t_.pool_blocks);
        const std::size_t slot = in.below(t_.block_values);
        patch.f32(t_.value(block, slot), in.real32());
        break;
      }
      default:
        patch.u8(t_.begin + in.below(t_.end - t_.begin), in.byte());
        break;
    }
  }

  [[nodiscard]] const promise::TableLayout& table() const { return t_; }

 private:
  promise::TableLayout t_;
  std::vector<Slot> bytes_;  // the description
  std::vector<Slot> members_;
};

// One Get creates at most this many points, twice what a full pool holds on
// seven axes (about 30 MB of trajectory points): an input whose stored counts
// would have an accepting Get create more is skipped, both to bound memory and
// to keep each run short. Tables without a stored axis take no pool blocks, so
// their point counts are bounded only by the pool's size each. Accepted runs
// of more than half a million points are therefore not reached here.
inline constexpr std::int64_t kMaxResultPoints = 2 * std::int64_t{C::MAXCAMTRAJBUF} * C::MAXTRAJLEN;

// A broken promise is reported with its reason and ends the run, so that
// libFuzzer keeps the input.
template <class F>
int checked(F&& body) {
  try {
    return body();
  } catch (const promise::Broken& e) {
    std::fprintf(stderr, "broken promise: %s\n", e.what());
    std::fflush(stderr);
    std::abort();
  }
}

}  // namespace zelk::fuzz
