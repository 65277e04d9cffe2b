// The library's promise about hostile input, checked after each call: any
// buffer and any record values give either success or one of the library's
// failures (missing_argument, out_of_range, negative_length, std::bad_alloc),
// never an access outside the buffer and nothing changed on failure. After a
// failure the buffer is byte-identical and the caller's outputs hold what they
// held before; after a success a Get agrees with the stored counts and values,
// and an Update reads back through the Gets as its records say.
//
// The fuzz targets and the corruption sweep both run their calls through
// these checks, so the rule lives here once. A broken promise raises
// promise::Broken, which no check catches. Where fields lie comes from the
// public field catalogue (<zelk/fields.hpp>); the values are read here byte by
// byte, not through the library's own byte layer.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include <zelk/zelk.hpp>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#define ZELK_PROMISE_SEALS 1
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELK_PROMISE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZELK_PROMISE_ASAN 1
#endif
#ifdef ZELK_PROMISE_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace zelk::promise {

class Broken : public std::exception {
 public:
  explicit Broken(std::string what) : what_(std::move(what)) {}
  [[nodiscard]] const char* what() const noexcept override { return what_.c_str(); }

 private:
  std::string what_;
};

[[noreturn]] inline void broken(const std::string& what) { throw Broken(what); }

inline void require(bool holds, const char* operation, const std::string& what) {
  if (!holds) broken(std::string(operation) + ": " + what);
}

enum class Outcome { accepted, refused };

// Runs `call`. A failure of the library's kinds whose message names the
// operation is a refusal; any other exception escapes as a fault.
template <class F>
Outcome outcome_of(const char* operation, F&& call) {
  const auto named = [operation](const std::exception& e) {
    const std::string_view message = e.what();
    require(message.starts_with(operation), operation,
            "the failure's message does not name the operation: \"" + std::string(message) + "\"");
  };
  try {
    call();
    return Outcome::accepted;
  } catch (const zelk::missing_argument& e) {
    named(e);
  } catch (const zelk::out_of_range& e) {
    named(e);
  } catch (const zelk::negative_length& e) {
    named(e);
  } catch (const std::bad_alloc&) {
  }
  return Outcome::refused;
}

// ---------------------------------------------------------------------------
// Image bytes, little-endian, assembled byte by byte.

using Bytes = std::span<const std::uint8_t>;

inline std::uint32_t u32_at(Bytes image, std::size_t offset) {
  return static_cast<std::uint32_t>(image[offset]) | static_cast<std::uint32_t>(image[offset + 1]) << 8 |
         static_cast<std::uint32_t>(image[offset + 2]) << 16 |
         static_cast<std::uint32_t>(image[offset + 3]) << 24;
}
inline std::uint64_t u64_at(Bytes image, std::size_t offset) {
  return static_cast<std::uint64_t>(u32_at(image, offset)) |
         static_cast<std::uint64_t>(u32_at(image, offset + 4)) << 32;
}
inline std::int32_t i32_at(Bytes image, std::size_t offset) {
  return static_cast<std::int32_t>(u32_at(image, offset));
}
inline float f32_at(Bytes image, std::size_t offset) { return std::bit_cast<float>(u32_at(image, offset)); }
inline double f64_at(Bytes image, std::size_t offset) { return std::bit_cast<double>(u64_at(image, offset)); }

// Equal bit for bit, so that NaN payloads and signed zeros count.
inline bool same(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
inline bool same_f32(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// What a float32 field gives back for a record value: narrowed, then widened.
// The narrowed value is kept in memory on its way: GCC 12 at -O2, vectorizing
// the round trip of two adjacent record fields, has been seen to drop it.
inline double through_f32(double value) {
  const volatile float narrowed = static_cast<float>(value);
  return static_cast<double>(narrowed);
}

inline bool all_zero(Bytes image, std::size_t offset, std::size_t size) {
  const Bytes bytes = image.subspan(offset, size);
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// ---------------------------------------------------------------------------
// Where the fields lie, from the public catalogue.

inline std::size_t at(ImageKind kind, const std::string& name) { return find_field(kind, name).offset; }

inline const FieldEntry& entry_of(std::span<const FieldEntry> entries, std::string_view name) {
  for (const FieldEntry& e : entries) {
    if (e.name == name) return e;
  }
  broken("the field catalogue has no entry \"" + std::string(name) + "\"");
}

// One motion table: the current trajectory or cam table, or a block of the
// v1.13 combined image. Offsets are absolute; descriptor members relative.
struct TableLayout {
  ImageKind kind;
  bool trajectories;
  const char* get_name;
  const char* update_name;
  std::string prefix;  // "" or "traj_block." / "cam_block."
  std::size_t begin;   // first byte of the table
  std::size_t end;     // one past its last byte: the buffer the operations need
  std::size_t count;   // traj_count / cam_count
  std::size_t descriptors;
  std::size_t descriptor_size;
  std::size_t slots;
  std::size_t pool;
  std::size_t pool_blocks;
  std::size_t block_values;
  std::size_t description;
  std::size_t description_size;
  std::size_t point_count;
  std::size_t id;  // traj_id / cam_id
  // Trajectory descriptors.
  std::size_t axis_count = 0;
  std::size_t axis_id = 0;
  std::size_t axis_start_block = 0;
  std::size_t time_interval = 0;
  std::size_t motion_axis_mode = 0;
  // Cam descriptors.
  std::size_t start_block = 0;
  std::size_t pos_interval = 0;
  std::size_t vel_factor = 0;
  std::size_t accel_factor = 0;

  [[nodiscard]] std::size_t descriptor(std::size_t i) const { return descriptors + descriptor_size * i; }
  [[nodiscard]] std::size_t value(std::size_t start, std::size_t p) const {
    return pool + sizeof(float) * (start * block_values + p);
  }
  [[nodiscard]] std::int64_t pool_values() const {
    return static_cast<std::int64_t>(pool_blocks * block_values);
  }
  [[nodiscard]] std::int64_t blocks_for(std::int64_t points) const {
    return (points - 1) / static_cast<std::int64_t>(block_values) + 1;
  }
};

inline TableLayout table_layout(ImageKind kind, bool trajectories) {
  const bool v113 = kind == ImageKind::v113;
  TableLayout t{};
  t.kind = kind;
  t.trajectories = trajectories;
  t.get_name = trajectories ? (v113 ? "GetTrajectorySettingsV113" : "GetTrajectorySettings")
                            : (v113 ? "GetCamSettingsV113" : "GetCamSettings");
  t.update_name = trajectories ? (v113 ? "UpdateTrajectorySettingsV113" : "UpdateTrajectorySettings")
                               : (v113 ? "UpdateCamSettingsV113" : "UpdateCamSettings");
  std::span<const FieldEntry> entries = field_catalogue(kind);
  if (v113) {
    t.prefix = trajectories ? "traj_block." : "cam_block.";
    const FieldEntry& block = entry_of(entries, trajectories ? "traj_block" : "cam_block");
    t.begin = block.offset;
    t.end = block.offset + block.size();
    entries = block.members;
  } else {
    t.begin = 0;
    t.end = image_size(kind);
  }
  const std::string desc = t.prefix + (trajectories ? "traj_desc" : "cam_desc");
  t.count = at(kind, t.prefix + (trajectories ? "traj_count" : "cam_count"));
  const FieldEntry& descriptors = entry_of(entries, trajectories ? "traj_desc" : "cam_desc");
  t.descriptors = t.begin + descriptors.offset;
  t.descriptor_size = descriptors.stride;
  t.slots = descriptors.count;
  const FieldEntry& pool = entry_of(entries, "point_pool");
  t.pool = t.begin + pool.offset;
  t.pool_blocks = pool.count;
  t.block_values = pool.members.front().count;
  const auto member = [&](const char* name) { return at(kind, desc + "[0]." + name) - t.descriptors; };
  const FieldEntry& description = entry_of(descriptors.members, "description");
  t.description = description.offset;
  t.description_size = description.size();
  t.point_count = member("point_count");
  if (trajectories) {
    t.id = member("traj_id");
    t.axis_count = member("axis_count");
    t.axis_id = member("axis_id[0]");
    t.axis_start_block = member("axis_start_block[0]");
    t.time_interval = member("time_interval");
    t.motion_axis_mode = member("motion_axis_mode");
  } else {
    t.id = member("cam_id");
    t.start_block = member("start_block");
    t.pos_interval = member("pos_interval");
    t.vel_factor = member("vel_factor");
    t.accel_factor = member("accel_factor");
  }
  return t;
}

// The user image fields that the Gets read and the Updates write.
struct UserLayout {
  std::size_t operation_mode, control_mode, tavel_count, glidon_count, xid_mode, sys_unit_type, fieldbus_type,
      system_sync_mode, fb_interface_type, fb_device_name, eip_address, finalize_word, glidon_type,
      glidon_init_x, glidon_init_y, default_z, default_rx, default_ry, default_rz, default_xy_accel,
      default_xy_speed, finalize_scalar, max_z_speed, max_rx_speed, max_ry_speed, max_rz_speed,
      cg_scaling_factor, max_estop_accel, layout_x_size, layout_y_size, tavel_grid_x, tavel_grid_y,
      tavel_link, gap_position, gap_pair, feedback_count, feedback_codes;
  std::size_t link_size, tvl_id, node_id, zone_id;  // within a tile link record
  std::size_t tile_slots, mover_slots, feedback_slots, config_words;
  // Factory image.
  std::size_t tavel_size, glidon_size_x, glidon_size_y, max_xy_accel, max_xy_speed, mover_shapes;

  [[nodiscard]] std::size_t link(std::size_t i) const { return tavel_link + link_size * i; }
};

inline const UserLayout& user_layout() {
  static const UserLayout layout = [] {
    constexpr ImageKind u = ImageKind::user;
    const auto entries = field_catalogue(u);
    const FieldEntry& link = entry_of(entries, "tavel_link");
    const FieldEntry& words = entry_of(link.members, "config_words");
    UserLayout l{};
    l.operation_mode = at(u, "operation_mode");
    l.control_mode = at(u, "control_mode");
    l.tavel_count = at(u, "tavel_count");
    l.glidon_count = at(u, "glidon_count");
    l.xid_mode = at(u, "xid_mode");
    l.sys_unit_type = at(u, "sys_unit_type");
    l.fieldbus_type = at(u, "fieldbus_type");
    l.system_sync_mode = at(u, "system_sync_mode");
    l.fb_interface_type = at(u, "fb_interface_type");
    l.fb_device_name = at(u, "fb_device_name");
    l.eip_address = at(u, "eip_address[0]");
    l.finalize_word = at(u, "finalize_word");
    l.glidon_type = at(u, "glidon_type[0]");
    l.glidon_init_x = at(u, "glidon_init_x[0]");
    l.glidon_init_y = at(u, "glidon_init_y[0]");
    l.default_z = at(u, "default_z");
    l.default_rx = at(u, "default_rx");
    l.default_ry = at(u, "default_ry");
    l.default_rz = at(u, "default_rz");
    l.default_xy_accel = at(u, "default_xy_accel");
    l.default_xy_speed = at(u, "default_xy_speed");
    l.finalize_scalar = at(u, "finalize_scalar");
    l.max_z_speed = at(u, "max_z_speed");
    l.max_rx_speed = at(u, "max_rx_speed");
    l.max_ry_speed = at(u, "max_ry_speed");
    l.max_rz_speed = at(u, "max_rz_speed");
    l.cg_scaling_factor = at(u, "cg_scaling_factor");
    l.max_estop_accel = at(u, "max_estop_accel");
    l.layout_x_size = at(u, "layout_x_size");
    l.layout_y_size = at(u, "layout_y_size");
    l.tavel_grid_x = at(u, "tavel_grid_x[0]");
    l.tavel_grid_y = at(u, "tavel_grid_y[0]");
    l.tavel_link = link.offset;
    l.gap_position = at(u, "gap_position");
    l.gap_pair = at(u, "gap_pair[0]");
    l.feedback_count = at(u, "feedback_count");
    l.feedback_codes = at(u, "feedback_codes[0]");
    l.link_size = link.stride;
    l.tvl_id = entry_of(link.members, "tvl_id").offset;
    l.node_id = entry_of(link.members, "node_id").offset;
    l.config_words = words.count;
    l.zone_id = words.offset + words.stride * (words.count - 1);
    l.tile_slots = link.count;
    l.mover_slots = entry_of(entries, "glidon_type").count;
    l.feedback_slots = entry_of(entries, "feedback_codes").count;
    constexpr ImageKind f = ImageKind::factory;
    l.tavel_size = at(f, "tavel_size");
    l.glidon_size_x = at(f, "glidon_size_x[0]");
    l.glidon_size_y = at(f, "glidon_size_y[0]");
    l.max_xy_accel = at(f, "max_xy_accel");
    l.max_xy_speed = at(f, "max_xy_speed");
    l.mover_shapes = entry_of(field_catalogue(f), "glidon_size_x").count;
    return l;
  }();
  return layout;
}

// ---------------------------------------------------------------------------
// An image seen through two mappings of the same memory: one writable, for
// building and patching it, and one read-only, which is what the Gets are
// given. Both end on a page boundary with an inaccessible page after them, so
// a read past the image's end or a write through the read-only view faults at
// once, and no copy needs comparing. (Under AddressSanitizer the slack before
// the image is poisoned as well.) Without Linux's memfd it is plain memory,
// and the Gets' const view is the only guard: the Linux builds check it.
class GuardedImage {
 public:
  explicit GuardedImage(std::size_t size) : size_(size) {
#ifdef ZELK_PROMISE_SEALS
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    length_ = (size + page - 1) / page * page;
    const int fd = memfd_create("zelk-image", 0);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(length_)) != 0) throw std::bad_alloc();
    writable_ = map(fd, PROT_READ | PROT_WRITE, page);
    readable_ = map(fd, PROT_READ, page);
    close(fd);
#else
    storage_.resize(size);
    writable_ = storage_.data();
    readable_ = storage_.data();
#endif
  }
  ~GuardedImage() {
#ifdef ZELK_PROMISE_SEALS
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    for (std::uint8_t* data : {writable_, readable_}) {
      std::uint8_t* mapping = data + size_ - length_;
#ifdef ZELK_PROMISE_ASAN
      ASAN_UNPOISON_MEMORY_REGION(mapping, length_ - size_);
#endif
      munmap(mapping, length_ + page);
    }
#endif
  }
  GuardedImage(const GuardedImage&) = delete;
  GuardedImage& operator=(const GuardedImage&) = delete;

  [[nodiscard]] std::span<std::uint8_t> bytes() { return {writable_, size_}; }
  [[nodiscard]] Bytes view() const { return {readable_, size_}; }
  [[nodiscard]] std::size_t size() const { return size_; }

 private:
#ifdef ZELK_PROMISE_SEALS
  // The file's pages, then one inaccessible page; the image ends where they do.
  std::uint8_t* map(int fd, int protection, std::size_t page) const {
    void* reserved = mmap(nullptr, length_ + page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (reserved == MAP_FAILED) throw std::bad_alloc();
    if (mmap(reserved, length_, protection, MAP_SHARED | MAP_FIXED, fd, 0) == MAP_FAILED)
      throw std::bad_alloc();
    auto* mapping = static_cast<std::uint8_t*>(reserved);
#ifdef ZELK_PROMISE_ASAN
    ASAN_POISON_MEMORY_REGION(mapping, length_ - size_);
#endif
    return mapping + (length_ - size_);
  }
  std::size_t length_ = 0;
#else
  std::vector<std::uint8_t> storage_;
#endif
  std::size_t size_;
  std::uint8_t* writable_ = nullptr;
  std::uint8_t* readable_ = nullptr;
};

// ---------------------------------------------------------------------------
// Records compared field by field, reals bit for bit.

inline bool same(const ZelkSysConfig& a, const ZelkSysConfig& b) {
  return a.OperationMode == b.OperationMode && a.ControlMode == b.ControlMode &&
         a.FieldbusType == b.FieldbusType && a.FbDeviceName == b.FbDeviceName &&
         a.EIPAddress == b.EIPAddress && a.XIDMode == b.XIDMode && a.XScanMode == b.XScanMode &&
         a.SysUnitType == b.SysUnitType && a.FbInterfaceType == b.FbInterfaceType &&
         a.SystemSyncMode == b.SystemSyncMode && a.SysUpdatePeriod == b.SysUpdatePeriod &&
         a.nCycles == b.nCycles;
}

inline bool same(const ZelkGlidonConfig& a, const ZelkGlidonConfig& b) {
  return a.GlidonType == b.GlidonType && a.GlidonCount == b.GlidonCount &&
         a.CGScalingFactor == b.CGScalingFactor && same(a.DefaultZmm, b.DefaultZmm) &&
         same(a.DefaultRXmr, b.DefaultRXmr) && same(a.DefaultRYmr, b.DefaultRYmr) &&
         same(a.DefaultRZmr, b.DefaultRZmr) && same(a.MaxXYSpeedRO, b.MaxXYSpeedRO) &&
         same(a.MaxZSpeed, b.MaxZSpeed) && same(a.MaxRxySpeed, b.MaxRxySpeed) &&
         same(a.MaxRzSpeed, b.MaxRzSpeed) && same(a.MaxXYAccelRO, b.MaxXYAccelRO) &&
         same(a.MaxEstopAccel, b.MaxEstopAccel) && same(a.DefaultXYSpeedRO, b.DefaultXYSpeedRO) &&
         same(a.DefaultXYAccelRO, b.DefaultXYAccelRO);
}

inline bool same_reals(std::span<const double> a, std::span<const double> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](double x, double y) { return same(x, y); });
}

inline bool same(const ZelkExtVars& a, const ZelkExtVars& b) {
  return same(a.tavelSize, b.tavelSize) && same_reals(a.glidonSizeXm, b.glidonSizeXm) &&
         same_reals(a.glidonSizeYm, b.glidonSizeYm);
}

inline bool same(const ZelkTavelLayoutBase& a, const ZelkTavelLayoutBase& b) {
  return a.tavelCount == b.tavelCount && a.layoutXSize == b.layoutXSize && a.layoutYSize == b.layoutYSize &&
         same(a.gapXPosition, b.gapXPosition);
}

inline bool same(const ZelkTavelGridPosition& a, const ZelkTavelGridPosition& b) {
  return a.TavelXGridPosition == b.TavelXGridPosition && a.TavelYGridPosition == b.TavelYGridPosition &&
         a.IsMasterNode == b.IsMasterNode && a.ClusterID == b.ClusterID && a.Logic_ID == b.Logic_ID &&
         a.ZoneXID == b.ZoneXID;
}

inline bool same(const ZelkTrajectoryData& a, const ZelkTrajectoryData& b) {
  return a.trajID == b.trajID && same(a.timeIntervalSecs, b.timeIntervalSecs) &&
         a.motionAxisMode == b.motionAxisMode && a.activeAxis == b.activeAxis &&
         a.description == b.description &&
         std::equal(
             a.trajPoints.begin(), a.trajPoints.end(), b.trajPoints.begin(), b.trajPoints.end(),
             [](const Zelk7DofData& p, const Zelk7DofData& q) { return same_reals(p.posData, q.posData); });
}

inline bool same(const ZelkCamData& a, const ZelkCamData& b) {
  return a.camID == b.camID && same(a.posIntervalm, b.posIntervalm) && same(a.accelFactor, b.accelFactor) &&
         same(a.velFactor, b.velFactor) && a.description == b.description &&
         same_reals(a.camPoints, b.camPoints);
}

template <class T>
bool same(const std::vector<T>& a, const std::vector<T>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const T& x, const T& y) { return same(x, y); });
}
inline bool same(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b) { return a == b; }

// Outputs that a refused Get must leave alone: values no Get would produce.
inline ZelkSysConfig sentinel_system() {
  ZelkSysConfig s;
  s.OperationMode = -101;
  s.EIPAddress = {9, 8, 7};
  s.XScanMode = -102;
  s.SysUpdatePeriod = -103;
  s.nCycles = -104;
  return s;
}
inline ZelkGlidonConfig sentinel_glidon() {
  ZelkGlidonConfig g;
  g.GlidonType = -201;
  g.DefaultZmm = -2.5;
  g.MaxXYSpeedRO = -3.5;
  g.DefaultXYAccelRO = -4.5;
  return g;
}
inline ZelkExtVars sentinel_ext_vars() { return {-5.5, {1.0, 2.0}, {3.0}}; }
inline ZelkTavelLayoutBase sentinel_base() { return {-301, -302, -303, -6.5}; }
inline std::vector<ZelkTavelGridPosition> sentinel_tiles() { return {{-1, -2, true, -3, -4, -5}}; }
inline std::vector<std::int32_t> sentinel_codes() { return {-401, -402}; }
inline std::vector<ZelkTrajectoryData> sentinel_trajectories() {
  ZelkTrajectoryData t;
  t.trajID = -501;
  t.description = {1, 2, 3};
  t.trajPoints.resize(2);
  t.trajPoints[1].posData[3] = -7.5;
  return {t};
}
inline std::vector<ZelkCamData> sentinel_cams() {
  ZelkCamData c;
  c.camID = -601;
  c.description = {4, 5};
  c.camPoints = {-8.5, 0.25};
  return {c};
}

// A Get's outputs before and after: equal after a refusal.
template <class T>
void require_unchanged_on_refusal(Outcome outcome, const char* operation, const T& before, const T& after) {
  if (outcome == Outcome::refused) {
    require(same(before, after), operation, "a refused Get changed the caller's output");
  }
}

// ---------------------------------------------------------------------------
// Gets. Each runs on a caller's image, fills sentinel outputs, and checks the
// outcome against the stored bytes.

inline Outcome get_system_settings(const Logic& logic, Bytes user) {
  constexpr const char* op = "GetSystemSettings";
  const UserLayout& l = user_layout();
  const ZelkSysConfig before = sentinel_system();
  ZelkSysConfig s = before;
  const Outcome outcome = outcome_of(op, [&] { logic.GetSystemSettings(user, s); });
  require_unchanged_on_refusal(outcome, op, before, s);
  if (user.size() < image_size(ImageKind::user)) {
    require(outcome == Outcome::refused, op, "a short user image was accepted");
    return outcome;
  }
  require(outcome == Outcome::accepted, op, "a whole user image was refused");
  require(s.OperationMode == i32_at(user, l.operation_mode) &&
              s.ControlMode == i32_at(user, l.control_mode) &&
              s.FieldbusType == i32_at(user, l.fieldbus_type) &&
              s.SystemSyncMode == i32_at(user, l.system_sync_mode) &&
              s.FbInterfaceType == i32_at(user, l.fb_interface_type) &&
              s.FbDeviceName == i32_at(user, l.fb_device_name) && s.XIDMode == i32_at(user, l.xid_mode) &&
              s.SysUnitType == i32_at(user, l.sys_unit_type) && s.XScanMode == 3,
          op, "a field differs from the image");
  require(s.EIPAddress.size() == 4, op, "EIPAddress does not hold 4 entries");
  for (std::size_t k = 0; k < 4; ++k) {
    require(s.EIPAddress[k] == i32_at(user, l.eip_address + 4 * k), op, "an EIPAddress entry differs");
  }
  require(s.SysUpdatePeriod == before.SysUpdatePeriod && s.nCycles == before.nCycles, op,
          "SysUpdatePeriod or nCycles changed");
  return outcome;
}

// A Get of the user and factory images accepts them when both are whole and
// refuses them when either is short; true when both were whole.
inline bool read_whole_images(Outcome outcome, const char* op, Bytes user, Bytes factory) {
  const bool whole =
      user.size() >= image_size(ImageKind::user) && factory.size() >= image_size(ImageKind::factory);
  require(outcome == (whole ? Outcome::accepted : Outcome::refused), op,
          whole ? "whole images were refused" : "a short image was accepted");
  return whole;
}

inline Outcome get_glidon_settings(const Logic& logic, Bytes user, Bytes factory) {
  constexpr const char* op = "GetGlidonSettings";
  const UserLayout& l = user_layout();
  const ZelkGlidonConfig before = sentinel_glidon();
  ZelkGlidonConfig g = before;
  const Outcome outcome = outcome_of(op, [&] { logic.GetGlidonSettings(user, factory, g); });
  require_unchanged_on_refusal(outcome, op, before, g);
  if (!read_whole_images(outcome, op, user, factory)) return outcome;
  constexpr double kMilli = 1000.0;
  require(g.GlidonCount == i32_at(user, l.glidon_count) && g.GlidonType == i32_at(user, l.glidon_type) &&
              g.CGScalingFactor == i32_at(user, l.cg_scaling_factor) &&
              same(g.MaxZSpeed, f64_at(user, l.max_z_speed)) &&
              same(g.MaxRxySpeed, f64_at(user, l.max_ry_speed)) &&
              same(g.MaxRzSpeed, f64_at(user, l.max_rz_speed)) &&
              same(g.MaxEstopAccel, f64_at(user, l.max_estop_accel)) &&
              same(g.DefaultZmm, f64_at(user, l.default_z) * kMilli) &&
              same(g.DefaultRXmr, f64_at(user, l.default_rx) * kMilli) &&
              same(g.DefaultRYmr, f64_at(user, l.default_ry) * kMilli) &&
              same(g.DefaultRZmr, f64_at(user, l.default_rz) * kMilli) &&
              same(g.DefaultXYAccelRO, f64_at(user, l.default_xy_accel)) &&
              same(g.DefaultXYSpeedRO, f64_at(user, l.default_xy_speed)) &&
              same(g.MaxXYAccelRO, f64_at(factory, l.max_xy_accel)) &&
              same(g.MaxXYSpeedRO, f64_at(factory, l.max_xy_speed)),
          op, "a field differs from the images");
  return outcome;
}

inline Outcome get_ext_vars(const Logic& logic, Bytes user, Bytes factory) {
  constexpr const char* op = "GetExtVars";
  const UserLayout& l = user_layout();
  const ZelkExtVars before = sentinel_ext_vars();
  ZelkExtVars e = before;
  const Outcome outcome = outcome_of(op, [&] { logic.GetExtVars(user, factory, e); });
  require_unchanged_on_refusal(outcome, op, before, e);
  if (!read_whole_images(outcome, op, user, factory)) return outcome;
  require(same(e.tavelSize, f64_at(factory, l.tavel_size)), op, "tavelSize differs from the factory image");
  require(e.glidonSizeXm.size() == l.mover_shapes && e.glidonSizeYm.size() == l.mover_shapes, op,
          "a mover size sequence does not hold one entry per shape");
  // The first shapes come from the library's own table; the rest from the image.
  for (std::size_t i = 16; i < l.mover_shapes; ++i) {
    require(same(e.glidonSizeXm[i], f64_at(factory, l.glidon_size_x + 8 * i)) &&
                same(e.glidonSizeYm[i], f64_at(factory, l.glidon_size_y + 8 * i)),
            op, "a mover size differs from the factory image");
  }
  return outcome;
}

inline Outcome get_tavel_layout(const Logic& logic, Bytes user) {
  constexpr const char* op = "GetTavelLayout";
  const UserLayout& l = user_layout();
  const ZelkTavelLayoutBase base_before = sentinel_base();
  const std::vector<ZelkTavelGridPosition> tiles_before = sentinel_tiles();
  ZelkTavelLayoutBase base = base_before;
  std::vector<ZelkTavelGridPosition> tiles = tiles_before;
  const Outcome outcome = outcome_of(op, [&] { logic.GetTavelLayout(user, base, tiles); });
  require_unchanged_on_refusal(outcome, op, base_before, base);
  require_unchanged_on_refusal(outcome, op, tiles_before, tiles);
  if (user.size() < image_size(ImageKind::user)) {
    require(outcome == Outcome::refused, op, "a short user image was accepted");
    return outcome;
  }
  const std::int32_t n = i32_at(user, l.tavel_count);
  const bool valid = n >= 0 && static_cast<std::size_t>(n) <= l.tile_slots;
  if (!valid) {
    require(outcome == Outcome::refused, op, "a tavel_count outside the tile slots was accepted");
    return outcome;
  }
  require(outcome == Outcome::accepted, op, "a tavel_count within the tile slots was refused");
  require(base.tavelCount == n && base.layoutXSize == i32_at(user, l.layout_x_size) &&
              base.layoutYSize == i32_at(user, l.layout_y_size) &&
              same(base.gapXPosition, static_cast<double>(f32_at(user, l.gap_position))),
          op, "basicInfo differs from the image");
  require(tiles.size() == static_cast<std::size_t>(n), op, "layoutInfo does not hold tavel_count tiles");
  const auto count = static_cast<std::size_t>(n);
  std::int32_t master = 1;
  for (std::size_t r = 0; r < count; ++r) {
    if (i32_at(user, l.link(r) + l.node_id) == 0) {
      master = i32_at(user, l.link(r) + l.tvl_id);
      break;
    }
  }
  const auto names = [count](std::int32_t id) { return id >= 1 && static_cast<std::size_t>(id) <= count; };
  std::vector<std::int32_t> zones(count, 0);
  for (std::size_t r = 0; r < count; ++r) {
    const std::int32_t id = i32_at(user, l.link(r) + l.tvl_id);
    if (names(id)) zones[static_cast<std::size_t>(id) - 1] = i32_at(user, l.link(r) + l.zone_id);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const ZelkTavelGridPosition& t = tiles[i];
    const auto id = static_cast<std::int32_t>(i) + 1;
    require(t.TavelXGridPosition == i32_at(user, l.tavel_grid_x + 4 * i) &&
                t.TavelYGridPosition == i32_at(user, l.tavel_grid_y + 4 * i) && t.Logic_ID == id &&
                t.ClusterID == 1 && t.IsMasterNode == (master == id) && t.ZoneXID == zones[i],
            op, std::string("tile ") + std::to_string(i) + " differs from the image");
  }
  return outcome;
}

inline Outcome get_feedback_settings(const Logic& logic, Bytes user) {
  constexpr const char* op = "GetFeedbackSettings";
  const UserLayout& l = user_layout();
  const std::vector<std::int32_t> before = sentinel_codes();
  std::vector<std::int32_t> codes = before;
  const Outcome outcome = outcome_of(op, [&] { logic.GetFeedbackSettings(user, codes); });
  require_unchanged_on_refusal(outcome, op, before, codes);
  if (user.size() < image_size(ImageKind::user)) {
    require(outcome == Outcome::refused, op, "a short user image was accepted");
    return outcome;
  }
  const std::int32_t n = i32_at(user, l.feedback_count);
  if (n < 0 || static_cast<std::size_t>(n) > l.feedback_slots) {
    require(outcome == Outcome::refused, op, "a feedback_count outside the slots was accepted");
    return outcome;
  }
  require(outcome == Outcome::accepted, op, "a feedback_count within the slots was refused");
  require(codes.size() == static_cast<std::size_t>(n), op, "the list does not hold feedback_count entries");
  for (std::size_t i = 0; i < codes.size(); ++i) {
    require(codes[i] == i32_at(user, l.feedback_codes + 4 * i), op, "an entry differs from the image");
  }
  return outcome;
}

// Every Get of a user image, with its factory image.
inline void get_user_image(const Logic& logic, Bytes user, Bytes factory) {
  get_system_settings(logic, user);
  get_glidon_settings(logic, user, factory);
  get_ext_vars(logic, user, factory);
  get_tavel_layout(logic, user);
  get_feedback_settings(logic, user);
}

// The points that a Get of `table` would create for `image` if it accepted
// it: a fuzz target bounds its allocations by this before it calls the Get.
inline std::int64_t claimed_points(const TableLayout& t, Bytes image) {
  if (image.size() < t.end) return 0;
  const std::int32_t n = i32_at(image, t.count);
  if (n < 0 || static_cast<std::size_t>(n) > t.slots) return 0;
  std::int64_t points = 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
    const std::int32_t p = i32_at(image, t.descriptor(i) + t.point_count);
    if (p >= 0 && p <= t.pool_values()) points += p;
  }
  return points;
}

// A stored descriptor as a Get must read it; false where it breaks the layout.
struct StoredRuns {
  std::int32_t point_count = 0;
  std::size_t runs = 0;
  std::array<std::int32_t, Vorn_Constants::MAXDOF> axis{};
  std::array<std::int32_t, Vorn_Constants::MAXDOF> start{};
};

inline bool read_runs(const TableLayout& t, Bytes image, std::size_t d, StoredRuns& s) {
  s.point_count = i32_at(image, d + t.point_count);
  if (s.point_count < 0 || s.point_count > t.pool_values()) return false;
  const std::int64_t blocks = t.blocks_for(s.point_count);
  const auto run_fits = [&](std::int32_t start) {
    return start >= 0 && start + blocks <= static_cast<std::int64_t>(t.pool_blocks);
  };
  if (!t.trajectories) {
    s.runs = 1;
    s.axis[0] = 0;
    s.start[0] = i32_at(image, d + t.start_block);
    return run_fits(s.start[0]);
  }
  const std::int32_t axes = i32_at(image, d + t.axis_count);
  if (axes < 0 || axes > Vorn_Constants::MAXDOF) return false;
  s.runs = static_cast<std::size_t>(axes);
  for (std::size_t j = 0; j < s.runs; ++j) {
    s.axis[j] = i32_at(image, d + t.axis_id + 4 * j);
    s.start[j] = i32_at(image, d + t.axis_start_block + 4 * j);
    if (s.axis[j] < 0 || s.axis[j] >= Vorn_Constants::MAXDOF || !run_fits(s.start[j])) return false;
  }
  return true;
}

inline void require_description(const char* op, const TableLayout& t, Bytes image, std::size_t d,
                                const std::vector<std::uint8_t>& description) {
  const Bytes stored = image.subspan(d + t.description, t.description_size);
  require(std::equal(description.begin(), description.end(), stored.begin(), stored.end()), op,
          "a description differs from its 200 stored bytes");
}

// Checks an accepted trajectory table against the image, value by value.
inline void require_trajectories(const char* op, const TableLayout& t, Bytes image,
                                 const std::vector<ZelkTrajectoryData>& records) {
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ZelkTrajectoryData& r = records[i];
    const std::size_t d = t.descriptor(i);
    StoredRuns s;
    read_runs(t, image, d, s);
    const std::string which = std::string("trajectory ") + std::to_string(i) + ": ";
    require(r.trajID == i32_at(image, d + t.id) &&
                r.motionAxisMode == i32_at(image, d + t.motion_axis_mode) &&
                same(r.timeIntervalSecs, static_cast<double>(f32_at(image, d + t.time_interval))),
            op, which + "a descriptor field differs");
    require_description(op, t, image, d, r.description);
    require(r.trajPoints.size() == static_cast<std::size_t>(s.point_count), op,
            which + "trajPoints does not hold point_count points");
    // A later slot naming the same axis is the one whose values the points hold.
    std::array<std::int64_t, Vorn_Constants::MAXDOF> slot_of;
    slot_of.fill(-1);
    for (std::size_t j = 0; j < s.runs; ++j)
      slot_of[static_cast<std::size_t>(s.axis[j])] = static_cast<std::int64_t>(j);
    for (std::size_t x = 0; x < slot_of.size(); ++x) {
      require(r.activeAxis[x] == (slot_of[x] >= 0), op, which + "activeAxis differs from the stored axis_id");
      for (std::size_t p = 0; p < r.trajPoints.size(); ++p) {
        const double expected =
            slot_of[x] < 0
                ? 0.0
                : static_cast<double>(f32_at(
                      image,
                      t.value(static_cast<std::size_t>(s.start[static_cast<std::size_t>(slot_of[x])]), p)));
        if (!same(r.trajPoints[p].posData[x], expected)) {
          broken(std::string(op) + ": " + which + std::string("point ") + std::to_string(p) + " axis " +
                 std::to_string(x) + " differs from the pool");
        }
      }
    }
  }
}

inline void require_cams(const char* op, const TableLayout& t, Bytes image,
                         const std::vector<ZelkCamData>& records) {
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ZelkCamData& r = records[i];
    const std::size_t d = t.descriptor(i);
    StoredRuns s;
    read_runs(t, image, d, s);
    const std::string which = std::string("cam ") + std::to_string(i) + ": ";
    require(r.camID == i32_at(image, d + t.id) &&
                same(r.posIntervalm, static_cast<double>(f32_at(image, d + t.pos_interval))) &&
                same(r.velFactor, static_cast<double>(f32_at(image, d + t.vel_factor))) &&
                same(r.accelFactor, static_cast<double>(f32_at(image, d + t.accel_factor))),
            op, which + "a descriptor field differs");
    require_description(op, t, image, d, r.description);
    require(r.camPoints.size() == static_cast<std::size_t>(s.point_count), op,
            which + "camPoints does not hold point_count values");
    for (std::size_t p = 0; p < r.camPoints.size(); ++p) {
      if (!same(r.camPoints[p],
                static_cast<double>(f32_at(image, t.value(static_cast<std::size_t>(s.start[0]), p))))) {
        broken(std::string(op) + ": " + which + std::string("value ") + std::to_string(p) +
               " differs from the pool");
      }
    }
  }
}

// True when every stored count and run lies within the layout. A Get must
// refuse a table for which this is false; it may refuse more (runs that
// overlap, for instance).
inline bool table_within_layout(const TableLayout& t, Bytes image) {
  const std::int32_t n = i32_at(image, t.count);
  if (n < 0 || static_cast<std::size_t>(n) > t.slots) return false;
  for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
    StoredRuns s;
    if (!read_runs(t, image, t.descriptor(i), s)) return false;
  }
  return true;
}

inline Outcome get_table(const Logic& logic, const TableLayout& t, Bytes image) {
  const char* op = t.get_name;
  const bool v113 = t.kind == ImageKind::v113;
  Outcome outcome = Outcome::refused;
  bool within = image.size() >= t.end && table_within_layout(t, image);
  if (t.trajectories) {
    const std::vector<ZelkTrajectoryData> before = sentinel_trajectories();
    std::vector<ZelkTrajectoryData> records = before;
    outcome = outcome_of(op, [&] {
      v113 ? logic.GetTrajectorySettingsV113(image, records) : logic.GetTrajectorySettings(image, records);
    });
    require_unchanged_on_refusal(outcome, op, before, records);
    if (outcome == Outcome::accepted) {
      require(within, op, "a table outside its layout was accepted");
      require(records.size() == static_cast<std::size_t>(i32_at(image, t.count)), op,
              "the records do not number traj_count");
      require_trajectories(op, t, image, records);
    }
  } else {
    const std::vector<ZelkCamData> before = sentinel_cams();
    std::vector<ZelkCamData> records = before;
    outcome = outcome_of(
        op, [&] { v113 ? logic.GetCamSettingsV113(image, records) : logic.GetCamSettings(image, records); });
    require_unchanged_on_refusal(outcome, op, before, records);
    if (outcome == Outcome::accepted) {
      require(within, op, "a table outside its layout was accepted");
      require(records.size() == static_cast<std::size_t>(i32_at(image, t.count)), op,
              "the records do not number cam_count");
      require_cams(op, t, image, records);
    }
  }
  return outcome;
}

// ---------------------------------------------------------------------------
// Updates. Each runs on the caller's image and compares it, afterwards, with
// a copy taken before: unchanged after a refusal, and after a success changed
// only where the operation writes, reading back through the Get.

struct Range {
  std::size_t offset;
  std::size_t size;
};

inline void require_unchanged_outside(const char* op, Bytes before, Bytes after,
                                      std::initializer_list<Range> written) {
  std::vector<Range> ranges(written);
  std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.offset < b.offset; });
  std::size_t from = 0;
  const auto compare_to = [&](std::size_t to) {
    if (to > from && std::memcmp(before.data() + from, after.data() + from, to - from) != 0) {
      std::size_t i = from;
      while (before[i] == after[i]) ++i;
      broken(std::string(op) + std::string(": byte ") + std::to_string(i) +
             " changed outside the fields it writes");
    }
  };
  for (const Range& r : ranges) {
    compare_to(r.offset);
    from = std::max(from, r.offset + r.size);
  }
  compare_to(before.size());
}

// Runs `update` on `image`; a refusal must leave it byte for byte as it was.
template <class F>
Outcome run_update(const char* op, std::span<std::uint8_t> image, std::vector<std::uint8_t>& before,
                   F&& update) {
  before.assign(image.begin(), image.end());
  const Outcome outcome = outcome_of(op, update);
  if (outcome == Outcome::refused) {
    require(std::equal(before.begin(), before.end(), image.begin()), op,
            "a refused Update changed its image");
  }
  return outcome;
}

inline Outcome update_system_settings(const Logic& logic, std::span<std::uint8_t> user,
                                      const ZelkSysConfig& s) {
  constexpr const char* op = "UpdateSystemSettings";
  const UserLayout& l = user_layout();
  std::vector<std::uint8_t> before;
  const Outcome outcome = run_update(op, user, before, [&] { logic.UpdateSystemSettings(user, s); });
  if (outcome == Outcome::refused) {
    require(user.size() < image_size(ImageKind::user), op, "a whole user image was refused");
    return outcome;
  }
  require_unchanged_outside(op, before, user,
                            {{l.operation_mode, 8},
                             {l.xid_mode, 4},
                             {l.sys_unit_type, 4},
                             {l.fieldbus_type, 8},
                             {l.fb_interface_type, 8},
                             {l.eip_address, 16}});
  ZelkSysConfig expected = s;
  expected.XScanMode = 3;
  expected.EIPAddress = s.EIPAddress.size() >= 4
                            ? std::vector<std::int32_t>(s.EIPAddress.begin(), s.EIPAddress.begin() + 4)
                            : std::vector<std::int32_t>(4, 0);
  ZelkSysConfig read = s;
  logic.GetSystemSettings(user, read);
  require(same(read, expected), op, "the settings do not read back as stored");
  return outcome;
}

inline Outcome update_glidon_settings(const Logic& logic, std::span<std::uint8_t> user, Bytes factory,
                                      const ZelkGlidonConfig& g) {
  constexpr const char* op = "UpdateGlidonSettings";
  const UserLayout& l = user_layout();
  std::vector<std::uint8_t> before;
  const Outcome outcome = run_update(op, user, before, [&] { logic.UpdateGlidonSettings(user, g); });
  if (outcome == Outcome::refused) {
    require(user.size() < image_size(ImageKind::user), op, "a whole user image was refused");
    return outcome;
  }
  require_unchanged_outside(op, before, user,
                            {{l.glidon_count, 4},
                             {l.glidon_type, 4 * l.mover_slots},
                             {l.default_z, 32},
                             {l.max_z_speed, 32},
                             {l.cg_scaling_factor, 4},
                             {l.max_estop_accel, 8}});
  for (std::size_t k = 0; k < l.mover_slots; ++k) {
    require(i32_at(user, l.glidon_type + 4 * k) == g.GlidonType, op, "a glidon_type slot differs");
  }
  require(same(f64_at(user, l.max_rx_speed), g.MaxRxySpeed), op, "max_rx_speed differs from MaxRxySpeed");
  constexpr double kMilli = 1000.0;
  ZelkGlidonConfig expected = g;
  expected.DefaultZmm = (g.DefaultZmm / kMilli) * kMilli;
  expected.DefaultRXmr = (g.DefaultRXmr / kMilli) * kMilli;
  expected.DefaultRYmr = (g.DefaultRYmr / kMilli) * kMilli;
  expected.DefaultRZmr = (g.DefaultRZmr / kMilli) * kMilli;
  expected.DefaultXYAccelRO = f64_at(before, l.default_xy_accel);
  expected.DefaultXYSpeedRO = f64_at(before, l.default_xy_speed);
  expected.MaxXYAccelRO = f64_at(factory, l.max_xy_accel);
  expected.MaxXYSpeedRO = f64_at(factory, l.max_xy_speed);
  ZelkGlidonConfig read;
  logic.GetGlidonSettings(user, factory, read);
  require(same(read, expected), op, "the settings do not read back as stored");
  return outcome;
}

inline Outcome update_tavel_layout(const Logic& logic, std::span<std::uint8_t> user,
                                   const ZelkTavelLayoutBase& base,
                                   std::span<const ZelkTavelGridPosition> tiles,
                                   std::span<const ZelkTavelLinkParams> links) {
  constexpr const char* op = "UpdateTavelLayout";
  const UserLayout& l = user_layout();
  const std::int32_t n = base.tavelCount;
  const auto count = static_cast<std::size_t>(std::max(n, 0));
  std::vector<std::uint8_t> before;
  const Outcome outcome =
      run_update(op, user, before, [&] { logic.UpdateTavelLayout(user, base, tiles, links); });
  const bool fits = user.size() >= image_size(ImageKind::user) && count <= l.tile_slots &&
                    tiles.size() >= count && links.size() >= count;
  if (outcome == Outcome::refused) {
    require(!fits, op, "a layout that fits its slots was refused");
    return outcome;
  }
  require(fits, op, "a layout beyond its slots or sequences was accepted");
  const std::size_t grid_bytes = 4 * l.tile_slots;
  require_unchanged_outside(op, before, user,
                            {{l.tavel_count, 4},
                             {l.layout_x_size, 8},
                             {l.tavel_grid_x, grid_bytes},
                             {l.tavel_grid_y, grid_bytes},
                             {l.tavel_link, l.link_size * l.tile_slots},
                             {l.gap_pair, 8}});
  const auto gap = static_cast<float>(base.gapXPosition);
  require(same_f32(f32_at(user, l.gap_pair), gap) && same_f32(f32_at(user, l.gap_pair + 4), gap), op,
          "gap_pair does not hold gapXPosition as float32");
  require(all_zero(user, l.tavel_grid_x + 4 * count, 4 * (l.tile_slots - count)) &&
              all_zero(user, l.tavel_grid_y + 4 * count, 4 * (l.tile_slots - count)) &&
              all_zero(user, l.link(count), l.link_size * (l.tile_slots - count)),
          op, "slots past tavelCount are not cleared");
  ZelkTavelLayoutBase read_base;
  std::vector<ZelkTavelGridPosition> read;
  if (n < 0) {
    require(outcome_of("GetTavelLayout", [&] { logic.GetTavelLayout(user, read_base, read); }) ==
                Outcome::refused,
            op, "a negative tavelCount reads back");
    return outcome;
  }
  logic.GetTavelLayout(user, read_base, read);
  require(read_base.tavelCount == n && read_base.layoutXSize == base.layoutXSize &&
              read_base.layoutYSize == base.layoutYSize &&
              same(read_base.gapXPosition, static_cast<double>(f32_at(before, l.gap_position))),
          op, "basicInfo does not read back as stored");
  require(read.size() == count, op, "the tiles do not read back as stored");
  std::int32_t master = 1;
  for (std::size_t r = 0; r < count; ++r) {
    if (links[r].nodeID == 0) {
      master = links[r].tvlID;
      break;
    }
  }
  // The word each link record stores at its zone id; a tile takes that of the
  // last record naming it.
  std::vector<std::int32_t> zones(count, 0);
  for (std::size_t r = 0; r < count; ++r) {
    std::int32_t word = links[r].data.back();
    for (std::size_t t = 0; t < count; ++t) {
      if (tiles[t].Logic_ID == links[r].tvlID) {
        word = tiles[t].ZoneXID;
        break;
      }
    }
    require(i32_at(user, l.link(r) + l.zone_id) == word, op, "a link record's zone id differs");
    const std::int32_t id = links[r].tvlID;
    if (id >= 1 && static_cast<std::size_t>(id) <= count) zones[static_cast<std::size_t>(id) - 1] = word;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const auto id = static_cast<std::int32_t>(i) + 1;
    const ZelkTavelGridPosition expected{
        tiles[i].TavelXGridPosition, tiles[i].TavelYGridPosition, master == id, 1, id, zones[i]};
    require(same(read[i], expected), op,
            std::string("tile ") + std::to_string(i) + " does not read back as stored");
  }
  return outcome;
}

inline Outcome update_feedback_settings(const Logic& logic, std::span<std::uint8_t> user,
                                        std::span<const std::int32_t> codes) {
  constexpr const char* op = "UpdateFeedbackSettings";
  const UserLayout& l = user_layout();
  std::vector<std::uint8_t> before;
  const Outcome outcome = run_update(op, user, before, [&] { logic.UpdateFeedbackSettings(user, codes); });
  const bool fits = user.size() >= image_size(ImageKind::user) && codes.size() <= l.feedback_slots;
  if (outcome == Outcome::refused) {
    require(!fits, op, "a list that fits the slots was refused");
    return outcome;
  }
  require(fits, op, "a list beyond the slots was accepted");
  require_unchanged_outside(op, before, user, {{l.feedback_count, 4 + 4 * l.feedback_slots}});
  require(all_zero(user, l.feedback_codes + 4 * codes.size(), 4 * (l.feedback_slots - codes.size())), op,
          "slots past the list are not cleared");
  std::vector<std::int32_t> read;
  logic.GetFeedbackSettings(user, read);
  require(std::equal(read.begin(), read.end(), codes.begin(), codes.end()), op,
          "the list does not read back");
  return outcome;
}

inline Outcome finalize_user_settings(const Logic& logic, std::span<std::uint8_t> user, double tavel_size) {
  constexpr const char* op = "FinalizeUserSettings";
  const UserLayout& l = user_layout();
  std::vector<std::uint8_t> before;
  const Outcome outcome = run_update(op, user, before, [&] { logic.FinalizeUserSettings(user, tavel_size); });
  if (user.size() < image_size(ImageKind::user)) {
    require(outcome == Outcome::refused, op, "a short user image was accepted");
    return outcome;
  }
  const std::int32_t movers = i32_at(before, l.glidon_count);
  if (outcome == Outcome::refused) {
    require(movers > static_cast<std::int32_t>(l.mover_slots), op,
            "a mover count within the slots was refused");
    return outcome;
  }
  require(movers <= static_cast<std::int32_t>(l.mover_slots), op,
          "a mover count beyond the slots was accepted");
  require_unchanged_outside(
      op, before, user,
      {{l.finalize_word, 4}, {l.finalize_scalar, 8}, {l.glidon_init_x, 16 * l.mover_slots}});
  require(same(f64_at(user, l.finalize_scalar), 10.0) && i32_at(user, l.finalize_word) == 0, op,
          "the fixed fields differ");
  const std::int32_t tiles = i32_at(before, l.tavel_count);
  const bool one_per_tile = i32_at(before, l.glidon_type) != 0 && i32_at(before, l.operation_mode) != 0;
  const double near = tavel_size * 0.25;
  const double far = (tavel_size * 0.25) * 3.0;
  const std::array<double, 4> dx{near, far, far, near};
  const std::array<double, 4> dy{near, far, near, far};
  for (std::size_t i = 0; i < l.mover_slots; ++i) {
    double x = 0.0;
    double y = 0.0;
    if (static_cast<std::int64_t>(i) < movers) {
      if (!one_per_tile) {
        const std::size_t t = i / 4;
        x = static_cast<double>(i32_at(before, l.tavel_grid_x + 4 * t)) * tavel_size + dx[i % 4];
        y = static_cast<double>(i32_at(before, l.tavel_grid_y + 4 * t)) * tavel_size + dy[i % 4];
      } else if (static_cast<std::int64_t>(i) < tiles) {
        x = static_cast<double>(i32_at(before, l.tavel_grid_x + 4 * i)) * tavel_size + tavel_size * 0.5;
        y = static_cast<double>(i32_at(before, l.tavel_grid_y + 4 * i)) * tavel_size + tavel_size * 0.5;
      }
    }
    require(same(f64_at(user, l.glidon_init_x + 8 * i), x) && same(f64_at(user, l.glidon_init_y + 8 * i), y),
            op, std::string("mover ") + std::to_string(i) + " is not where the tile grid puts it");
  }
  return outcome;
}

// What an Update of `records` stores: the count after the pool-full stop.
template <class Record>
std::size_t expected_stored(const TableLayout& t, std::size_t n, std::span<const Record> records) {
  std::int64_t blocks = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Record& r = records[i];
    std::int64_t points = 0;
    std::size_t runs = 1;
    if constexpr (std::is_same_v<Record, ZelkTrajectoryData>) {
      points = static_cast<std::int64_t>(r.trajPoints.size());
      runs = static_cast<std::size_t>(std::count(r.activeAxis.begin(), r.activeAxis.end(), true));
    } else {
      points = static_cast<std::int64_t>(r.camPoints.size());
    }
    for (std::size_t k = 0; k < runs; ++k) {
      blocks += t.blocks_for(points);
      if (blocks > static_cast<std::int64_t>(t.pool_blocks)) return i;
    }
  }
  return n;
}

inline std::vector<std::uint8_t> stored_description(const TableLayout& t,
                                                    const std::vector<std::uint8_t>& given) {
  std::vector<std::uint8_t> d(t.description_size, 0);
  std::copy_n(given.begin(), std::min(given.size(), d.size()), d.begin());
  return d;
}

inline ZelkTrajectoryData read_back(const TableLayout& t, const ZelkTrajectoryData& r) {
  ZelkTrajectoryData e;
  e.trajID = r.trajID;
  e.timeIntervalSecs = through_f32(r.timeIntervalSecs);
  e.motionAxisMode = r.motionAxisMode;
  e.activeAxis = r.activeAxis;
  e.description = stored_description(t, r.description);
  e.trajPoints.resize(r.trajPoints.size());
  for (std::size_t p = 0; p < r.trajPoints.size(); ++p) {
    for (std::size_t x = 0; x < e.activeAxis.size(); ++x) {
      if (e.activeAxis[x]) e.trajPoints[p].posData[x] = through_f32(r.trajPoints[p].posData[x]);
    }
  }
  return e;
}

inline ZelkCamData read_back(const TableLayout& t, const ZelkCamData& r) {
  ZelkCamData e;
  e.camID = r.camID;
  e.posIntervalm = through_f32(r.posIntervalm);
  e.accelFactor = through_f32(r.accelFactor);
  e.velFactor = through_f32(r.velFactor);
  e.description = stored_description(t, r.description);
  e.camPoints.resize(r.camPoints.size());
  std::transform(r.camPoints.begin(), r.camPoints.end(), e.camPoints.begin(), through_f32);
  return e;
}

template <class Record>
Outcome update_table(const Logic& logic, const TableLayout& t, std::span<std::uint8_t> image,
                     std::int32_t count, std::span<const Record> records) {
  const char* op = t.update_name;
  const bool v113 = t.kind == ImageKind::v113;
  std::vector<std::uint8_t> before;
  const Outcome outcome = run_update(op, image, before, [&] {
    if constexpr (std::is_same_v<Record, ZelkTrajectoryData>) {
      v113 ? logic.UpdateTrajectorySettingsV113(image, count, records)
           : logic.UpdateTrajectorySettings(image, count, records);
    } else {
      v113 ? logic.UpdateCamSettingsV113(image, count, records)
           : logic.UpdateCamSettings(image, count, records);
    }
  });
  const auto n = static_cast<std::size_t>(std::max(count, 0));
  bool fits = image.size() >= t.end && n <= t.slots && records.size() >= n;
  for (std::size_t i = 0; fits && i < n; ++i) {
    if constexpr (std::is_same_v<Record, ZelkTrajectoryData>) {
      fits = static_cast<std::int64_t>(records[i].trajPoints.size()) <= t.pool_values();
    }
  }
  if (outcome == Outcome::refused) {
    require(!fits, op, "records that fit the table were refused");
    return outcome;
  }
  require(fits, op, "records beyond the table were accepted");
  require_unchanged_outside(op, before, image, {{t.count, 4}, {t.descriptors, t.end - t.descriptors}});
  const std::size_t stored = expected_stored(t, n, records);
  const std::int32_t stored_count = i32_at(image, t.count);
  require(stored_count == (stored == n ? count : static_cast<std::int32_t>(stored)), op,
          "the stored count is not the count given, cut at the pool-full stop");
  // Past the stored records (and the one the pool-full stop left) the descriptors are clear.
  const std::size_t touched = std::min(stored + 1, std::min(n, t.slots));
  require(all_zero(image, t.descriptor(touched), t.descriptor_size * (t.slots - touched)), op,
          "descriptors past the records are not cleared");
  if (count < 0) {
    require(outcome_of(t.get_name,
                       [&] {
                         std::vector<Record> read;
                         if constexpr (std::is_same_v<Record, ZelkTrajectoryData>) {
                           v113 ? logic.GetTrajectorySettingsV113(image, read)
                                : logic.GetTrajectorySettings(image, read);
                         } else {
                           v113 ? logic.GetCamSettingsV113(image, read) : logic.GetCamSettings(image, read);
                         }
                       }) == Outcome::refused,
            op, "a negative count reads back");
    return outcome;
  }
  std::vector<Record> read;
  if constexpr (std::is_same_v<Record, ZelkTrajectoryData>) {
    v113 ? logic.GetTrajectorySettingsV113(image, read) : logic.GetTrajectorySettings(image, read);
  } else {
    v113 ? logic.GetCamSettingsV113(image, read) : logic.GetCamSettings(image, read);
  }
  require(read.size() == stored, op, "the records read back do not number those stored");
  for (std::size_t i = 0; i < stored; ++i) {
    require(same(read[i], read_back(t, records[i])), op,
            std::string("record ") + std::to_string(i) + " does not read back as given");
  }
  return outcome;
}

}  // namespace zelk::promise
